#pragma once

#include <optional>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

namespace larkspan {

// One skill as the host configured it. `id` names its files skills/<id>.md and .teach.md.
struct SkillConfig {
    QString id;
    std::optional<QString> archetypeId; // none for a custom skill
    bool enabled = false;
    QString title;
    QMap<QString, QString> paramValues;
    QStringList triggers;
    std::optional<QString> customBody;

    friend bool operator==(const SkillConfig&, const SkillConfig&) = default;
};

namespace skillConfigJson {

// Optional fields are written only when present.
QJsonObject encode(const SkillConfig& config);
// "id" is required; a missing title is the id; a key of the wrong type fails the whole skill.
std::optional<SkillConfig> decode(const QJsonObject& object);

} // namespace skillConfigJson
} // namespace larkspan
