/*
 * Follows a preset from the press through the duplicate guard, the router and a fake engine to the
 * finish, which writes the log and record, shows a banner, publishes the state and notifies. The
 * guard can let a press through, ignore it as a bounce, ask for confirmation or block it. hold()
 * keeps an engine call from returning, so tests can look at a running send or change settings
 * under it, until release() and settle() let it end. Time for the guard and the success flash
 * passes only through clock.advance().
 */
#include "runner_fixture.h"

#include <gtest/gtest.h>

using namespace larkspan;
using namespace larkspan::testing;

namespace {

const QString permission = QStringLiteral(
    "Larkspan needs accessibility access — fix it from Larkspan's Home tab (tray icon → Settings)");

} // namespace

// The id is looked up before any engine is involved, so the log id has no route. The exact list
// comparison also proves that the failure is logged only once.
TEST(ActionRunnerSend, UnknownIdIsReportedEverywhereAsCodeOne)
{
    RunnerHarness h;
    h.ui->watchedResultId = QStringLiteral("nope");
    h.runner->sendPreset(QStringLiteral("nope"));
    h.settle();

    const QString message = QStringLiteral("Unknown message \"nope\"");
    EXPECT_EQ(h.logLines(), QStringList { QStringLiteral("nope\tFAIL\t1\t") + message });
    const auto record = h.records.result(QStringLiteral("nope"));
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->ok);
    EXPECT_EQ(record->message, message);
    EXPECT_EQ(h.ui->calls, QStringList { QStringLiteral("red:") + message });
    EXPECT_EQ(h.runner->lastStatus(), message);
    EXPECT_EQ(h.runner->lastEngineResult(), EngineResult::failure(ResultCode::badInput, message));
    ASSERT_EQ(h.notifier->posted().size(), 1);
    const auto n = h.notifier->posted().first();
    EXPECT_EQ(n.title, QStringLiteral("That didn't go through"));
    EXPECT_EQ(n.body, message);
    EXPECT_EQ(n.category, QStringLiteral("failure"));
    EXPECT_TRUE(n.sound);
    EXPECT_TRUE(n.timeSensitive);
    EXPECT_TRUE(h.engines.zoom->sent().isEmpty());
}

TEST(ActionRunnerSend, FinishRunsLogRecordBannerStateNotificationInThatOrder)
{
    RunnerHarness h;
    h.engines.zoom->setSendResult(
        EngineResult::failure(ResultCode::sendFailed, QStringLiteral("The chat box did not take the focus")));
    // The fake UI looks up the record with this id at the moment the banner is shown, which makes
    // the order of the steps visible afterwards.
    h.ui->watchedResultId = QStringLiteral("hello");
    // A known earlier status: if the banner still sees "before", the new state was not yet
    // published at that point.
    h.runner->setLastStatus(QStringLiteral("before"));
    h.runner->sendPreset(QStringLiteral("hello"));
    h.settle();

    // The banner saw the record already stored but the published state not yet changed; the
    // notification came after the state.
    ASSERT_TRUE(h.ui->recordAtBanner);
    EXPECT_EQ(h.ui->recordAtBanner->message, QStringLiteral("The chat box did not take the focus"));
    EXPECT_EQ(h.ui->lastStatusAtBanner, QStringLiteral("before"));
    EXPECT_EQ(
        h.notifier->statusAtPost, QStringList { QStringLiteral("The chat box did not take the focus") });
    EXPECT_EQ(h.notifier->posted().first().title, QStringLiteral("Hello didn't go through"));
    EXPECT_EQ(h.logLines(),
        QStringList { QStringLiteral("hello@zoom\tFAIL\t6\tThe chat box did not take the focus") });
}

// A preset's red banner is left out while the Quick Panel is visible or the first-run window is
// open. The rule affects the banner alone.
TEST(ActionRunnerSend, BannerRuleFollowsTheQuickPanelAndTheFirstRunWindow)
{
    struct Case {
        bool quickVisible;
        bool onboardingOpen;
        bool banner;
    };
    for (const Case c :
        { Case { false, false, true }, Case { true, false, false }, Case { false, true, false } }) {
        RunnerHarness h;
        if (c.quickVisible)
            h.ui->visible << QStringLiteral("quick");
        if (c.onboardingOpen)
            h.ui->open << QStringLiteral("onboarding");
        h.runner->sendPreset(QStringLiteral("missing"));
        h.settle();
        EXPECT_EQ(h.ui->calls.size(), c.banner ? 1 : 0) << c.quickVisible << c.onboardingOpen;
        // The outcome is still published and notified.
        EXPECT_EQ(h.runner->lastStatus(), QStringLiteral("Unknown message \"missing\""));
        EXPECT_EQ(h.notifier->posted().size(), 1);
    }
}

