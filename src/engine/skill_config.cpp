/*
 * Converts one SkillConfig to a JSON object and back. decode gives up at the first key of the
 * wrong type and treats null as absent, except for the id, which must be text. Keys left out keep
 * the defaults of SkillConfig, so an optional field that encode omits comes back as none.
 */
#include "engine/skill_config.h"

#include <QJsonArray>

namespace larkspan::skillConfigJson {

QJsonObject encode(const SkillConfig& config)
{
    QJsonObject params;
    for (auto it = config.paramValues.begin(); it != config.paramValues.end(); ++it)
        params.insert(it.key(), it.value());
    QJsonObject object { { "id", config.id }, { "enabled", config.enabled }, { "title", config.title },
        { "paramValues", params }, { "triggers", QJsonArray::fromStringList(config.triggers) } };
    // None is written as no key at all. A value that is present but empty is still written, so the
    // two stay distinct after a round trip.
    if (config.archetypeId)
        object.insert("archetypeId", *config.archetypeId);
    if (config.customBody)
        object.insert("customBody", *config.customBody);
    return object;
}

namespace {

bool absent(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull();
}

} // namespace

std::optional<SkillConfig> decode(const QJsonObject& object)
{
    SkillConfig config;
    const QJsonValue id = object.value("id");
    if (!id.isString())
        return std::nullopt;
    config.id = id.toString();

    const QJsonValue archetype = object.value("archetypeId");
    if (!absent(archetype)) {
        if (!archetype.isString())
            return std::nullopt;
        config.archetypeId = archetype.toString();
    }
    const QJsonValue enabled = object.value("enabled");
    if (!absent(enabled)) {
        if (!enabled.isBool())
            return std::nullopt;
        config.enabled = enabled.toBool();
    }
    const QJsonValue title = object.value("title");
    // The fallback needs the id, which is why that is read first: id "greet" without a title gets
    // the title "greet". A title of "" is kept as it is.
    if (absent(title)) {
        config.title = config.id;
    } else if (title.isString()) {
        config.title = title.toString();
    } else {
        return std::nullopt;
    }
    const QJsonValue params = object.value("paramValues");
    if (!absent(params)) {
        if (!params.isObject())
            return std::nullopt;
        const QJsonObject p = params.toObject();
        for (auto it = p.begin(); it != p.end(); ++it) {
            // Parameter values must be text: {"count": "3"} is read, {"count": 3} fails the skill.
            if (!it.value().isString())
                return std::nullopt;
            config.paramValues.insert(it.key(), it.value().toString());
        }
    }
    const QJsonValue triggers = object.value("triggers");
    if (!absent(triggers)) {
        if (!triggers.isArray())
            return std::nullopt;
        // Triggers keep their order and repeats; an empty array gives the same empty list as an
        // absent key.
        for (const QJsonValue& t : triggers.toArray()) {
            if (!t.isString())
                return std::nullopt;
            config.triggers.append(t.toString());
        }
    }
    const QJsonValue body = object.value("customBody");
    if (!absent(body)) {
        if (!body.isString())
            return std::nullopt;
        config.customBody = body.toString();
    }
    return config;
}

} // namespace larkspan::skillConfigJson
