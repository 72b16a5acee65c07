/*
 * Drives the meeting preflight with a manual clock and a fake runner, so spacing, launches and
 * exits happen exactly when a test says. A meeting start either adds a child to the runner or is
 * refused; the test then ends that child and drains the main queue, where the outcome is handled.
 * Results are read in two places, the activity log and the staged blocker cards. The clock, runner
 * and staging center are shared by plain pointer between the fixture and the preflight.
 */
#include "producer/producer_preflight.h"

#include "platform/secret_store.h"
#include "producer/staging_center.h"
#include "producer/token_store.h"
#include "producer_fixture.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

using testing::drainMainQueue;
using testing::logLines;

class ProducerPreflightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installSecretStore(secrets);
        // Replies never age out here: the tests count the blockers staged across many meetings.
        staging = std::make_unique<StagingCenter>(StagingCenter::Options { &clock, &runner, "/bin/test-shell",
            /*watchdogDelay*/ 185, /*askTimeout*/ 180, /*replyMaxAge*/ 1e9 });
        ProducerPreflight::Options options;
        options.clock = &clock;
        options.runner = &runner;
        options.shell = "/bin/test-shell";
        options.staging = staging.get();
        // Started where the test can see it at once.
        options.background = [](dispatch::Work work) { work(); };
        preflight = std::make_unique<ProducerPreflight>(options);
    }
    void TearDown() override { platform::installSecretStore(nullptr); }

    // A meeting goes live; answers whether a preflight child started.
    bool meetingStarts(bool ready = true)
    {
        // Compares launches before and after, so a refused start and a failed launch both answer
        // false; only running() and the log tell them apart.
        const size_t before = runner.started.size();
        preflight->meetingStarted(ready, "my-agent --go");
        return runner.started.size() > before;
    }
    // The latest child exits and its outcome is handled.
    void lastChildExits(int status, const QByteArray& out = {}, const QByteArray& err = {})
    {
        // Needs at least one started child: with none, the index wraps around and at() throws. The
        // drain matters as much as the exit, because the outcome is handled from the main queue.
        runner.exit(runner.started.size() - 1, status, out, err);
        drainMainQueue();
    }

    // Members are destroyed in reverse order, so the preflight goes first and the staging center
    // next, while the clock and runner they point to still exist. Keep this order when adding
    // members.
    ManualClock clock;
    testing::FakeProcessRunner runner;
    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    std::unique_ptr<StagingCenter> staging;
    std::unique_ptr<ProducerPreflight> preflight;
};

TEST_F(ProducerPreflightTest, RunsOnlyWhenReadyIdleAndMoreThan900SecondsAfterTheLastStart)
{
    EXPECT_FALSE(meetingStarts(/*ready*/ false));
    // A start refused for not being ready leaves no time behind, so it can't hold back the next
    // meeting.
    EXPECT_FALSE(preflight->lastRun());

    clock.advance(5);
    ASSERT_TRUE(meetingStarts());
    EXPECT_EQ(preflight->lastRun(), 5);
    EXPECT_TRUE(preflight->running());
    // The clock now reads 1005, 1000 seconds after the start at 5. The spacing would allow a run,
    // so only the running child can be the reason for the refusal.
    clock.advance(1000);
    EXPECT_FALSE(meetingStarts()) << "a start while one runs is ignored, not queued";
    lastChildExits(0);
    EXPECT_FALSE(preflight->running());
    EXPECT_EQ(runner.started.size(), 1u) << "the ignored start is not remembered";

    ASSERT_TRUE(meetingStarts());
    const double started = *preflight->lastRun();
    lastChildExits(1);
    // The second run started at 1005, so the clock reads 1905 and the gap is exactly 900. The half
    // second added below makes it 900.5, the first gap in this test that passes.
    clock.advance(900);
    EXPECT_FALSE(meetingStarts()) << "exactly 900 s is not enough, whatever the outcome";
    clock.advance(0.5);
    EXPECT_TRUE(meetingStarts());
    // Counted from the last real start: the refused attempt at 900 seconds did not move it.
    EXPECT_EQ(*preflight->lastRun(), started + 900.5);
}

TEST_F(ProducerPreflightTest, TheChildGetsTheInstructionAndTheKeyButNoContext)
{
    ASSERT_TRUE(tokenStore::save("sk-moon", tokenStore::kimiAccount));
    ASSERT_TRUE(meetingStarts());
    const auto& spec = runner.started[0].spec;
    EXPECT_EQ(spec.program, "/bin/test-shell");
    EXPECT_EQ(spec.arguments, QStringList({ "-l", "-c", "my-agent --go" }));
    EXPECT_EQ(runner.variable(0, "LARKSPAN_INSTRUCTION"),
        "Preflight check, not a real ask. Reply by calling meeting_status exactly once, then stop. Do not "
        "stage "
        "anything, do not search.");
    EXPECT_EQ(runner.variable(0, "LARKSPAN_PROVIDER_KEY"), "sk-moon");
    // The variable is absent altogether, not set to an empty string.
    EXPECT_FALSE(runner.variable(0, "LARKSPAN_CONTEXT"));
}