TEST(ActionRunnerSend, SuccessPostsTheStoredTextAndFlashesForOnePointTwoSeconds)
{
    RunnerHarness h;
    // The engine call is held so that the in-flight mark can be seen; without this the send could
    // be over before the check.
    h.engines.zoom->hold();
    h.runner->sendPreset(QStringLiteral("hello"));
    h.pumpMain();
    EXPECT_TRUE(h.runner->inFlight().contains(QStringLiteral("hello")));
    h.engines.zoom->release();
    h.settle();

    // The stored preset goes out exactly as saved, with its outer spaces, whereas free text is
    // trimmed.
    EXPECT_EQ(h.engines.zoom->sent(),
        (QList<FakeEngine::Sent> {
            { QStringLiteral("  Hi all 👋🏽 "), QStringLiteral("Everyone"), false } }));
    EXPECT_TRUE(h.runner->inFlight().isEmpty());
    EXPECT_EQ(h.logLines(), QStringList { QStringLiteral("hello@zoom\tOK\t0\tMessage sent") });
    ASSERT_TRUE(h.runner->lastResult());
    EXPECT_EQ(h.runner->lastResult()->id, QStringLiteral("hello"));
    EXPECT_TRUE(h.runner->lastResult()->ok);
    EXPECT_TRUE(h.records.result(QStringLiteral("hello"))->ok);
    EXPECT_TRUE(h.ui->calls.isEmpty());
    const auto n = h.notifier->posted().value(0);
    EXPECT_EQ(n.title, QStringLiteral("✓ Hello"));
    EXPECT_EQ(n.category, QStringLiteral("ok"));
    EXPECT_FALSE(n.sound);
    EXPECT_FALSE(n.timeSensitive);

    // The checks at 1.1 s and 1.3 s lie on either side of the 1.2 s limit, so none depends on what
    // happens exactly at it.
    EXPECT_TRUE(h.runner->justSucceeded());
    h.clock.advance(1.1);
    EXPECT_TRUE(h.runner->justSucceeded());
    h.clock.advance(0.2);
    EXPECT_FALSE(h.runner->justSucceeded());
}

// Each success schedules its own reset and the later one doesn't cancel the earlier, so the flash
// ends 1.2 s after the first success.
TEST(ActionRunnerSend, ASecondSuccessDoesNotPostponeTheFirstReset)
{
    RunnerHarness h;
    h.runner->sendPreset(QStringLiteral("hello"));
    h.settle();
    h.clock.advance(1.0);
    h.runner->sendPreset(QStringLiteral("break"));
    h.settle();
    h.clock.advance(0.3); // 1.3 s after the first success, 0.3 s after the second
    EXPECT_FALSE(h.runner->justSucceeded());
}

TEST(ActionRunnerSend, DryRunSkipsTheGuardAndRecordsNoSuccess)
{
    RunnerHarness h;
    // The second argument makes it a dry run. The two presses come at the same instant, yet both
    // reach the engine, with the flag set.
    h.runner->sendPreset(QStringLiteral("hello"), true);
    h.runner->sendPreset(QStringLiteral("hello"), true);
    h.settle();
    ASSERT_EQ(h.engines.zoom->sent().size(), 2);
    EXPECT_TRUE(h.engines.zoom->sent().at(1).dryRun);
    EXPECT_EQ(h.logLines().size(), 2);
    EXPECT_EQ(h.notifier->posted().value(1).title, QStringLiteral("✓ Hello"));

    // The guard never heard of the dry runs: a real press now is neither a bounce nor a repeat.
    h.runner->sendPreset(QStringLiteral("hello"));
    h.settle();
    EXPECT_EQ(h.engines.zoom->sent().size(), 3);
    EXPECT_FALSE(h.engines.zoom->sent().at(2).dryRun);
}

