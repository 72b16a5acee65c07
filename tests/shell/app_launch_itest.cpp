// The windowed application's launch on fakes (install check, alerts, notifier, hotkey backend,
// window platform, tray host): each test is one launch, as ctest runs every test in a process of
// its own.
#include "../app/app_process.h"
#include "../platform/fake_notification_service.h"
#include "endpoint/appcast.h"
#include "endpoint/local_api.h"
#include "endpoint/updater.h"
#include "engine/event_log.h"
#include "engine/preset_store.h"
#include "fake_window_platform.h"
#include "meeting/selector_store.h"
#include "panels/hotkey_manager.h"
#include "platform/clock.h"
#include "platform/hotkeys_recording.h"
#include "platform/notifier_recording.h"
#include "platform/single_instance.h"
#include "platform/user_session.h"
#include "platform/user_session_recording.h"
#include "producer/producer_setup.h"
#include "producer/skill_catalog.h"
#include "producer/staging_center.h"
#include "recording_alert.h"
#include "runner/action_runner.h"
#include "shell/app_startup.h"
#include "shell/general_tab.h"
#include "shell/settings_window.h"
#include "shell/tray.h"
#include "shell/view_hooks.h"
#include "temp_home.h"
#include "ui/settings_nav.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QThreadPool>

namespace larkspan {
namespace {

using testing::currentHome;

using testing::RecordingAlert;

// Answers alerts without a window. It writes into the same journal as the other fakes, so a test
// can compare the order of steps across all of them as one list.
class JournalAlert : public AlertPresenter {
public:
    explicit JournalAlert(QStringList& journal)
        : journal_(journal)
    {
    }
    int runModal(const AlertRequest& request) override
    {
        journal_ << "alert:" + request.message;
        shown << request;
        return answer;
    }
    // The index of the chosen button. The unreadable-messages alert has three, so 2 is its "OK"
    // and opens nothing, while a test sets 0 for "Show the folder".
    int answer = 2;
    QList<AlertRequest> shown;

private:
    QStringList& journal_;
};

// Records the registrations like its base class and also marks in the journal when they began.
class JournalHotkeys : public platform::RecordingHotkeyBackend {
public:
    explicit JournalHotkeys(QStringList& journal)
        : journal_(journal)
    {
    }
    bool registerHotkey(std::uint32_t id, std::uint32_t keyCode, std::uint32_t mods) override
    {
        // Registration runs once per combination, but the journal gets one entry for them all, so
        // the expected order does not depend on how many hotkeys the settings hold.
        if (!journal_.contains("hotkeys"))
            journal_ << "hotkeys";
        return RecordingHotkeyBackend::registerHotkey(id, keyCode, mods);
    }

private:
    QStringList& journal_;
};

// Puts each change of activation mode in the journal before recording it, so a switch to "regular"
// can be placed against the alert or the hotkeys around it.
class JournalPolicy : public platform::RecordingActivationPolicy {
public:
    explicit JournalPolicy(QStringList& journal)
        : journal_(journal)
    {
    }
    void setMode(platform::ActivationMode mode) override
    {
        journal_ << (mode == platform::ActivationMode::regular ? "regular" : "accessory");
        RecordingActivationPolicy::setMode(mode);
    }

private:
    QStringList& journal_;
};

// Holds the fakes for one launch. A test first sets the members or settings it needs, then calls
// launch(), checks what happened synchronously, and turns the event loop to let the queued tasks
// run. TearDown() takes the start-up down before the shared runner that it uses.
class Launch : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::useDemoMeeting();
        // The windows and the start-up services share one policy object, so mode changes from
        // either side land in the same journal.
        windows.policy = policy;
        WindowPresenter::installShared(windows.services());
        platform::installUserSession(session);
        auto backend = std::make_unique<JournalHotkeys>(journal);
        // The manager takes ownership in the next line. This pointer is kept to read the attempts
        // and is valid only while the manager lives.
        hotkeyBackend = backend.get();
        hotkeys = std::make_unique<HotkeyManager>(std::move(backend));
    }

