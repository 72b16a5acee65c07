/*
 * Drives one runner per harness against fakes for the meeting engines, the producer, the
 * interface, the stored defaults and the clock, and reads back what those fakes recorded. A call
 * on the runner may leave work queued, so the tests let it finish with settle() or pumpMain()
 * before they look at the result. Timed behaviour is stepped with the fake clock, which puts the
 * expectations just before and just after a limit. Failing saves come from a switch in the file
 * layer that does not belong to the harness, so a test that turns it on turns it off again.
 */
#include "runner_fixture.h"

#include "platform/files.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace larkspan;
using namespace larkspan::testing;

TEST(ActionRunnerState, StartsWithTheDocumentedValues)
{
    RunnerHarness h;
    EXPECT_EQ(h.runner->platformStatus(), QStringLiteral("Checking for meetings…"));
    EXPECT_FALSE(h.runner->meetingLive());
    EXPECT_TRUE(h.runner->axTrusted());
    EXPECT_TRUE(h.runner->lastStatus().isEmpty());
    EXPECT_FALSE(h.runner->lastResult());
    EXPECT_FALSE(h.runner->justSucceeded());
    EXPECT_EQ(h.runner->panelComboText(), QStringLiteral("Ctrl+Alt+S"));
    EXPECT_EQ(h.runner->barComboText(), QStringLiteral("Ctrl+Alt+K"));
    // Views observe the same fields through the object's properties.
    EXPECT_EQ(h.runner->property("platformStatus").toString(), QStringLiteral("Checking for meetings…"));
    EXPECT_EQ(h.runner->property("axTrusted").toBool(), true);
    // A successful send moves both fields off their starting values, which shows that the
    // properties follow the runner and do not merely repeat its initial state.
    h.runner->sendPreset(QStringLiteral("hello"));
    h.settle();
    EXPECT_TRUE(h.runner->property("justSucceeded").toBool());
    EXPECT_EQ(h.runner->property("lastStatus").toString(), QStringLiteral("Message sent"));
}

TEST(ActionRunnerState, StatusProbePublishesOnlyChangesAndDropsRepeatsInFlight)
{
    RunnerHarness h;
    h.engines.zoom->setAvailable(false);
    h.engines.meet->setAvailable(true);
    h.runner->refreshPlatformStatus();
    h.runner->refreshPlatformStatus(); // dropped: one is in flight
    h.settle();
    // Two refreshes but one question to the engine: the second call returned without queueing a
    // probe of its own.
    EXPECT_EQ(h.engines.meet->availabilityAsks(), 1);
    EXPECT_EQ(h.runner->platformStatus(), QStringLiteral("Google Meet meeting detected"));
    EXPECT_TRUE(h.runner->meetingLive());
    EXPECT_FALSE(h.runner->refreshInFlight());
    // Going from no meeting to a live one starts one preflight. The count is checked again below
    // to show that it follows this change and not each probe.
    EXPECT_EQ(h.producer->preflights, 1);

    int statusChanges = 0;
    // Connected after the first probe has settled, so the counter sees only what the later probe
    // publishes.
    QObject::connect(h.runner.get(), &ActionRunner::platformStatusChanged, [&] { ++statusChanges; });
    h.runner->refreshPlatformStatus(); // still live: nothing changes, no second preflight
    h.settle();
    EXPECT_EQ(statusChanges, 0);
    EXPECT_EQ(h.producer->preflights, 1);

    h.engines.meet->setAvailable(false);
    // Both engines now report no meeting and access is gone as well. The status line names the
    // access problem, so that takes precedence over the plain absence of a meeting.
    h.engines.trusted->store(false);
    h.runner->refreshPlatformStatus();
    h.settle();
    EXPECT_EQ(h.runner->platformStatus(),
        QStringLiteral("Larkspan needs accessibility access — fix it from Larkspan's Home tab (tray icon "
                       "→ Settings)"));
    EXPECT_FALSE(h.runner->meetingLive());
    EXPECT_FALSE(h.runner->axTrusted());

    // Live again after it ended: the producer hears of it again.
    h.engines.trusted->store(true);
    h.engines.zoom->setAvailable(true);
    h.runner->refreshPlatformStatus();
    h.settle();
    EXPECT_EQ(h.runner->platformStatus(), QStringLiteral("Zoom meeting detected"));
    EXPECT_TRUE(h.runner->axTrusted());
    // One preflight for each time the meeting became live: Meet at first, then Zoom after the gap.
    // The repeated probe in between added none.
    EXPECT_EQ(h.producer->preflights, 2);
}

