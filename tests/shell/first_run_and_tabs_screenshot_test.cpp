/*
 * Drives the first-run, Home and Help views through their states with faked services and saves one
 * image of each state, in light and then dark; a shot fails only when no file was saved, so what
 * the images look like is left to a person. The first-run fakes read fields of the fixture at the
 * moment they are called, so a test changes a field, moves the manual clock or performs a command,
 * and then shoots. The fixture and its store live through both appearance passes, so each pass has
 * to put back what the one before it changed.
 */
#include "engine/preset_store.h"
#include "manual_scheduler.h"
#include "platform/desktop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/user_session_recording.h"
#include "runner_fixture.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "shell/help_tab.h"
#include "shell/home_tab.h"
#include "shell/onboarding.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPromise>

namespace larkspan {
namespace {

using Status = StreamDeckInstaller::Status;

// Every page state of the first-run window, Home with cards and with the checklist, and Help
// after a run, light and dark, to look at.
class ViewScreenshots : public ::testing::Test {
protected:
    // The harness is a member and so is already built when this runs; the simulated desktop and
    // the recording session go in afterwards, but before a test creates its first view.
    void SetUp() override
    {
        platform::installDesktop(desktop);
        platform::installUserSession(std::make_shared<platform::RecordingUserSession>());
    }
    // Both installed objects outlive a single test unless they are taken out here. The fixture's
    // own pointer keeps the simulated desktop alive until the members are destroyed, after this
    // returns.
    void TearDown() override
    {
        platform::installDesktop(nullptr);
        platform::installUserSession(nullptr);
    }

    // The lambdas capture the fixture, not copies of its values, so a view built earlier still
    // sees a later change to a field. Background work runs inline, so meeting detection is
    // finished when the call returns and no shot depends on thread timing. Trust is not faked
    // here; the tests switch it on the simulated desktop instead.
    OnboardingServices onboardingFakes()
    {
        OnboardingServices s;
        s.after = testing::manualScheduler(h.clock);
        s.panelVisible = [this] { return panelVisible; };
        s.detect = [this](PlatformPreference) { return meetingUp; };
        s.background = [](std::function<void()> work) { work(); };
        s.sdStatus = [this] { return sdStatus; };
        // Installing also changes the status that sdStatus reports, so a later query agrees with
        // the success message. The next pass must therefore set the field back to outdated.
        s.sdInstall = [this] {
            sdStatus = Status::installed;
            return std::pair<bool, QString>(true, QStringLiteral("Installed. Stream Deck restarted."));
        };
        s.openAccessibilitySettings = [this] { return settingsExist; };
        s.offers = [this] { return offers; };
        return s;
    }

    // Queued work goes first, then Qt's events, and animations are settled last, so the image
    // shows the end state and not a frame halfway. The appearance is appended to the name with a
    // hyphen, which keeps the dark image from replacing the light one.
    void shoot(QWidget* w, const QString& name, bool dark)
    {
        h.pumpMain();
        QApplication::processEvents();
        if (auto* onboarding = qobject_cast<OnboardingView*>(w))
            onboarding->settleAnimations();
        EXPECT_FALSE(
            testing::saveScreenshot(w, name + QLatin1Char('-') + testing::Appearance::name(dark)).isEmpty());
    }