    void TearDown() override
    {
        // Comes first, because the tasks still queued use the shared runner that is reset below.
        // It is harmless after a test that has already called it, since resetting an empty pointer
        // does nothing.
        endStartup();
        // A settings window leaves its General tab's Zoom section maker behind, holding the runner
        // that goes next.
        GeneralTab::setZoomConnectionSection({});
        ActionRunner::resetForTests();
        Updater::resetForTests();
    }

    // What the start-up posted (its two tasks, the end of the selector download on the pool) runs
    // before it goes, against this test's runner and services: left queued, it would reach a
    // start-up that is gone, or write into the next test's log.
    void endStartup()
    {
        // The first round runs the queued tasks and waits for the pool work they start. The end of
        // that work posts back to this thread, which the second round delivers, and the last call
        // below delivers whatever that round's pool work posted.
        for (int round = 0; round < 2; ++round) {
            QCoreApplication::sendPostedEvents();
            QThreadPool::globalInstance()->waitForDone(30000);
        }
        QCoreApplication::sendPostedEvents();
        startup.reset();
    }

    // Written before the runner exists, so its store reads them.
    void writeSettings(const std::function<void(AppSettings&)>& change)
    {
        // Starts from what is already on disk, so the fields that the callback leaves alone keep
        // their stored values.
        PresetStore store;
        AppSettings settings = store.settings();
        change(settings);
        store.setSettings(settings);
        store.save();
    }

    // Each hook adds an entry to the journal in place of opening a view. The hooks capture the
    // fixture, so the start-up that holds them must be gone before the fixture is.
    AppStartupServices services()
    {
        AppStartupServices s;
        s.views = true;
        // Asked at launch time, as is the tray host below, so a test may set the member up to the
        // moment it launches.
        s.installProblem = [this] {
            journal << "install check";
            return problem;
        };
        s.alert = &alert;
        s.interface = std::make_shared<ViewHooks>(hotkeys.get());
        s.notifier = notifier;
        s.activationPolicy = policy;
        s.trayAvailable = [this] { return trayHost; };
        // No link scheme is registered by a test. Links come in through launch() or through
        // SingleInstance::forward() instead.
        s.registerScheme = false;
        s.showOnboarding = [this](ActionRunner&) { journal << "setup"; };
        s.showOnboardingIfNeeded = [this](ActionRunner&) { journal << "onboarding"; };
        s.preloadQuickPanel = [this](ActionRunner&) { journal << "preload"; };
        s.askProducer = [this](const QString& q, ActionRunner&) { journal << "ask:" + q; };
        s.showInfoBanner = [this](const QString& message) { journal << "banner:" + message; };
        // The tab is noted before the window opens, so the entry shows which tab was selected at
        // the request. The real window opens too, for the tests that ask the presenter about it.
        s.showSettings = [this](ActionRunner& r) {
            journal << "settings:" + SettingsNav::shared().tab();
            SettingsWindow::show(r);
        };
        s.showAbout = [this] { journal << "about"; };
        // Copied here, unlike the two hooks that read their member later: changing it after
        // launch() has no effect.
        s.meetingWatchSeconds = meetingWatchSeconds;
        return s;
    }

    // An empty result means that the application is running; a value is the exit status of a
    // launch that was refused. This is why the tests write ASSERT_FALSE(launch()) for a successful
    // start.
    std::optional<int> launch(const QString& openedUrl = {})
    {
        startup = std::make_unique<AppStartup>(services());
        const auto status = startup->launch(openedUrl);
        // Added by the fixture itself, for a refused launch too. Entries before it come from the
        // synchronous part, entries after it from queued work.
        journal << "launched";
        // Nothing has turned the event loop yet, so the settings are changed before the second
        // task reads them.
        if (!status)
            quietDownloads();
        return status;
    }

    // The second task reads the settings when it runs: its downloads go nowhere, at once.
    static void quietDownloads()
    {
        PresetStore& store = ActionRunner::shared().store();
        AppSettings settings = store.settings();
        settings.selectorPackURL = "http://127.0.0.1:1/selectors.json";
        // The feed can be emptied only now. If it is empty when the launch runs, the start-up puts
        // the default back. The change stays in the running store and is not saved.
        settings.appcastURL.clear();
        store.setSettings(settings);
    }

