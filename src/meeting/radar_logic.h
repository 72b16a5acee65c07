#pragma once

#include "meeting/chat_question.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace larkspan::radarLogic {

// What one message is remembered by: sender, "|", body.
QString key(const QString& sender, const QString& text);

// A "?" or a full-width "？" anywhere; nothing else counts.
bool isQuestion(const QString& text);

struct ParseResult {
    QList<ChatQuestion> found; // in text order
    QSet<QString> seen; // the seen set with this poll's message keys added
};

// Tells sender headers (static texts holding a marker) from message bodies (other texts deeper
// than the host's own chat box) and takes in every body not seen before; the bodies with a
// question mark become questions found at `now`.
ParseResult parse(const QList<RadarText>& texts, QSet<QString> seen, const QDateTime& now,
    qint64 composerMaxDepth, const QStringList& headerContains);

} // namespace larkspan::radarLogic
