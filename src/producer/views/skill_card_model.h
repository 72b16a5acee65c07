#pragma once

// What a skill card shows and how its edits change the skill, and the custom skill sheet's
// rules, apart from the widgets: plain functions over one SkillConfig.

#include "engine/skill_config.h"
#include "producer/skill_catalog.h"

#include <QList>
#include <QString>

namespace larkspan {

namespace skillCard {

inline const QString phraseWarning
    = QStringLiteral("Add at least one phrase — skills with none are skipped.");

// The line under the title: the template's summary, or "Custom skill" when the skill has none.
QString summary(const SkillConfig& config);
// The template's fill-in fields in its order; none for a custom skill.
QList<SkillParam> params(const SkillConfig& config);
// The stored value, or empty text.
QString paramValue(const SkillConfig& config, const QString& id);
// Stores the text under the id, an empty text included (the key stays).
void setParamValue(SkillConfig& config, const QString& id, const QString& value);
void setTrigger(SkillConfig& config, int index, const QString& phrase);
// Nothing happens for a position that no longer exists.
void removeTrigger(SkillConfig& config, int index);
void addTrigger(SkillConfig& config);
// True when no phrase, trimmed of spaces and tabs, holds anything.
bool needsPhraseWarning(const SkillConfig& config);
// Exactly the procedure text "Save & teach" writes for the skill.
QString preview(const SkillConfig& config, const QString& hostName);

} // namespace skillCard

namespace customSkill {

inline const QString defaultBody = QStringLiteral("(describe the steps in this file)");

// Lower-cased; each run of characters other than a–z and 0–9 becomes one "-", and "-" is trimmed
// from both ends; "custom-skill" when nothing is left.
QString slug(const QString& name);
// "Add skill" needs a name and a phrase that are not blank (spaces and tabs).
bool canAdd(const QString& name, const QString& phrase);
// The new skill: enabled, no template, the name and phrase exactly as typed, the steps as typed
// or the default body when they are empty.
SkillConfig make(const QString& name, const QString& phrase, const QString& steps);

} // namespace customSkill
} // namespace larkspan
