/*
 * Works out what a skill card shows and applies its edits to the SkillConfig passed in, and builds
 * a new custom skill from a name, a phrase and steps. The functions keep no state; template texts
 * come from the catalog by archetypeId, and a skill whose archetypeId finds nothing there is
 * treated as custom.
 */
#include "producer/views/skill_card_model.h"

#include "platform/text.h"
#include "producer/skill_file.h"

namespace larkspan {

namespace skillCard {

QString summary(const SkillConfig& config)
{
    if (const std::optional<SkillArchetype> archetype = skillCatalog::archetype(config.archetypeId))
        return archetype->summary;
    return QStringLiteral("Custom skill");
}

QList<SkillParam> params(const SkillConfig& config)
{
    if (const std::optional<SkillArchetype> archetype = skillCatalog::archetype(config.archetypeId))
        return archetype->params;
    return {};
}

QString paramValue(const SkillConfig& config, const QString& id)
{
    return config.paramValues.value(id);
}

void setParamValue(SkillConfig& config, const QString& id, const QString& value)
{
    config.paramValues.insert(id, value);
}

void setTrigger(SkillConfig& config, int index, const QString& phrase)
{
    // An index from a row that is out of date is ignored; the phrase is stored untrimmed.
    if (index >= 0 && index < config.triggers.size())
        config.triggers[index] = phrase;
}

void removeTrigger(SkillConfig& config, int index)
{
    if (index >= 0 && index < config.triggers.size())
        config.triggers.removeAt(index);
}

void addTrigger(SkillConfig& config)
{
    config.triggers.append(QString());
}

bool needsPhraseWarning(const SkillConfig& config)
{
    for (const QString& phrase : config.triggers) {
        if (!text::trimSpacesTabs(phrase).isEmpty())
            return false;
    }
    // Reached with an empty list as well as with blank phrases alone.
    return true;
}

QString preview(const SkillConfig& config, const QString& hostName)
{
    return skillFile::render(config, hostName);
}

} // namespace skillCard

namespace customSkill {

QString slug(const QString& name)
{
    QString out;
    // "Café  Notes!" runs through as "caf", one "-" for the é and the spaces together, "notes" and
    // a "-" for the mark: "caf-notes-", then trimmed to "caf-notes".
    bool inRun = false;
    for (const QChar c : name.toLower()) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            out += c;
            inRun = false;
        } else if (!inRun) {
            out += u'-';
            inRun = true;
        }
    }
    while (out.startsWith(u'-'))
        out.remove(0, 1);
    while (out.endsWith(u'-'))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("custom-skill") : out;
}

bool canAdd(const QString& name, const QString& phrase)
{
    return !text::trimSpacesTabs(name).isEmpty() && !text::trimSpacesTabs(phrase).isEmpty();
}

SkillConfig make(const QString& name, const QString& phrase, const QString& steps)
{
    SkillConfig config;
    config.id = slug(name);
    config.enabled = true;
    config.title = name;
    config.triggers = QStringList { phrase };
    // Only truly empty steps get the default; steps of spaces are kept as typed.
    config.customBody = steps.isEmpty() ? defaultBody : steps;
    return config;
}

} // namespace customSkill
} // namespace larkspan