    // Declared before the harness, so it is destroyed after it.
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>();
    testing::RunnerHarness h;
    bool panelVisible = false;
    bool meetingUp = false;
    bool settingsExist = true;
    Status sdStatus = Status::outdated;
    DesktopOffers offers; // a tray and global hotkeys, unless a test takes them away
};

TEST_F(ViewScreenshots, EveryFirstRunPage)
{
    for (bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        // The light pass ends with trust granted, a meeting up, the panel seen and no Stream Deck;
        // without these resets the dark pass would not open on the same pages.
        desktop->world().setTrusted(false);
        meetingUp = false;
        panelVisible = false;
        sdStatus = Status::outdated;
        h.engines.zoom->setSendResult(EngineResult::success(QStringLiteral("Dry run: found the chat")));
        OnboardingView view(*h.runner, onboardingFakes());
        view.resize(Onboarding::size);
        view.show();
        auto& m = view.model();
        shoot(&view, QStringLiteral("first-run-0-welcome"), dark);
        m.advance();
        shoot(&view, QStringLiteral("first-run-1-permission"), dark);
        m.perform(OnboardingCommand::openSystemSettings);
        // Coming back to the application with trust still off, after the settings were opened, is
        // what brings up the hint; both calls are needed, in this order.
        m.applicationActivated();
        shoot(&view, QStringLiteral("first-run-1-permission-stale-hint"), dark);
        // Makes the fake report that no settings could be opened, for this one shot; it is put
        // back right after.
        settingsExist = false;
        m.perform(OnboardingCommand::openSystemSettings);
        shoot(&view, QStringLiteral("first-run-1-permission-no-settings"), dark);
        settingsExist = true;
        desktop->world().setTrusted(true);
        // Trust is noticed by a timed check, so the manual clock has to move before the page can
        // change; no real time passes.
        h.clock.advance(0.5);
        shoot(&view, QStringLiteral("first-run-1-permission-granted"), dark);
        m.advance();
        shoot(&view, QStringLiteral("first-run-2-test-waiting"), dark);
        meetingUp = true;
        h.clock.advance(2);
        shoot(&view, QStringLiteral("first-run-2-test-meeting-found"), dark);
        // The result is set before the run starts, and settling afterwards lets the run finish, so
        // the shot shows its outcome and not a test in progress. The passing run below works the
        // same way.
        h.engines.zoom->setSendResult(EngineResult::failure(ResultCode::wrongRecipient,
            QStringLiteral("The chat is addressed to one person — choose Everyone in Zoom's chat")));
        m.perform(OnboardingCommand::runTest);
        h.settle();
        shoot(&view, QStringLiteral("first-run-2-test-failed"), dark);
        h.engines.zoom->setSendResult(EngineResult::success(QStringLiteral("Dry run: found the chat")));
        m.perform(OnboardingCommand::runTest);
        h.settle();
        shoot(&view, QStringLiteral("first-run-2-test-worked"), dark);
        m.advance();
        shoot(&view, QStringLiteral("first-run-3-shortcut"), dark);
        panelVisible = true;
        h.clock.advance(0.5);
        shoot(&view, QStringLiteral("first-run-3-shortcut-seen"), dark);
        m.advance();
        shoot(&view, QStringLiteral("first-run-4-ready-plugin"), dark);
        m.perform(OnboardingCommand::installPlugin);
        h.pumpMain();
        shoot(&view, QStringLiteral("first-run-4-ready-installed"), dark);

        // Set before the second view is built, so that view never sees the installed plug-in left
        // by the first.
        sdStatus = Status::streamDeckMissing;
        OnboardingView plain(*h.runner, onboardingFakes());
        plain.resize(Onboarding::size);
        plain.show();
        for (int i = 0; i < 4; ++i)
            plain.model().advance();
        shoot(&plain, QStringLiteral("first-run-4-ready-no-stream-deck"), dark);

        // A desktop without a tray and without global hotkeys.
        offers = { false, false };
        OnboardingView bare(*h.runner, onboardingFakes());
        bare.resize(Onboarding::size);
        bare.show();
        for (int i = 0; i < 3; ++i)
            bare.model().advance();
        shoot(&bare, QStringLiteral("first-run-3-shortcut-no-hotkeys"), dark);
        bare.model().advance();
        shoot(&bare, QStringLiteral("first-run-4-ready-no-tray"), dark);
        // Back to a desktop with both offers, or the dark pass would draw its first views without
        // tray and hotkeys.
        offers = {};
    }
}

TEST_F(ViewScreenshots, HomeWithCardsAndWithTheChecklist)
{
    HomeTabServices s;
    s.after = testing::manualScheduler(h.clock);
    s.showOnboarding = [] {};
    for (bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        *h.engines.trusted = false;
        // Whole defaults, because the checklist half of the light pass leaves its agent and skill
        // settings in the store.
        h.changeSettings([](AppSettings& a) { a = AppSettings(); });
        // The trust flag was changed behind the runner's back; it has to refresh its status before
        // the tab is built. The same is done after the flag goes on below.
        h.runner->refreshPlatformStatus();
        h.settle();
        {
            HomeTab home(*h.runner, s);
            home.resize(640, 470);
            home.show();
            shoot(&home, QStringLiteral("home-cards"), dark);
        }
        *h.engines.trusted = true;
        // Everything the checklist looks at is written straight into the settings, including the
        // connected state, so no agent is started to reach it.
        h.changeSettings([](AppSettings& a) {
            a.agentAccess = true;
            a.agentCommand = QStringLiteral("claude -p");
            a.agentConnState = QStringLiteral("connected");
            SkillConfig skill;
            skill.id = QStringLiteral("links");
            skill.enabled = true;
            skill.title = QStringLiteral("Share links");
            skill.triggers = { QStringLiteral("share the links") };
            a.producerSkills = { skill };
            a.producerRehearsed = true;
        });
        h.runner->refreshPlatformStatus();
        h.settle();
        {
            HomeTab home(*h.runner, s);
            home.resize(640, 470);
            home.show();
            home.model().runTest();
            h.settle();
            shoot(&home, QStringLiteral("home-checklist"), dark);
        }
    }
}

TEST_F(ViewScreenshots, HelpAfterARun)
{
    HelpTabServices s;
    // Fixed findings that capture nothing from the test, so the result is the same on every
    // machine and on whichever thread asks.
    s.checks = [] {
        DiagnosticFindings f;
        f.trusted = true;
        f.zoomLive = true;
        f.meetDiagnosis = QStringLiteral("no supported browser running");
        f.chat = { { QStringLiteral("AXStaticText"), 9, QStringLiteral("hello") } };
        f.packVersion = 3;
        f.packDate = QStringLiteral("2026-12-01");
        return f;
    };
    s.checkApp = [](const QString&, bool, std::function<void(const QString&)> done) {
        done(QStringLiteral("You're up to date."));
    };
    // Hands back a future that is already finished. Calling finish matters: a promise destroyed
    // without it cancels its future.
    s.refreshPack = [](const QString&) {
        QPromise<QString> promise;
        promise.start();
        promise.addResult(QStringLiteral("Nothing newer."));
        promise.finish();
        return promise.future();
    };
    for (bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        HelpTab help(*h.runner, s);
        help.resize(640, 620);
        help.show();
        shoot(&help, QStringLiteral("help-idle"), dark);
        help.model().runDiagnostics();
        // Diagnostics are waited for in real time, not on the manual clock: events are processed
        // in slices of up to 10 ms until the results are revealed, for 5 seconds at the longest.
        QDeadlineTimer deadline(5000);
        while (!help.model().revealed() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        help.model().checkForUpdates();
        QApplication::processEvents();
        help.model().setShowPackURL(true);
        // shoot settles animations only for the first-run window, so this tab has to do it itself.
        help.settleAnimations();
        shoot(&help, QStringLiteral("help-after-run"), dark);
    }
}

} // namespace
} // namespace larkspan
