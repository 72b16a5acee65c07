/*
 * Sends host controls, free text and vault items through the runner and checks where each outcome
 * lands: log, record, published result, banner and notification. Fake engines supply the results,
 * and settle() lets queued work finish before anything is read. The harness clock moves only when
 * a test advances it, which puts a second press inside or beyond the guard's time limits. A log id
 * carries "@" and a route once one was taken; outcomes decided earlier have the bare id.
 */
#include "runner_fixture.h"

#include <gtest/gtest.h>

using namespace larkspan;
using namespace larkspan::testing;

// The engine's own message travels unchanged into the log and the record. The route appears in the
// log id only: records and the last result use plain "lock-on".
TEST(ActionRunnerControls, HostControlThroughTheChosenEngine)
{
    RunnerHarness h;
    h.engines.zoom->setPerformResult(EngineResult::success(QStringLiteral("Meeting locked")));
    h.runner->run(HostAction::lockOn);
    h.settle();
    EXPECT_EQ(h.engines.zoom->performed(), QList<HostAction> { HostAction::lockOn });
    EXPECT_EQ(h.logLines().last(), QStringLiteral("do:lock-on@zoom\tOK\t0\tMeeting locked"));
    EXPECT_EQ(h.records.result(QStringLiteral("lock-on"))->message, QStringLiteral("Meeting locked"));
    EXPECT_EQ(h.runner->lastResult()->id, QStringLiteral("lock-on"));
    EXPECT_EQ(h.notifier->posted().last().title, QStringLiteral("✓ Lock meeting"));
}

// The cases stop at different points. Actions that need the Zoom link fail with code 4 and the
// "@zoom-link" route, whatever the platform setting or permission. The others end without a route:
// an action the chosen platform lacks gives 4, and a missing permission or meeting gives 3. With
// the platform set to Zoom, a live Meet call is not used as a substitute.
TEST(ActionRunnerControls, HostControlFailuresAndTheirLogIds)
{
    struct Case {
        const char* name;
        HostAction action;
        QString platform;
        bool trusted;
        bool zoomLive;
        bool meetLive;
        QString log;
    };
    const QString permission = QStringLiteral("Larkspan needs accessibility access — fix it from "
                                              "Larkspan's Home tab (tray icon → Settings)");
    const QList<Case> cases {
        { "meet supports none", HostAction::lockOn, QStringLiteral("auto"), true, false, true,
            QStringLiteral("do:lock-on\tFAIL\t4\tLock meeting isn't supported on Google Meet") },
        { "link action skips the router", HostAction::clearSpotlight, QStringLiteral("meet"), true, true,
            true,
            QStringLiteral(
                "do:clear-spotlight@zoom-link\tFAIL\t4\tRemove spotlight needs Larkspan's Zoom connection, "
                "which this build doesn't include") },
        { "waiting room link action", HostAction::admitAll, QStringLiteral("zoom"), false, true, false,
            QStringLiteral(
                "do:admit-all@zoom-link\tFAIL\t4\tWaiting room: admit everyone needs Larkspan's Zoom "
                "connection, which this build doesn't include") },
        { "no permission", HostAction::polls, QStringLiteral("auto"), false, true, false,
            QStringLiteral("do:polls\tFAIL\t3\t") + permission },
        { "no meeting", HostAction::stopShare, QStringLiteral("zoom"), true, false, true,
            QStringLiteral("do:stop-share\tFAIL\t3\tNo active Zoom meeting detected") },
    };
    for (const Case& c : cases) {
        RunnerHarness h;
        h.engines.trusted->store(c.trusted);
        h.engines.zoom->setAvailable(c.zoomLive);
        h.engines.meet->setAvailable(c.meetLive);
        h.changeSettings([&](AppSettings& s) { s.platform = c.platform; });
        h.runner->run(c.action);
        h.settle();
        EXPECT_EQ(h.logLines().last(), c.log) << c.name;
        EXPECT_TRUE(h.engines.zoom->performed().isEmpty()) << c.name;
        EXPECT_EQ(h.runner->lastResult()->id, hostAction::rawValue(c.action)) << c.name;
        EXPECT_EQ(
            h.notifier->posted().last().title, hostAction::displayName(c.action) + " didn't go through");
        // Zero availability questions show that the router was skipped, not merely overruled after
        // it had asked the engines.
        if (hostAction::needsZoomLink(c.action)) {
            EXPECT_EQ(h.engines.zoom->availabilityAsks() + h.engines.meet->availabilityAsks(), 0) << c.name;
        }
    }
}

