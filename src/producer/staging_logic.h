#pragma once

#include "producer/staged_message.h"

#include <QList>

namespace larkspan {

// The pure rules over the two lists of the staging center; no clock, no state.
namespace stagingLogic {

inline const QString noAnswerReason = QStringLiteral("No answer from your agent after 3 minutes");

struct Resolution {
    QList<PendingInstruction> remaining;
    std::optional<PendingInstruction> resolved;
};

// Takes the first working ask out of the list (replies pair oldest ask first).
Resolution resolveOldestWorking(const QList<PendingInstruction>& pending);

// Every working ask older than `after` seconds (strictly) fails with the no-answer reason.
QList<PendingInstruction> timedOut(
    const QList<PendingInstruction>& pending, const QDateTime& now, double after = 180);

// The replies younger than `maxAge` seconds (strictly), in order.
QList<StagedMessage> fresh(const QList<StagedMessage>& staged, const QDateTime& now, double maxAge = 600);

// Seconds from `from` to `to`, with the milliseconds QDateTime keeps.
double secondsBetween(const QDateTime& from, const QDateTime& to);

} // namespace stagingLogic

} // namespace larkspan