TEST(ActionRunnerSend, DebouncedPressRestampsTheRecordForPollers)
{
    RunnerHarness h;
    h.runner->sendPreset(QStringLiteral("hello"));
    h.settle();
    const double firstAt = h.records.result(QStringLiteral("hello"))->at;
    // The number of notifications so far, to show that an ignored press adds none.
    const int posted = h.notifier->posted().size();

    h.clock.advance(0.5);
    h.runner->sendPreset(QStringLiteral("hello"));
    h.settle();
    EXPECT_EQ(h.engines.zoom->sent().size(), 1);
    EXPECT_EQ(h.logLines().last(), QStringLiteral("hello\tSKIP\t0\tdebounced repeated trigger"));
    const auto record = h.records.result(QStringLiteral("hello"));
    EXPECT_TRUE(record->ok);
    EXPECT_EQ(record->message, QStringLiteral("Message sent"));
    // Result and message are still those of the first send; only the time is new. A poller waiting
    // for a record later than its own press therefore gets an answer.
    EXPECT_GT(record->at, firstAt);
    EXPECT_EQ(h.notifier->posted().size(), posted);
    EXPECT_TRUE(h.ui->calls.isEmpty());
}

TEST(ActionRunnerSend, DebouncedPressWithoutRecordOrWhileInFlight)
{
    {
        // An earlier press that was itself held back left no record: "Ignored repeat press".
        RunnerHarness h;
        h.changeSettings([](AppSettings& s) { s.duplicatePolicy = QStringLiteral("block"); });
        // The guard is driven directly, so it knows of a success and a later press while the
        // runner has stored no record. The press through the runner then follows at the same
        // instant and is a bounce with nothing to restamp.
        h.guard.recordSuccess(QStringLiteral("hello"));
        h.guard.decide(QStringLiteral("hello"), h.settings());
        h.runner->sendPreset(QStringLiteral("hello"));
        h.settle();
        EXPECT_EQ(h.records.result(QStringLiteral("hello"))->message, QStringLiteral("Ignored repeat press"));
        EXPECT_TRUE(h.records.result(QStringLiteral("hello"))->ok);
    }
    {
        RunnerHarness h;
        h.engines.zoom->hold();
        h.runner->sendPreset(QStringLiteral("hello"));
        h.pumpMain();
        // The same message is still on the engine. Writing a record for this press would report
        // success before the first send has an outcome.
        h.runner->sendPreset(QStringLiteral("hello"));
        h.pumpMain();
        // The running press will record its own outcome.
        EXPECT_FALSE(h.records.result(QStringLiteral("hello")));
        h.engines.zoom->release();
        h.settle();
        EXPECT_EQ(h.records.result(QStringLiteral("hello"))->message, QStringLiteral("Message sent"));
    }
}

TEST(ActionRunnerSend, ConfirmIsAQuietWarningAndTheNextPressGoesThrough)
{
    RunnerHarness h;
    // With no Quick Panel visible a failure would normally show a banner, so its absence below
    // comes from the confirmation outcome itself.
    h.ui->visible.clear();
    h.runner->sendPreset(QStringLiteral("hello"));
    h.settle();
    // Three seconds are past the bounce limit but still count as just sent, so the default policy
    // asks instead of ignoring the press.
    h.clock.advance(3);
    h.runner->sendPreset(QStringLiteral("hello"));
    h.settle();

    const QString message = QStringLiteral("\"Hello\" was just sent — press again to send it anyway");
    EXPECT_EQ(h.engines.zoom->sent().size(), 1);
    EXPECT_TRUE(h.ui->calls.isEmpty());
    EXPECT_EQ(h.runner->lastStatus(), message);
    EXPECT_EQ(h.runner->lastEngineResult()->code, 8);
    EXPECT_EQ(h.records.result(QStringLiteral("hello"))->message, message);
    EXPECT_EQ(h.logLines().last(), QStringLiteral("hello\tFAIL\t8\t") + message);
    const auto n = h.notifier->posted().last();
    EXPECT_EQ(n.title, QStringLiteral("Press again to confirm"));
    EXPECT_EQ(n.category, QStringLiteral("failure"));
    EXPECT_FALSE(n.sound);
    EXPECT_FALSE(n.timeSensitive);

    // The warning itself arms the guard: the next press counts as the confirmation and is sent,
    // though it repeats the same message.
    h.clock.advance(3);
    h.runner->sendPreset(QStringLiteral("hello"));
    h.settle();
    EXPECT_EQ(h.engines.zoom->sent().size(), 2);
}