    // Several turns, because work handled in one turn may queue more for the next.
    static void pump(int turns = 5)
    {
        for (int i = 0; i < turns; ++i)
            QCoreApplication::processEvents();
    }

    static QStringList logLines()
    {
        QFile file(eventLog::path());
        // No log has been written yet. An empty list lets waitForLog() keep polling until there is
        // one.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        // The first column is dropped and the other tabs become spaces: a line of time, "tray",
        // "INFO", "0" and a message reads "tray INFO 0 message".
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
            lines << line.section('\t', 1).replace('\t', ' '); // without the time
        return lines;
    }

    // Turns the event loop until the test holds, for at most 5 s of real time.
    static bool pumpUntil(const std::function<bool()>& test)
    {
        return waitUntil(steadyClock(), 5, 0.01, [&] {
            // Events run before each check, so a condition that depends on queued work can become
            // true. Callers that ignore the result repeat the condition as an expectation, which
            // then reports the failure.
            QCoreApplication::processEvents();
            return test();
        });
    }

    static bool waitForLog(const QString& fragment)
    {
        return pumpUntil([&] {
            // The whole log is read again on each try, so a line that was written before the wait
            // began counts as well.
            for (const QString& line : logLines()) {
                if (line.contains(fragment))
                    return true;
            }
            return false;
        });
    }

    // Declared first because the alert, the policy and the hotkey backend keep references to it.
    // Members are destroyed in reverse order, so the journal goes last and the start-up, declared
    // at the end, goes first.
    QStringList journal;
    // Empty means that the install check passes. A text makes the launch stop and becomes the
    // explanation in the alert.
    std::optional<QString> problem;
    bool trayHost = true;
    double meetingWatchSeconds = 5;
    JournalAlert alert { journal };
    std::shared_ptr<platform::RecordingNotifier> notifier = std::make_shared<platform::RecordingNotifier>();
    std::shared_ptr<JournalPolicy> policy = std::make_shared<JournalPolicy>(journal);
    std::shared_ptr<platform::RecordingUserSession> session
        = std::make_shared<platform::RecordingUserSession>();
    testing::FakeWindowPlatform windows;
    JournalHotkeys* hotkeyBackend = nullptr;
    std::unique_ptr<HotkeyManager> hotkeys;
    std::unique_ptr<AppStartup> startup;
};