TEST_F(ProducerPreflightTest, OutcomesAreLoggedAndFailuresStagedAsBlockers)
{
    // Longer than both limits, so one line shows the log's cut at 300 characters and the note's at
    // 160.
    const QString longLine = QString(500, u'x');
    struct Case {
        int status;
        QByteArray out;
        QByteArray err;
        QString log;
        std::optional<QString> note; // none: nothing staged
    };
    // The reason is the first line with something on it, trimmed: the third case passes over three
    // blank lines and ignores "later". Output that is only blank or not valid UTF-8 counts as no
    // readable line, and the card then points to the settings instead of repeating the log's
    // sentence.
    const Case cases[] = {
        { 0, "done\n", "", "OK\t0\tproducer answered before the first ask", std::nullopt },
        // Silence still leaves a reason in the log, not an empty field.
        { 1, "", "", "FAIL\t1\tagent command exited with code 1 and printed no readable line",
            "Settings → AI Producer → Test connection" },
        { 2, "\n   \n\t\n  " + longLine.toUtf8() + "  \nlater", "", "FAIL\t2\t" + longLine.left(300),
            longLine.left(160) },
        { 127, "", "zsh:1: command not found: claude\n", "FAIL\t127\tzsh:1: command not found: claude",
            "zsh:1: command not found: claude" },
        { 3, " \n", "\xff\xfe not utf-8",
            "FAIL\t3\tagent command exited with code 3 and printed no readable line",
            "Settings → AI Producer → Test connection" },
    };
    for (const auto& c : cases) {
        // One second past the 900-second spacing, so each case may start its own child.
        clock.advance(901);
        ASSERT_TRUE(meetingStarts());
        // Cards from earlier cases stay staged, so each case is judged by the difference.
        const qsizetype stagedBefore = staging->staged().size();
        lastChildExits(c.status, c.out, c.err);
        EXPECT_EQ(logLines("preflight").last(), c.log);
        EXPECT_FALSE(preflight->running());
        if (!c.note) {
            EXPECT_EQ(staging->staged().size(), stagedBefore);
            continue;
        }
        ASSERT_EQ(staging->staged().size(), stagedBefore + 1);
        const auto& card = staging->staged().last();
        EXPECT_EQ(card.kind, StagedKind::blocker);
        EXPECT_EQ(card.text, "Your producer isn't answering, and the meeting just started.");
        EXPECT_EQ(card.note, *c.note);
        EXPECT_EQ(card.skill, "");
    }
}

TEST_F(ProducerPreflightTest, TheKeyAFailingChildEchoesIsHiddenInTheLogAndTheBlocker)
{
    const QString key = "sk-kimi-0a1b2c3d4e5f";
    ASSERT_TRUE(tokenStore::save(key, tokenStore::kimiAccount));
    ASSERT_TRUE(meetingStarts());
    // The child prints the key it was given, as a failing command might. The mask has to be in
    // place in both outputs, since the log and the card are checked separately.
    lastChildExits(1, "", ("auth failed with key " + key + "\n").toUtf8());
    EXPECT_EQ(logLines("preflight").last(), "FAIL\t1\tauth failed with key •••");
    ASSERT_EQ(staging->staged().size(), 1);
    EXPECT_EQ(staging->staged().last().note, "auth failed with key •••");
}

TEST_F(ProducerPreflightTest, ALaunchFailureIsLoggedAndStagesNothing)
{
    runner.launchError = "No such file or directory";
    ASSERT_FALSE(meetingStarts());
    // The launch has already failed, but the failure is handled from the main queue, so the
    // preflight counts as running until the drain.
    EXPECT_TRUE(preflight->running());
    drainMainQueue();
    EXPECT_FALSE(preflight->running());
    EXPECT_EQ(logLines("preflight"), QStringList({ "FAIL\t1\tNo such file or directory" }));
    EXPECT_TRUE(staging->staged().isEmpty());
    // The attempt still counts for the spacing.
    runner.launchError.clear();
    // 600 seconds is within the 900 counted from the failed attempt, and the launch error is
    // cleared, so only the spacing can refuse this start.
    clock.advance(600);
    EXPECT_FALSE(meetingStarts());
}

} // namespace
} // namespace larkspan
