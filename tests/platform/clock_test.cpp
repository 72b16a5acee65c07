/*
 * Checks simulated time and the polling built on it, without any real waiting. Sleeping on a
 * ManualClock advances its time and runs the scheduled changes that fall due, which is how a
 * condition can become true while waitUntil polls.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <vector>

using namespace larkspan;

TEST(ManualClock, RunsScheduledChangesInTimeOrderAsTimePasses)
{
    ManualClock clock;
    std::vector<int> fired;
    // Scheduled before the earlier change, so running in insertion order would fail.
    clock.schedule(0.4, [&] { fired.push_back(2); });
    clock.schedule(0.1, [&] {
        fired.push_back(1);
        // A change that schedules a later one, as "the window appears, then its chat" does.
        clock.schedule(0.5, [&] { fired.push_back(3); });
    });
    clock.sleepFor(0.3);
    EXPECT_EQ(fired, (std::vector<int> { 1 }));
    EXPECT_DOUBLE_EQ(clock.now(), 0.3);
    // Time reaches 0.6, which runs the change due at 0.4 and then the nested one. That one is due
    // at 0.1 + 0.5 = 0.6, counted from when its parent ran; counted from the end of the first
    // sleep it would be due at 0.8 and still pending.
    clock.sleepFor(0.3);
    EXPECT_EQ(fired, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ(clock.pendingChanges(), 0);
    EXPECT_EQ(clock.wallNow(), QDateTime(QDate(2025, 3, 4), QTime(9, 15, 30, 600), Qt::UTC));
}

TEST(WaitUntil, PollsUntilTheTestPassesOrTheDeadlineIsPast)
{
    ManualClock clock;
    bool ready = false;
    clock.schedule(1.0, [&] { ready = true; });
    int tests = 0;
    EXPECT_TRUE(waitUntil(clock, 5.0, 0.12, [&] {
        ++tests;
        return ready;
    }));
    EXPECT_GE(clock.now(), 1.0);
    EXPECT_LT(clock.now(), 1.2);
    EXPECT_EQ(tests, 10); // 0, 0.12, …, 1.08

    ManualClock late;
    bool never = false;
    EXPECT_FALSE(waitUntil(late, 1.5, 0.12, [&] { return never; }));
    EXPECT_GE(late.now(), 1.5);
    // The deadline may be overshot by at most one interval, here 13 × 0.12 = 1.56; the tiny extra
    // allows for rounding.
    EXPECT_LT(late.now(), 1.5 + 0.12 + 1e-9);
}

TEST(WaitUntil, AnswersAtOnceWhenAlreadyTrue)
{
    ManualClock clock;
    EXPECT_TRUE(waitUntil(clock, 5.0, 0.12, [] { return true; }));
    // The condition is tried before the first sleep, so no time passes.
    EXPECT_DOUBLE_EQ(clock.now(), 0.0);
}