TEST(ActionRunnerControls, RepeatedHostControlIsDebouncedAndRestamped)
{
    RunnerHarness h;
    h.runner->run(HostAction::polls);
    h.settle();
    // Kept for its time: the skipped press writes no new outcome but moves the record's time
    // forward, so someone waiting for a newer record gets an answer.
    const auto first = h.records.result(QStringLiteral("polls"));
    h.clock.advance(1);
    h.runner->run(HostAction::polls);
    h.settle();
    EXPECT_EQ(h.engines.zoom->performed().size(), 1);
    EXPECT_EQ(h.logLines().last(), QStringLiteral("do:polls\tSKIP\t0\tdebounced repeated trigger"));
    EXPECT_GT(h.records.result(QStringLiteral("polls"))->at, first->at);
    // Never confirmed: once the bounce time is over it simply runs again.
    h.clock.advance(2);
    // This press comes 3 s after the first run and 2 s after the skipped one. A message repeated
    // so soon would ask for confirmation, a host control does not.
    h.runner->run(HostAction::polls);
    h.settle();
    EXPECT_EQ(h.engines.zoom->performed().size(), 2);
}

TEST(ActionRunnerControls, FreeTextIsTrimmedAndNeverHeldBack)
{
    RunnerHarness h;
    h.runner->sendFreeText(QStringLiteral(" \n\t "));
    // The refusal involves no engine, so pumping the main queue is enough to bring it out.
    h.pumpMain();
    EXPECT_EQ(h.runner->lastEngineResult(),
        EngineResult::failure(ResultCode::badInput, QStringLiteral("Refusing to send an empty message")));
    EXPECT_EQ(h.logLines().last(), QStringLiteral("agent\tFAIL\t1\tRefusing to send an empty message"));
    EXPECT_EQ(h.notifier->posted().last().title, QStringLiteral("That didn't go through"));

    // The same text twice with no time between would be a bounce for a preset or vault item. Free
    // text bypasses that check, so both reach the engine, trimmed.
    h.runner->sendFreeText(QStringLiteral("  Links are in the chat \n"));
    h.runner->sendFreeText(QStringLiteral("  Links are in the chat \n"));
    h.settle();
    ASSERT_EQ(h.engines.zoom->sent().size(), 2);
    EXPECT_EQ(h.engines.zoom->sent().at(1).text, QStringLiteral("Links are in the chat"));
    EXPECT_EQ(h.logLines().last(), QStringLiteral("agent@zoom\tOK\t0\tMessage sent"));
    EXPECT_EQ(h.notifier->posted().last().title, QStringLiteral("✓ Agent message"));
    EXPECT_TRUE(h.records.result(QStringLiteral("agent"))->ok);
}

// Title and content are trimmed and joined by one space for the chat. The log uses the plain id
// "vault" for both items, while the record adds the item's id, as in "vault:A1", so items don't
// overwrite each other's outcome.
TEST(ActionRunnerControls, VaultItemPostsItsChatTextUnderItsOwnIds)
{
    RunnerHarness h;
    Asset link { QStringLiteral("A1"), QStringLiteral("Slides:"),
        QStringLiteral(" https://example.org/deck "), {}, {} };
    h.runner->sendVault(link);
    h.settle();
    ASSERT_EQ(h.engines.zoom->sent().size(), 1);
    EXPECT_EQ(h.engines.zoom->sent().first().text, QStringLiteral("Slides: https://example.org/deck"));
    EXPECT_EQ(h.logLines().last(), QStringLiteral("vault@zoom\tOK\t0\tMessage sent"));
    EXPECT_TRUE(h.records.result(QStringLiteral("vault:A1"))->ok);
    EXPECT_EQ(h.notifier->posted().last().title, QStringLiteral("✓ Slides:"));

    // A title of white space can't name the item in a notification, so the general label "Vault
    // item" is used.
    Asset untitled { QStringLiteral("A2"), QStringLiteral(" \t"), QStringLiteral("Coffee at 11"), {}, {} };
    h.engines.zoom->setSendResult(
        EngineResult::failure(ResultCode::notConfirmed, QStringLiteral("The message was not confirmed")));
    h.ui->visible << QStringLiteral("quick");
    h.runner->sendVault(untitled);
    h.settle();
    EXPECT_EQ(h.notifier->posted().last().title, QStringLiteral("Vault item didn't go through"));
    // A vault item's failure shows even over the Quick Panel.
    EXPECT_EQ(h.ui->calls, QStringList { QStringLiteral("red:The message was not confirmed") });
}

