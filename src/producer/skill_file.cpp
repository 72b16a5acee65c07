#include "producer/skill_file.h"

#include "platform/text.h"
#include "producer/skill_catalog.h"

#include <QStringList>

namespace larkspan::skillFile {

namespace {

QString phrasesText(const QStringList& triggers)
{
    QStringList lines;
    for (const QString& trigger : triggers) {
        const QString phrase = text::trimSpacesTabs(trigger);
        if (!phrase.isEmpty())
            lines.append(QStringLiteral("- \"") + phrase + u'"');
    }
    return lines.isEmpty() ? QStringLiteral("- (no phrases yet)") : lines.join(u'\n');
}

QString stepsText(const SkillConfig& config, const QString& host)
{
    if (const auto archetype = skillCatalog::archetype(config.archetypeId))
        return archetype->body(config.paramValues, host);
    if (config.customBody)
        return *config.customBody;
    return QStringLiteral("(no steps written yet)");
}

} // namespace

QString render(const SkillConfig& config, const QString& hostName)
{
    const QString host = hostName.isEmpty() ? QStringLiteral("the host") : hostName;
    return QStringLiteral("# Skill: ") + config.title + QStringLiteral("\n\n## When ") + host
        + QStringLiteral(" says things like:\n") + phrasesText(config.triggers)
        + QStringLiteral("\n\nClose variations count — match the INTENT, not the exact words. The\n"
                         "topic or name inside the phrase is what to act on.\n\n## Do this\n")
        + stepsText(config, host) + QStringLiteral("\n\n## How to word it\nWrite the message as ") + host
        + QStringLiteral(" typing to the room. Lead with the thing\n"
                         "itself — no \"I found\", no \"here you go\", nothing about having looked.\n"
                         "Say anything meant for ")
        + host + QStringLiteral(" in the `note` field instead.\n\nAlso read ") + config.id
        + QStringLiteral(".teach.md if it exists — ") + host
        + QStringLiteral("'s own notes\nthere override anything above.");
}

QList<QMap<QString, QString>> rehearsalPhrases(const QList<SkillConfig>& configs)
{
    QList<QMap<QString, QString>> phrases;
    for (const auto& config : configs) {
        if (!config.enabled)
            continue;
        const auto first = std::find_if(config.triggers.cbegin(), config.triggers.cend(),
            [](const QString& trigger) { return !text::trimSpacesTabs(trigger).isEmpty(); });
        if (first == config.triggers.cend())
            continue;
        const auto archetype = skillCatalog::archetype(config.archetypeId);
        phrases.append({
            { "id", config.id },
            { "label", config.title },
            { "phrase", *first },
            { "hint", archetype ? archetype->practiceHint : QStringLiteral("Say it the way you would live") },
        });
    }
    return phrases;
}

} // namespace larkspan::skillFile
