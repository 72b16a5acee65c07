/*
 * Each function copies the list it is given and returns the result, so the caller's lists stay as
 * they were until it stores what comes back. Ages are computed from the `now` passed in, which
 * lets one call judge all entries against the same moment.
 */
#include "producer/staging_logic.h"

#include "platform/text.h"

namespace larkspan {

namespace stagedKind {

QString rawValue(StagedKind kind)
{
    return kind == StagedKind::blocker ? QStringLiteral("blocker") : QStringLiteral("draft");
}

std::optional<StagedKind> fromRawValue(const QString& raw)
{
    if (raw == u"draft")
        return StagedKind::draft;
    if (raw == u"blocker")
        return StagedKind::blocker;
    return std::nullopt;
}

} // namespace stagedKind

namespace stagingLogic {

double secondsBetween(const QDateTime& from, const QDateTime& to)
{
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

Resolution resolveOldestWorking(const QList<PendingInstruction>& pending)
{
    for (qsizetype i = 0; i < pending.size(); ++i) {
        if (pending[i].isWorking()) {
            // The index fits both lists because the copy is made before the removal. With [failed,
            // working A, working B], A is resolved and [failed, B] remains.
            Resolution result { pending, pending[i] };
            result.remaining.removeAt(i);
            return result;
        }
    }
    return { pending, std::nullopt };
}

QList<PendingInstruction> timedOut(
    const QList<PendingInstruction>& pending, const QDateTime& now, double after)
{
    QList<PendingInstruction> result = pending;
    for (auto& ask : result) {
        // At the default limit an ask aged exactly 180.000 s keeps working; at 180.001 s it fails.
        if (ask.isWorking() && secondsBetween(ask.at, now) > after)
            ask.failed = noAnswerReason;
    }
    return result;
}

QList<StagedMessage> fresh(const QList<StagedMessage>& staged, const QDateTime& now, double maxAge)
{
    QList<StagedMessage> result;
    for (const auto& message : staged) {
        // A reply stamped later than `now`, as after a clock change, has a negative age and is
        // kept.
        if (secondsBetween(message.at, now) < maxAge)
            result.append(message);
    }
    return result;
}

} // namespace stagingLogic

} // namespace larkspan