TEST(ActionRunnerControls, VaultItemGuardOutcomes)
{
    const Asset item { QStringLiteral("B7"), QStringLiteral("Survey"),
        QStringLiteral("Please fill in the survey"), {}, {} };
    // The item sent, then sent again `gap` seconds later.
    const auto sendTwice = [&item](RunnerHarness& h, double gap) {
        h.runner->sendVault(item);
        h.settle();
        h.clock.advance(gap);
        h.runner->sendVault(item);
        h.settle();
    };
    {
        // Debounced: an orange banner, a SKIP line, and no record or state change.
        RunnerHarness h;
        h.ui->visible << QStringLiteral("quick");
        h.runner->sendVault(item);
        h.settle();
        const auto before = h.records.result(QStringLiteral("vault:B7"));
        const auto status = h.runner->lastStatusAt();
        // Half a second falls within the bounce limit; the 5 s used further down is past it but
        // still counts as a repeat.
        h.clock.advance(0.5);
        h.runner->sendVault(item);
        h.settle();
        EXPECT_EQ(h.logLines().last(), QStringLiteral("vault\tSKIP\t0\tdebounced repeated trigger"));
        EXPECT_EQ(h.ui->calls,
            QStringList {
                QStringLiteral("orange:Pressed twice in quick succession — the second press was ignored") });
        // This differs from presets and host controls, whose record gets a new time when a press
        // is ignored.
        EXPECT_EQ(h.records.result(QStringLiteral("vault:B7")), before);
        EXPECT_EQ(h.runner->lastStatusAt(), status);
    }
    {
        // Confirm: orange over the Quick Panel, warning title, no sound.
        RunnerHarness h;
        h.ui->visible << QStringLiteral("quick");
        // The default policy asks for confirmation, so the second send stops before the engine and
        // leaves a failure with code 8.
        sendTwice(h, 5);
        EXPECT_EQ(h.ui->calls,
            QStringList { QStringLiteral("orange:That was just sent — choose it again to send it anyway") });
        const auto n = h.notifier->posted().last();
        EXPECT_EQ(n.title, QStringLiteral("Just sent — choose it again to confirm"));
        EXPECT_FALSE(n.sound);
        EXPECT_EQ(h.logLines().last(),
            QStringLiteral("vault\tFAIL\t8\tThat was just sent — choose it again to send it anyway"));
        EXPECT_EQ(h.engines.zoom->sent().size(), 1);
    }
    {
        RunnerHarness h;
        h.changeSettings([](AppSettings& s) { s.duplicatePolicy = QStringLiteral("block"); });
        // The first-run window would silence a preset's banner; a vault item's shows all the same.
        h.ui->open << QStringLiteral("onboarding");
        sendTwice(h, 5);
        EXPECT_EQ(h.ui->calls,
            QStringList { QStringLiteral("red:That was just sent — skipped so it doesn't post twice") });
        EXPECT_EQ(h.notifier->posted().last().title, QStringLiteral("That didn't go through"));
    }
    {
        RunnerHarness h;
        h.ui->visible << QStringLiteral("quick");
        // The content is blank although the title is not, and the title alone is not posted. The
        // refusal still writes a failed record, unlike a debounced press.
        h.runner->sendVault(
            Asset { QStringLiteral("C1"), QStringLiteral("Empty"), QStringLiteral("   "), {}, {} });
        h.settle();
        EXPECT_EQ(h.ui->calls,
            QStringList { QStringLiteral("red:That vault item has nothing to post — nothing sent") });
        EXPECT_EQ(h.logLines().last(),
            QStringLiteral("vault\tFAIL\t1\tThat vault item has nothing to post — nothing sent"));
        EXPECT_FALSE(h.records.result(QStringLiteral("vault:C1"))->ok);
        EXPECT_TRUE(h.engines.zoom->sent().isEmpty());
    }
}