TEST(ActionRunnerSend, BlockShowsARedBannerAndALoudNotification)
{
    RunnerHarness h;
    // With the same 3 s gap as for a confirmation, this policy refuses the repeat outright: red
    // banner, sound and a general failure title.
    h.changeSettings([](AppSettings& s) { s.duplicatePolicy = QStringLiteral("block"); });
    h.runner->sendPreset(QStringLiteral("hello"));
    h.settle();
    h.clock.advance(3);
    h.runner->sendPreset(QStringLiteral("hello"));
    h.settle();

    const QString message = QStringLiteral("\"Hello\" was just sent — skipped so it doesn't post twice");
    EXPECT_EQ(h.engines.zoom->sent().size(), 1);
    EXPECT_EQ(h.ui->calls, QStringList { QStringLiteral("red:") + message });
    const auto n = h.notifier->posted().last();
    EXPECT_EQ(n.title, QStringLiteral("That didn't go through"));
    EXPECT_TRUE(n.sound);
}

TEST(ActionRunnerSend, HeldBackPressLeavesInFlightEvenWhileTheFirstRuns)
{
    RunnerHarness h;
    // A recent success of the same message, then a press that is sent and held on the engine.
    h.guard.recordSuccess(QStringLiteral("hello"));
    h.engines.zoom->hold();
    // The third argument takes this press past the repeat check, which the success recorded above
    // would otherwise trigger.
    h.runner->sendPreset(QStringLiteral("hello"), false, true);
    h.pumpMain();
    ASSERT_TRUE(h.runner->inFlight().contains(QStringLiteral("hello")));
    h.clock.advance(3);
    h.runner->sendPreset(QStringLiteral("hello")); // confirm
    h.pumpMain();
    // The in-flight set holds ids and does not count presses, so the held-back press removes the
    // mark although the first send is still on the engine.
    EXPECT_FALSE(h.runner->inFlight().contains(QStringLiteral("hello")));
    EXPECT_EQ(h.runner->lastEngineResult()->code, 8);
    // The held call has to return before the test ends, as the engine would otherwise stay blocked
    // while the harness is torn down.
    h.engines.zoom->release();
    h.settle();
}

// All three end with code 3 and no route; the text names the missing piece. In the last case Zoom
// has no meeting either, but the permission text wins, so permission is checked first.
TEST(ActionRunnerSend, NoUsableEngineEndsAtTheRouterWithoutARoute)
{
    struct Case {
        bool trusted;
        QString platform;
        QString reason;
    };
    const QList<Case> cases {
        { true, QStringLiteral("auto"), QStringLiteral("No active meeting detected in Zoom or Google Meet") },
        { true, QStringLiteral("meet"), QStringLiteral("No active Google Meet meeting detected") },
        { false, QStringLiteral("zoom"), permission },
    };
    for (const Case& c : cases) {
        RunnerHarness h;
        h.engines.zoom->setAvailable(false);
        h.engines.trusted->store(c.trusted);
        h.changeSettings([&](AppSettings& s) { s.platform = c.platform; });
        h.runner->sendPreset(QStringLiteral("hello"));
        h.settle();
        EXPECT_EQ(h.logLines().last(), QStringLiteral("hello\tFAIL\t3\t") + c.reason)
            << qPrintable(c.platform);
        EXPECT_EQ(h.runner->lastEngineResult(), EngineResult::failure(ResultCode::noMeeting, c.reason));
    }
}

TEST(ActionRunnerSend, RecipientAndPlatformTravelWithThePress)
{
    RunnerHarness h;
    // Zoom is available too, so where the message goes depends on the platform setting taken with
    // the press and not on which engine happens to be up.
    h.engines.meet->setAvailable(true);
    h.changeSettings([](AppSettings& s) {
        s.platform = QStringLiteral("meet");
        s.recipient = QStringLiteral("Co-host");
    });
    h.engines.meet->hold();
    h.runner->sendPreset(QStringLiteral("break"));
    // Changing the settings after the press does not change where or to whom it goes.
    h.changeSettings([](AppSettings& s) {
        s.platform = QStringLiteral("zoom");
        s.recipient = QStringLiteral("Everyone");
    });
    h.engines.meet->release();
    h.settle();
    EXPECT_EQ(h.engines.meet->sent(),
        (QList<FakeEngine::Sent> {
            { QStringLiteral("Ten minute break"), QStringLiteral("Co-host"), false } }));
    EXPECT_TRUE(h.engines.zoom->sent().isEmpty());
    EXPECT_EQ(h.logLines().last(), QStringLiteral("break@meet\tOK\t0\tMessage sent"));
}