TEST_F(Launch, RunsItsStepsInOrderAndThenTheTwoTasks)
{
    // An unreadable file: the first task warns about it.
    {
        // The temporary store only supplies the path. The file is broken before launch(), as the
        // runner's store reads it when it is created.
        QFile file(PresetStore().filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
    }
    ASSERT_FALSE(launch());
    // Everything synchronous comes before either task.
    EXPECT_EQ(journal, QStringList({ "install check", "hotkeys", "launched" }));
    EXPECT_TRUE(startup->listening());
    ASSERT_TRUE(startup->endpoint());
    EXPECT_TRUE(startup->endpoint()->isListening());
    ASSERT_TRUE(startup->tray());

    pump();
    // "regular" comes right before the alert although the dock icon is off: the application
    // changes its mode in order to show an alert.
    EXPECT_EQ(journal,
        QStringList({ "install check", "hotkeys", "launched", "onboarding", "preload", "regular",
            "alert:Your saved messages couldn't be read" }));
    // The second task logs the compatibility data's refresh.
    EXPECT_TRUE(waitForLog("selector-pack INFO 0"));

    // An update the check finds reaches the menu through the runner.
    Appcast found;
    found.version = "9.9";
    // Calling an empty std::function would throw, so the test first makes sure that the launch has
    // installed the handler.
    ASSERT_TRUE(Updater::onUpdateFound);
    Updater::onUpdateFound(found);
    EXPECT_EQ(ActionRunner::shared().availableUpdate().value<Appcast>().version, "9.9");
}

TEST_F(Launch, TheDockIconComesOnlyWithItsSetting)
{
    writeSettings([](AppSettings& s) { s.showDockIcon = true; });
    ASSERT_FALSE(launch());
    // The mode is set between the install check and the hotkeys, in the synchronous part, so no
    // turn of the event loop is needed to see it.
    EXPECT_EQ(journal, QStringList({ "install check", "regular", "hotkeys", "launched" }));
}

TEST_F(Launch, AnInstallProblemShowsOnlyTheAlertAndStartsNothing)
{
    problem = QStringLiteral("Larkspan is still on its disk image.");
    EXPECT_EQ(launch(), 1);
    // Gives queued tasks a chance to run. The journal below has nothing after "launched", so a
    // refused launch queued neither of them.
    pump();
    EXPECT_EQ(journal,
        QStringList({ "install check", "regular", "alert:Move Larkspan to Applications first", "launched" }));
    ASSERT_EQ(alert.shown.size(), 1);
    EXPECT_EQ(alert.shown[0].informativeText, *problem);
    EXPECT_EQ(alert.shown[0].buttons, QStringList({ "Quit" }));
    EXPECT_FALSE(startup->listening());
    EXPECT_FALSE(QFileInfo::exists(SingleInstance::socketPath()));
    EXPECT_TRUE(hotkeyBackend->attempts.isEmpty());
    EXPECT_EQ(startup->endpoint(), nullptr);
    EXPECT_EQ(startup->tray(), nullptr);
    // A refused copy ignores links.
    EXPECT_FALSE(SingleInstance::forward("larkspan://send/welcome"));
}

TEST_F(Launch, AHandEditedClaudeCommandAnEmptyFeedAndAnExistingProducerFolderAreRepaired)
{
    SkillConfig skill;
    skill.id = "qa";
    skill.enabled = true;
    skill.title = "Questions";
    skill.triggers = { "what did they ask" };
    writeSettings([&](AppSettings& s) {
        s.agentKind = "claude";
        // Differs from the template for this agent kind, which is what makes the start-up replace
        // it.
        s.agentCommand = "my-own-claude --flag";
        s.appcastURL.clear();
        s.producerSkills = { skill };
    });
    // The folder exists but is empty. With a skill configured, the launch writes CLAUDE.md into
    // it.
    QDir().mkpath(producerSetup::folderPath());
    ASSERT_FALSE(launch());

    // A fresh store reads the file, which shows that the repairs were saved. The running store
    // would not do for the feed, since quietDownloads() has cleared it there.
    const AppSettings stored = PresetStore().settings(); // as saved on disk
    EXPECT_EQ(stored.agentCommand, producerSetup::commandTemplate("claude"));
    EXPECT_EQ(stored.appcastURL, AppSettings().appcastURL);
    EXPECT_TRUE(QFileInfo::exists(producerSetup::folderPath() + "/CLAUDE.md"));
}

TEST_F(Launch, WhatNeedsNoRepairIsLeftAsItIs)
{
    const struct {
        QString kind;
        // The two commands that must survive: an empty one for "claude", which is not filled with
        // the template, and a custom one for "codex", which the repair of the claude command does
        // not touch.
        QString command;
    } cases[] = { { "claude", "" }, { "codex", "my-own-agent" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        SkillConfig skill;
        skill.id = "qa";
        skill.enabled = true;
        skill.title = "Questions";
        skill.triggers = { "x" };
        writeSettings([&](AppSettings& s) {
            s.agentKind = c.kind;
            s.agentCommand = c.command;
            s.appcastURL = "https://example.test/feed.json";
            s.producerSkills = { skill };
        });
        ASSERT_FALSE(launch());
        const AppSettings stored = PresetStore().settings();
        EXPECT_EQ(stored.agentCommand, c.command);
        EXPECT_EQ(stored.appcastURL, "https://example.test/feed.json");
        // Skills but no folder: nothing is written.
        EXPECT_FALSE(QFileInfo::exists(producerSetup::folderPath()));
        // Each round launches anew in the same process. Without this the second round would meet
        // the first round's runner, whose store was read before the new settings were written.
        endStartup();
        ActionRunner::resetForTests();
    }
}

TEST_F(Launch, TheUnreadableMessagesAlertOpensTheFolder)
{
    {
        QFile file(PresetStore().filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
    }
    // The index of "Show the folder" among the three buttons checked below.
    alert.answer = 0;
    ASSERT_FALSE(launch());
    pump();
    ASSERT_EQ(alert.shown.size(), 1);
    EXPECT_TRUE(alert.shown[0].warning);
    EXPECT_EQ(alert.shown[0].buttons, QStringList({ "Show the folder", "Contact support…", "OK" }));
    EXPECT_EQ(alert.shown[0].informativeText, *ActionRunner::shared().store().loadWarning());
    EXPECT_EQ(
        session->workspace().opened(), QList<QUrl>({ QUrl::fromLocalFile(SelectorStore::supportDir()) }));
}

TEST_F(Launch, AProducerReplyWithSurfacingOffShowsTheBannerWithTheQuickPanelKeys)
{
    writeSettings([](AppSettings& s) {
        s.surfaceOnArrival = false;
        s.panelHotkeyKey = "j";
        s.panelHotkeyMods = { ShortcutModifier::control, ShortcutModifier::shift };
    });
    ASSERT_FALSE(launch());
    // Calls the handler that the launch installed, in place of a real reply. The banner follows on
    // a later turn of the event loop.
    StagingCenter::shared().onNeedsAttention(false);
    pump();
    // The combination is built from the settings: the control modifier is written as Super and the
    // key in upper case, so control, shift and "j" become Super+Shift+J.
    EXPECT_TRUE(journal.contains("banner:Your producer replied — Super+Shift+J to review"))
        << journal.join('\n').toStdString();
}

TEST_F(Launch, AReopenShowsTheSettingsOnTheTabSelectedLast)
{
    ASSERT_FALSE(launch());
    SettingsNav::shared().setTab("vault");
    // A plain word and not a link. It travels the same way as one, from a second start to the
    // instance that is listening.
    ASSERT_TRUE(SingleInstance::forward("reopen"));
    pumpUntil([] { return WindowPresenter::shared().isOpen(SettingsWindow::id); });
    EXPECT_TRUE(WindowPresenter::shared().isOpen(SettingsWindow::id));
    EXPECT_TRUE(journal.contains("settings:vault"));
}

TEST_F(Launch, OnlyAFailureNotificationsClickOpensTheHelpTab)
{
    ASSERT_FALSE(launch());
    pump();
    // Any tab but "help" would do: it makes a wrong switch visible after the two clicks that must
    // be ignored.
    SettingsNav::shared().setTab("messages");
    notifier->click("ok");
    // Differs from the accepted identifier only in its capital letter, so the comparison has to be
    // exact.
    notifier->click("Failure");
    pump();
    EXPECT_FALSE(WindowPresenter::shared().isOpen(SettingsWindow::id));
    EXPECT_EQ(SettingsNav::shared().tab(), "messages");

    // The click itself only queues the opening, so the window is still closed until the event loop
    // turns.
    notifier->click("failure");
    EXPECT_FALSE(WindowPresenter::shared().isOpen(SettingsWindow::id)) << "opened before a main-queue turn";
    pump();
    EXPECT_TRUE(WindowPresenter::shared().isOpen(SettingsWindow::id));
    EXPECT_EQ(SettingsNav::shared().tab(), "help");
}

// The whole road on a private bus: the desktop's notification service reports a click.
TEST_F(Launch, AClickOnAFailureNotificationOpensTheHelpTab)
{
    testing::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    testing::FakeNotificationService service(bus.address());
    // The notifier finds its bus by this connection name, so the connection has to exist before
    // the notifier is made.
    ASSERT_TRUE(QDBusConnection::connectToBus(bus.address(), "larkspan-app").isConnected());
    {
        auto desktopNotifier = std::make_shared<platform::DBusNotifier>("larkspan-app");
        // Built by hand instead of through launch(), which would use the recording notifier. For
        // that reason quietDownloads() also has to be called here.
        startup = std::make_unique<AppStartup>([&] {
            AppStartupServices s = services();
            s.notifier = desktopNotifier;
            return s;
        }());
        ASSERT_FALSE(startup->launch());
        quietDownloads();
        desktopNotifier->post({ "a", "✓ Hello", "Sent to Zoom chat", "ok", false, false });
        desktopNotifier->post({ "b", "Hello didn't go through", "No meeting", "failure", true, true });
        // The service numbers the notifications it gets from 1.
        const auto idOf = [&](const QString& title) {
            const QList<QVariantList> got = service.received();
            for (qsizetype i = 0; i < got.size(); ++i) {
                // Argument 3 of a desktop Notify call is the summary, that is, the title. The
                // position in the list plus one gives the id, which leaves 0 to mean that the
                // notification has not arrived.
                if (got[i].value(3).toString() == title)
                    return uint(i + 1);
            }
            return 0u;
        };
        pumpUntil([&] {
            // Arrival at the service is not enough. The notifier learns an id from the service's
            // answer, and until it tracks both it could not tell whose click it is given.
            return idOf("✓ Hello") && idOf("Hello didn't go through")
                && desktopNotifier->tracked() == service.count();
        });
        const uint success = idOf("✓ Hello");
        const uint failure = idOf("Hello didn't go through");
        ASSERT_TRUE(success && failure);
        ASSERT_EQ(desktopNotifier->tracked(), service.count());

        SettingsNav::shared().setTab("messages");
        service.click(success);
        service.click(1000); // an id that is not ours
        // There is no condition to wait for when nothing should happen, so the clicks get a
        // generous number of turns to cross the bus.
        pump(20);
        EXPECT_FALSE(WindowPresenter::shared().isOpen(SettingsWindow::id));
        EXPECT_EQ(SettingsNav::shared().tab(), "messages");

        service.click(failure);
        pumpUntil([] { return WindowPresenter::shared().isOpen(SettingsWindow::id); });
        EXPECT_TRUE(WindowPresenter::shared().isOpen(SettingsWindow::id));
        EXPECT_EQ(SettingsNav::shared().tab(), "help");
        // The start-up holds the notifier, so it ends inside this block. The notifier is then
        // released before the bus connection it uses is closed.
        endStartup();
        ActionRunner::resetForTests();
    }
    QDBusConnection::disconnectFromBus("larkspan-app");
}

TEST_F(Launch, TheLinkItStartedWithIsHandledAfterTheSequence)
{
    ASSERT_FALSE(launch("larkspan://setup"));
    // The launch only queues the link it was given. Its target is reached once the event loop
    // turns, after the synchronous steps.
    EXPECT_FALSE(journal.contains("setup"));
    pump();
    EXPECT_TRUE(journal.contains("setup"));
    EXPECT_GT(journal.indexOf("setup"), journal.indexOf("launched"));
}

TEST_F(Launch, LinksFromLaterStartsReachTheirTargets)
{
    ASSERT_FALSE(launch());
    ASSERT_TRUE(SingleInstance::forward("larkspan://do/mute"));
    // The question is percent-decoded and then trimmed: "%20What%20next%3F%20" becomes " What
    // next? " and reaches the producer as "What next?".
    ASSERT_TRUE(SingleInstance::forward("larkspan://ask?q=%20What%20next%3F%20"));
    ASSERT_TRUE(SingleInstance::forward("larkspan://nope"));
    EXPECT_TRUE(waitForLog("do:mute FAIL 1 unknown action"));
    EXPECT_TRUE(waitForLog("url FAIL 1 unknown verb nope"));
    pump();
    EXPECT_TRUE(journal.contains("ask:What next?"));
}

TEST_F(Launch, OpeningAnyMenuAsksForAFreshPlatformStatus)
{
    ASSERT_FALSE(launch());
    // The start-up may have a status probe of its own under way. It has to finish first, or the
    // flag checked below would already be set without any menu.
    ActionRunner::shared().waitForEngineQueue();
    pump();
    ASSERT_FALSE(ActionRunner::shared().refreshInFlight());
    // Not the tray's menu but an unrelated one, which shows that the refresh follows the opening
    // of any menu. It is asked for during show(), so no event turn comes before the check.
    QMenu menu;
    menu.addAction("x");
    menu.show();
    EXPECT_TRUE(ActionRunner::shared().refreshInFlight());
    menu.hide();
}

// Nobody opens the menu, the panel or the Home tab: the producer's preflight still runs as the
// meeting goes live.
TEST_F(Launch, AReadyProducersPreflightRunsWhenTheMeetingIsLiveWithNoWindowOpen)
{
    writeSettings([](AppSettings& s) {
        s.agentAccess = true;
        s.agentKind = "custom";
        // Fails with a status of its own, so the log line with code 3 proves that this very
        // command was run.
        s.agentCommand = "exit 3";
        s.agentConnState = "connected";
        s.producerSkills = skillCatalog::defaultConfigs();
        s.producerRehearsed = true;
    });
    // Set before launch(), which copies it. The short interval lets the watch notice the demo
    // meeting well within the five seconds that waitForLog() allows.
    meetingWatchSeconds = 0.05;
    ASSERT_FALSE(launch());
    EXPECT_TRUE(waitForLog("preflight FAIL 3 agent command exited with code 3 and printed no readable line"))
        << logLines().join('\n').toStdString();
}

TEST_F(Launch, WithoutATrayHostItSaysHowElseToReachIt)
{
    trayHost = false;
    ASSERT_FALSE(launch());
    EXPECT_TRUE(
        waitForLog("tray INFO 0 no system tray — use the hotkeys, larkspan: links or the command line"));
    // The tray object exists even with no host to show it, and so does its menu, which the quit
    // test below relies on.
    ASSERT_TRUE(startup->tray());
}

} // namespace
} // namespace larkspan

namespace larkspan {
namespace {

// "Quit Larkspan" in a real process: the menu's item starts the quit handshake, the engine queue
// drains, and the application ends with status 0.
TEST(TrayQuit, QuitLarkspanEndsTheApplicationThroughTheDrain)
{
    QProcessEnvironment environment = testing::onDemoMeeting(testing::currentHome().environment());
    environment.insert("LARKSPAN_TEST_INHERIT_HOME", "1");
    // Qt's offscreen platform lets the child run its windows without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs this same test binary again, limited to the test below. A process of its own is needed
    // because the subject is how the application ends.
    app.start(QCoreApplication::applicationFilePath(), { "--gtest_filter=TrayQuitChildProcess.*" });
    // A child whose quit never completes fails here after 20 s. Otherwise the exit code tells the
    // outcome: 2 for a refused launch, 3 for a loop that ended in another way, 0 for a quit that
    // was answered.
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

// Plays the application for the test above. It leaves through _Exit(), so its result is the exit
// code and not a report from the test framework.
TEST(TrayQuitChildProcess, ChoosesQuitLarkspanOnceLaunched)
{
    RecordingAlert alert;
    AppStartupServices services = AppStartupServices::withViews(&alert);
    services.registerScheme = false;
    services.trayAvailable = [] { return false; };
    AppStartup startup(services);
    if (startup.launch())
        std::_Exit(2);
    // Runs once exec() below is turning the event loop, which the quit handshake needs in order to
    // drain and end the application. The reference stays valid because exec() returns within this
    // scope.
    dispatch::main().after(0.2, [&startup] {
        for (QAction* action : startup.tray()->menu().actions()) {
            // What follows a tab is the shortcut column.
            if (action->text().section(u'\t', 0, 0) == u"Quit Larkspan")
                action->trigger();
        }
    });
    const int status = QCoreApplication::exec();
    // _Exit() neither flushes the C streams nor runs destructors, so buffered output would be lost
    // without this.
    std::fflush(nullptr);
    // Status 0 alone is not enough: the runner must also have answered the quit, which rules out a
    // loop that ended without the drain.
    std::_Exit(status == 0 && ActionRunner::shared().terminateReplied() ? 0 : 3);
}

} // namespace
} // namespace larkspan