TEST(ActionRunnerState, PanelWelcomeFlagMovesFromTheOlderKeyOnce)
{
    // An invalid QVariant stands for a key that is absent, both in what is stored beforehand and
    // in what is expected afterwards.
    struct Case {
        QVariant current;
        QVariant older;
        bool expected;
        QVariant currentAfter;
        bool olderKept;
    };
    // In row order: with neither key the flag is off and nothing is written; an older key alone is
    // moved and removed; when both exist the current one wins and the older one stays untouched; a
    // current key alone is kept.
    const QList<Case> cases {
        { {}, {}, false, {}, false },
        { {}, true, true, true, false },
        { false, true, false, false, true },
        { true, {}, true, true, false },
    };
    for (const Case& c : cases) {
        RunnerHarness h;
        // The harness has already built a runner on these defaults. They are emptied and filled
        // first, and makeRunner() then builds another that meets exactly the keys of this case.
        h.defaults.values.clear();
        if (c.current.isValid())
            h.defaults.setValue(ActionRunner::welcomeKey, c.current);
        if (c.older.isValid())
            h.defaults.setValue(ActionRunner::olderWelcomeKey, c.older);
        h.makeRunner();
        EXPECT_EQ(h.runner->showPanelWelcome(), c.expected);
        EXPECT_EQ(h.defaults.value(ActionRunner::welcomeKey), c.currentAfter);
        EXPECT_EQ(h.defaults.values.contains(ActionRunner::olderWelcomeKey), c.olderKept);
    }

    RunnerHarness h;
    h.runner->setShowPanelWelcome(true);
    h.runner->dismissPanelWelcome();
    EXPECT_FALSE(h.runner->showPanelWelcome());
    // Dismissing stores an explicit false and does not remove the key, so an older key could not
    // switch the welcome on again.
    EXPECT_EQ(h.defaults.value(ActionRunner::welcomeKey), QVariant(false));
}

TEST(ActionRunnerState, VaultCommitsSaveEachTimeAndWriteTheLibraryOnceAfterTheLast)
{
    RunnerHarness h;
    const QList<QList<Asset>> lists {
        { Asset { QStringLiteral("1"), QStringLiteral("One"), QStringLiteral("a"), {}, {} } },
        { Asset { QStringLiteral("2"), QStringLiteral("Two"), QStringLiteral("b"), {}, {} } },
        { Asset { QStringLiteral("3"), QStringLiteral("Three"), QStringLiteral("c"), {}, {} } },
    };
    for (const auto& list : lists) {
        h.runner->commitVault(list);
        // Read straight after the commit, with no clock step or settling: the settings file is
        // written inside commitVault(), unlike the library.
        const auto saved = files::read(h.store->filePath());
        ASSERT_TRUE(saved);
        const auto assets = QJsonDocument::fromJson(*saved)
                                .object()
                                .value(QStringLiteral("settings"))
                                .toObject()
                                .value(QStringLiteral("producerAssets"));
        EXPECT_TRUE(assets.isArray());
        EXPECT_EQ(h.store->settings().producerAssets, list);
        h.clock.advance(0.2);
    }
    // The commits came at 0, 0.2 and 0.4 s and the clock now shows 0.6 s. Each commit restarts the
    // wait, so 0.59 s after the last one there is still no write, and at 0.61 s there is a single
    // write holding the last list.
    EXPECT_TRUE(h.producer->libraryWrites.isEmpty());
    h.clock.advance(0.39);
    EXPECT_TRUE(h.producer->libraryWrites.isEmpty());
    h.clock.advance(0.02);
    EXPECT_EQ(h.producer->libraryWrites, QList<QList<Asset>> { lists.last() });

    // A library that cannot be written is told like any save that fails.
    h.producer->libraryProblem = QStringLiteral("The file “library.md” couldn't be saved");
    h.runner->commitVault(lists.first());
    // The library is written only after the wait, so its failure shows up here and not in the
    // return of commitVault().
    h.clock.advance(0.61);
    EXPECT_EQ(h.ui->calls.last(), QStringLiteral("red:The file “library.md” couldn't be saved"));
    EXPECT_EQ(
        h.logLines().last(), QStringLiteral("producer\tFAIL\t0\tThe file “library.md” couldn't be saved"));
}

