#pragma once

#include "engine/skill_config.h"

#include <functional>
#include <optional>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace larkspan {

// One fill-in field of a built-in skill.
struct SkillParam {
    QString id; // the key in SkillConfig::paramValues
    QString label;
    QString placeholder;
    bool multiline = false;
};

// One built-in skill template.
struct SkillArchetype {
    using Body = std::function<QString(const QMap<QString, QString>& params, const QString& host)>;

    QString id;
    QString title;
    QString summary;
    QList<SkillParam> params;
    QStringList defaultTriggers;
    QString practiceHint;
    // The skill's steps from the filled-in parameters and the host's name. A parameter that is
    // missing or empty takes its fallback.
    Body body;
};

namespace skillCatalog {

// The web domain the article skill shows as its example and falls back to. The ".example"
// top-level domain is reserved, so it can never name somebody's real site.
inline const QString exampleDomain = QStringLiteral("yourwebsite.example");

// The five built-in templates, in catalogue order.
const QList<SkillArchetype>& all();
// The first archetype with the id; none for a missing or unknown id.
std::optional<SkillArchetype> archetype(const std::optional<QString>& id);
// One config per archetype, in catalogue order; only "find-article" and "catch-up-questions"
// start enabled.
QList<SkillConfig> defaultConfigs();

} // namespace skillCatalog
} // namespace larkspan
