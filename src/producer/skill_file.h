#pragma once

#include "engine/skill_config.h"

#include <QList>
#include <QMap>
#include <QString>

namespace larkspan::skillFile {

// The text of skills/<id>.md: the phrases the host says, the steps, and how to word the reply.
// An empty host name reads "the host"; the text ends without a line break.
QString render(const SkillConfig& config, const QString& hostName);

// The practice room's phrase chips: one per enabled skill with a non-blank phrase, each with the
// keys "id", "label", "phrase" (the first such phrase, as stored) and "hint".
QList<QMap<QString, QString>> rehearsalPhrases(const QList<SkillConfig>& configs);

} // namespace larkspan::skillFile