TEST(ActionRunnerState, HotkeysKeepActionsAndNonBlankPresetsAndFireThem)
{
    RunnerHarness h;
    h.changeSettings([](AppSettings& s) {
        s.globalHotkeyEnabled = false;
        s.quickItems = {
            QuickItem::make(QStringLiteral("preset:hello"), false, {}, QStringLiteral("h"),
                { ShortcutModifier::control }),
            QuickItem::make(
                QStringLiteral("preset:blank"), true, {}, QStringLiteral("b"), { ShortcutModifier::control }),
            QuickItem::make(QStringLiteral("action:polls"), false, {}, QStringLiteral("p"),
                { ShortcutModifier::control }),
        };
    });
    // Set before the rebuild, because the conflicts are taken from what the interface refuses
    // during that rebuild.
    h.ui->refusedHotkeys = { QStringLiteral("Super+P") };
    h.runner->rebuildHotkeys();

    ASSERT_EQ(h.ui->hotkeyRequests.size(), 1);
    // A reference into the recorded list. It is used only before the second rebuild below, which
    // may grow the list and move its elements.
    const HotkeyRequest& r = h.ui->hotkeyRequests.first();
    EXPECT_FALSE(r.panelToggleEnabled);
    EXPECT_EQ(r.panelKey, QStringLiteral("s"));
    EXPECT_TRUE(r.commandBar);
    // Membership is checked instead of the whole list, so other items in the request do not
    // disturb the test. The blank preset is left out although it has a key.
    QStringList ids;
    for (const QuickItem& item : r.items)
        ids << item.id;
    EXPECT_TRUE(ids.contains(QStringLiteral("preset:hello")));
    EXPECT_TRUE(ids.contains(QStringLiteral("action:polls")));
    EXPECT_FALSE(ids.contains(QStringLiteral("preset:blank")));
    EXPECT_EQ(h.runner->hotkeyConflicts(), QStringList { QStringLiteral("Super+P") });

    // Three items are fired, with one send and one performed action as the outcome: the first item
    // sends its preset, polls reaches the engine as an action, and the unknown id does neither.
    r.fire(r.items.first());
    r.fire(QuickItem::action(QStringLiteral("polls")));
    r.fire(QuickItem::action(QStringLiteral("not-an-action")));
    r.panelToggle();
    r.commandBar();
    h.settle();
    EXPECT_EQ(h.engines.zoom->sent().size(), 1);
    EXPECT_EQ(h.engines.zoom->performed(), QList<HostAction> { HostAction::polls });
    EXPECT_TRUE(h.ui->calls.contains(QStringLiteral("toggleQuickPanel")));
    EXPECT_TRUE(h.ui->calls.contains(QStringLiteral("toggleCommandBar")));

    h.ui->refusedHotkeys.clear();
    // Each rebuild replaces the list of conflicts, so a combination that is no longer refused
    // disappears from it.
    h.runner->rebuildHotkeys();
    EXPECT_TRUE(h.runner->hotkeyConflicts().isEmpty());
}

TEST(ActionRunnerState, QuitIsAnsweredOnceWhenTheQueueDrains)
{
    RunnerHarness h;
    h.runner->drainThenReply();
    h.settle();
    EXPECT_EQ(h.ui->terminateReplies, QList<bool> { true });
    // Steps past the five-second limit after the drain has already answered. The timeout must not
    // add a second reply.
    h.clock.advance(5);
    h.pumpMain();
    EXPECT_EQ(h.ui->terminateReplies, QList<bool> { true });
    EXPECT_TRUE(h.runner->terminateReplied());
}

TEST(ActionRunnerState, QuitIsAnsweredAfterFiveSecondsWhileASendBlocks)
{
    RunnerHarness h;
    // The held engine keeps the send, and with it the queue, from finishing, so only the time
    // limit can answer the quit.
    h.engines.zoom->hold();
    h.runner->sendPreset(QStringLiteral("hello"));
    h.runner->drainThenReply();
    h.pumpMain();
    h.clock.advance(4.9);
    h.pumpMain();
    EXPECT_TRUE(h.ui->terminateReplies.isEmpty());
    // 4.9 s gave no reply, and the remaining 0.1 s reaches the limit exactly: the answer comes at
    // five seconds, not after them.
    h.clock.advance(0.1);
    h.pumpMain();
    EXPECT_EQ(h.ui->terminateReplies, QList<bool> { true });
    // The queue can drain now, which is the other way to a reply. The count stays at one because
    // the timeout has already answered.
    h.engines.zoom->release();
    h.settle();
    EXPECT_EQ(h.ui->terminateReplies.size(), 1);
}

// The failure banner tells of a failed save once per spell, in the words the host reads, and
// again only once saving worked in between.
TEST(ActionRunnerState, AFailedSaveShowsTheBannerOncePerSpell)
{
    RunnerHarness h;
    const QString banner
        = QString::fromUtf8("red:Couldn't save your messages and vault: No space left on device. "
                            "Your changes are kept while Larkspan runs — free some space.");
    files::failWholeWrites(QStringLiteral("No space left on device"));
    h.store->save();
    // The second failure in a row, after the store's own save. Both paths share one spell, so the
    // banner is still shown once.
    h.runner->commitVault({ Asset { "A1", "Slides", "https://example.org", {}, {} } });
    EXPECT_EQ(h.ui->calls, QStringList { banner });

    files::failWholeWrites(std::nullopt);
    // An empty result means that the save worked. This success ends the spell and lets the next
    // failure show the banner again.
    EXPECT_FALSE(h.runner->commitVault({}));
    files::failWholeWrites(QStringLiteral("No space left on device"));
    EXPECT_EQ(h.runner->commitVault({ Asset { "A2", "Notes", "Bring pens", {}, {} } }),
        QStringLiteral("No space left on device"));
    files::failWholeWrites(std::nullopt);
    EXPECT_EQ(h.ui->calls, (QStringList { banner, banner }));
}