// Unlike recipient and platform, this setting is not fixed by the press: the value at the end of
// the send counts.
TEST(ActionRunnerSend, NotificationSettingIsReadWhenTheOperationFinishes)
{
    {
        RunnerHarness h;
        h.changeSettings([](AppSettings& s) { s.notifications = false; });
        h.runner->sendPreset(QStringLiteral("hello"));
        h.settle();
        EXPECT_TRUE(h.notifier->posted().isEmpty());
    }
    {
        RunnerHarness h;
        h.changeSettings([](AppSettings& s) { s.notifications = false; });
        h.engines.zoom->hold();
        h.runner->sendPreset(QStringLiteral("hello"));
        h.pumpMain();
        // Off at the press and on before the engine returns, so one notification is posted.
        h.changeSettings([](AppSettings& s) { s.notifications = true; });
        h.engines.zoom->release();
        h.settle();
        EXPECT_EQ(h.notifier->posted().size(), 1);
    }
}

TEST(ActionRunnerSend, QueuedSendsRunOneAfterTheOther)
{
    RunnerHarness h;
    h.engines.zoom->hold();
    h.runner->sendPreset(QStringLiteral("hello"));
    h.runner->sendPreset(QStringLiteral("break"));
    // The engine call runs on another thread, so the test polls in real time, every 5 ms for up to
    // 5 s, until the first call is waiting at the hold.
    ASSERT_TRUE(waitUntil(steadyClock(), 5, 0.005, [&] { return h.engines.zoom->waiting(); }));
    // The first engine call has not returned: the second has not started.
    EXPECT_TRUE(h.engines.zoom->sent().isEmpty());
    h.engines.zoom->release();
    h.settle();
    // Both sends end in the order pressed, and the last result is that of the second.
    ASSERT_EQ(h.engines.zoom->sent().size(), 2);
    EXPECT_EQ(h.engines.zoom->sent().at(1).text, QStringLiteral("Ten minute break"));
    EXPECT_EQ(h.runner->lastResult()->id, QStringLiteral("break"));
}

TEST(ActionRunnerSend, NotificationTitlesAndFlags)
{
    // loud stands for two flags at once: sound and time-sensitive delivery are expected to agree
    // in each case.
    struct Case {
        EngineResult result;
        std::optional<QString> label;
        bool warning;
        QString title;
        bool loud;
    };
    const EngineResult ok = EngineResult::success(QStringLiteral("Done it"));
    const EngineResult failed
        = EngineResult::failure(ResultCode::notConfirmed, QStringLiteral("Not confirmed"));
    // A missing label gives the general titles. A warning replaces the failure title with the
    // given text, even when there is a label, and turns the notification quiet while its category
    // stays "failure".
    const QList<Case> cases {
        { ok, QStringLiteral("Break"), false, QStringLiteral("✓ Break"), false },
        { ok, std::nullopt, false, QStringLiteral("✓ Done"), false },
        { failed, QStringLiteral("Break"), false, QStringLiteral("Break didn't go through"), true },
        { failed, std::nullopt, false, QStringLiteral("That didn't go through"), true },
        { failed, QStringLiteral("Break"), true, QStringLiteral("Press again to confirm"), false },
    };
    QSet<QString> identifiers;
    for (const Case& c : cases) {
        const auto n
            = finishNotification(c.result, c.label, c.warning, QStringLiteral("Press again to confirm"));
        EXPECT_EQ(n.title, c.title);
        EXPECT_EQ(n.body, c.result.message);
        EXPECT_EQ(n.category, c.result.ok ? QStringLiteral("ok") : QStringLiteral("failure"));
        EXPECT_EQ(n.sound, c.loud) << qPrintable(c.title);
        EXPECT_EQ(n.timeSensitive, c.loud) << qPrintable(c.title);
        identifiers << n.identifier;
    }
    // A repeated identifier would make the set smaller than the case list. They must differ, since
    // a desktop may replace an earlier notification that has the same one.
    EXPECT_EQ(identifiers.size(), cases.size());
}
