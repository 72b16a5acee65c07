/*
 * Exercises the rules for pending asks and staged replies: which ask a reply resolves, which asks
 * time out, which replies are still fresh, and which texts name a kind. Lists and the current time
 * are passed in as arguments, with ages counted back from the fixed instant t0, so both time
 * limits can be tested exactly at their edge.
 */
#include "producer/staging_logic.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

const QDateTime t0(QDate(2025, 3, 4), QTime(9, 0), Qt::UTC);

// Without a failure text the ask counts as still working. The cast drops any fraction of a
// millisecond, so ages closer together than that cannot be told apart.
PendingInstruction ask(const QString& id, std::optional<QString> failed = std::nullopt, double ageSeconds = 0)
{
    return { id, "ask " + id, t0.addMSecs(static_cast<qint64>(-ageSeconds * 1000)), failed, false };
}

QStringList ids(const QList<PendingInstruction>& list)
{
    QStringList out;
    for (const auto& p : list)
        out << p.id;
    return out;
}

TEST(StagingLogic, ResolveOldestWorkingTakesTheFirstWorkingAsk)
{
    // A is first but has failed, so B is resolved; A stays in the list, ahead of C.
    const auto result = stagingLogic::resolveOldestWorking({ ask("A", "gone"), ask("B"), ask("C") });
    ASSERT_TRUE(result.resolved);
    EXPECT_EQ(result.resolved->id, "B");
    EXPECT_EQ(ids(result.remaining), QStringList({ "A", "C" }));

    for (const QList<PendingInstruction>& none :
        { QList<PendingInstruction> {}, { ask("A", "x"), ask("B", "y") } }) {
        const auto unresolved = stagingLogic::resolveOldestWorking(none);
        EXPECT_FALSE(unresolved.resolved);
        EXPECT_EQ(unresolved.remaining, none);
    }
}

TEST(StagingLogic, TimedOutFailsOnlyWorkingAsksStrictlyOlderThanTheLimit)
{
    // With a limit of 180 s, "exact" is still working and "over" has just passed it.
    // "failedLongAgo" is older still but must keep its own reason.
    const QList<PendingInstruction> pending = { ask("exact", std::nullopt, 180),
        ask("over", std::nullopt, 180.001),
        ask("failedLongAgo", QString("Your agent exited with code 2"), 900), ask("young", std::nullopt, 3) };
    const auto result = stagingLogic::timedOut(pending, t0, 180);
    ASSERT_EQ(result.size(), 4);
    // A timed-out ask is marked as failed in its place, not removed.
    EXPECT_EQ(ids(result), ids(pending));
    EXPECT_EQ(result[0], pending[0]);
    EXPECT_EQ(result[1].failed, QString("No answer from your agent after 3 minutes"));
    EXPECT_EQ(result[2].failed, QString("Your agent exited with code 2"));
    EXPECT_EQ(result[3], pending[3]);
}

TEST(StagingLogic, FreshKeepsRepliesStrictlyYoungerThanMaxAge)
{
    // Here the limit itself is already too old: 599.9 is kept and 600 is dropped.
    const struct {
        double age;
        bool kept;
    } cases[] = { { 0, true }, { 599.9, true }, { 600, false }, { 3600, false } };
    QList<StagedMessage> staged;
    for (const auto& c : cases) {
        StagedMessage m;
        m.id = QString::number(c.age);
        m.at = t0.addMSecs(static_cast<qint64>(-c.age * 1000));
        staged << m;
    }
    const auto kept = stagingLogic::fresh(staged, t0, 600);
    QStringList keptIds;
    for (const auto& m : kept)
        keptIds << m.id;
    EXPECT_EQ(keptIds, QStringList({ "0", "599.9" }));
}

TEST(StagingLogic, StagedKindAcceptsExactlyTheTwoRawTexts)
{
    EXPECT_EQ(stagedKind::fromRawValue("draft"), StagedKind::draft);
    EXPECT_EQ(stagedKind::fromRawValue("blocker"), StagedKind::blocker);
    // Matching ignores neither case nor surrounding space.
    for (const char* other : { "Draft", "BLOCKER", "", " draft", "note" })
        EXPECT_FALSE(stagedKind::fromRawValue(other)) << other;
    EXPECT_EQ(stagedKind::rawValue(StagedKind::blocker), "blocker");
}

} // namespace
} // namespace larkspan
