/*
 * Runs the first-run walk-through at three levels: the function that turns inputs into a page, the
 * model that changes those inputs, and the window that hosts the model. Model tests set the
 * simulated desktop and the fixture's fields, move a manual clock so that polling happens, pump
 * the main queue so that results arrive, then read the inputs and the page built from them. Trust
 * has to be set before a model appears if the test wants it to start past the permission page.
 * Window tests add a presenter on a fake window platform, which has a clock of its own.
 */
#include "engine/preset_store.h"
#include "fake_window_platform.h"
#include "platform/desktop.h"
#include "platform/sim/sim_desktop.h"
#include "runner_fixture.h"
#include "shell/onboarding.h"
#include "shell/onboarding_model.h"
#include "shell/settings_window.h"
#include "ui/settings_nav.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace larkspan {
namespace {

using Status = StreamDeckInstaller::Status;

// The first-run model on a manual clock against the simulated desktop, which counts the
// permission prompts; background work runs at once and hands back through the main queue.
class OnboardingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installDesktop(desktop);
        // Starts without the permission. A test that wants a trusted host calls setTrusted(true)
        // before makeModel(), because the model picks its starting step when it appears.
        desktop->world().setTrusted(false);
    }
    // Takes the simulated desktop out of the process-wide slot, so it does not carry over into the
    // next test. Models made in a test body are already destroyed by then.
    void TearDown() override { platform::installDesktop(nullptr); }

    // The lambdas hold the fixture, not copies of its fields, so a test can change panelVisible,
    // meetingUp or sdStatus after the model is built and the next call sees the new value. Two
    // models made in one test share the same counters.
    OnboardingServices fakes()
    {
        OnboardingServices s;
        s.after = testing::manualScheduler(h.clock);
        s.panelVisible = [this] { return panelVisible; };
        s.detect = [this](PlatformPreference preference) {
            detections << preference;
            return meetingUp;
        };
        s.background = [](std::function<void()> work) { work(); };
        s.sdStatus = [this] { return sdStatus; };
        s.sdInstall = [this] {
            // The status changes before the result is returned, so a model that asks again after
            // the install finds it installed.
            sdStatus = Status::installed;
            return std::pair<bool, QString>(true, QStringLiteral("Installed. Stream Deck restarted."));
        };
        s.openAccessibilitySettings = [this] {
            ++settingsOpened;
            return settingsExist;
        };
        s.onDone = [this](bool messages) { done << messages; };
        s.close = [this] { ++closes; };
        return s;
    }
    std::unique_ptr<OnboardingModel> makeModel()
    {
        auto m = std::make_unique<OnboardingModel>(*h.runner, fakes());
        // Stands in for the window coming on screen, which is when the model chooses between the
        // welcome page and the test page.
        m->appeared();
        return m;
    }
    // Time passes; work handed to the main queue runs.
    void advance(double seconds)
    {
        // The clock goes first: a timer that falls due runs its background work on the spot, and
        // what that work hands to the main queue is then run by the pump. In the other order the
        // results would wait for the next call.
        h.clock.advance(seconds);
        h.pumpMain();
    }
    void setTrusted(bool trusted) { desktop->world().setTrusted(trusted); }
    // The count is kept by the desktop, not by a model, so it adds up over all the models a test
    // makes.
    int prompts() const { return desktop->world().trustPrompts(); }

    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>();
    testing::RunnerHarness h;
    bool panelVisible = false;
    bool meetingUp = false;
    QList<PlatformPreference> detections;
    // With this status the plugin card offers an enabled install button, which the install test
    // relies on.
    Status sdStatus = Status::outdated;
    int settingsOpened = 0;
    // What opening the settings reports back; false makes the page give the step in words.
    bool settingsExist = true;
    int closes = 0;
    QList<bool> done;
};

// With the permission already there, the model skips the welcome and permission pages. Appearing
// again must not pull a later step back to 2, so the test moves to step 3 before calling
// appeared() a second time.
TEST_F(OnboardingTest, ATrustedHostStartsOnTheTestPageWithoutAPrompt)
{
    setTrusted(true);
    auto m = makeModel();
    EXPECT_EQ(m->inputs().step, 2);
    EXPECT_EQ(m->page().index, 2); // the third dot is current
    advance(5);
    EXPECT_EQ(prompts(), 0);

    // Shown again later (restored, brought forward) it stays where the host is.
    m->advance();
    EXPECT_EQ(m->inputs().step, 3);
    m->appeared();
    EXPECT_EQ(m->inputs().step, 3);
}

// The prompt belongs to entering step 1, not to appearing. The model remembers that it has asked,
// so neither a second appearance nor three seconds of polling asks again. A second model has its
// own memory, which takes the desktop's count from 1 to 2.
TEST_F(OnboardingTest, ThePermissionPromptComesOncePerWindow)
{
    auto m = makeModel();
    EXPECT_EQ(m->inputs().step, 0);
    EXPECT_EQ(prompts(), 0);
    m->advance();
    EXPECT_EQ(m->inputs().step, 1);
    EXPECT_EQ(prompts(), 1);
    m->appeared();
    advance(3);
    EXPECT_EQ(prompts(), 1);

    auto second = makeModel();
    second->advance();
    EXPECT_EQ(prompts(), 2);
}

TEST_F(OnboardingTest, APermissionGrantedElsewhereTurnsThePageWithinHalfASecond)
{
    auto m = makeModel();
    m->advance();
    EXPECT_EQ(m->page().title, QStringLiteral("Allow Larkspan to type for you"));
    EXPECT_FALSE(m->page().defaultButton());
    setTrusted(true);
    // Nothing but time passes after the grant: no activation is reported, so the model has to
    // notice the change by polling within this half second.
    advance(0.5);
    EXPECT_EQ(m->page().title, QStringLiteral("Permission granted"));
    ASSERT_TRUE(m->page().defaultButton());
    EXPECT_EQ(m->page().defaultButton()->title, QStringLiteral("Continue"));
    EXPECT_EQ(m->inputs().step, 1); // a change of trust never moves the step
}

// The hint needs three things together: the permission page, an earlier trip to the settings, and
// a return without the permission. The first two activations each lack a condition and must leave
// the flag alone.
TEST_F(OnboardingTest, TheStaleEntryHintOnlyAfterSystemSettingsWithoutThePermission)
{
    auto m = makeModel();
    m->applicationActivated(); // on the welcome page: nothing
    EXPECT_FALSE(m->inputs().returnedUngranted);
    m->advance();
    m->applicationActivated(); // not yet been to the settings
    EXPECT_FALSE(m->inputs().returnedUngranted);

    m->perform(OnboardingCommand::openSystemSettings);
    EXPECT_EQ(settingsOpened, 1);
    m->applicationActivated();
    EXPECT_TRUE(m->inputs().returnedUngranted);
    EXPECT_EQ(m->page().hint,
        QStringLiteral("Turned on but still not working? Log out and back in so the desktop starts its "
                       "accessibility bus, then open Larkspan again."));
    EXPECT_EQ(m->page().hintButton->title, QStringLiteral("Reveal Larkspan in the file manager"));

    setTrusted(true);
    // No time passes here, so the activation itself has to read the permission again and drop the
    // hint.
    m->applicationActivated();
    EXPECT_TRUE(m->page().hint.isEmpty());
}

// A desktop without a settings page Larkspan can open (no GNOME or KDE settings program): the
// button still answers, with the step in words, and the page keeps it when the window comes back.
TEST_F(OnboardingTest, WithoutASettingsPageTheButtonShowsTheStepInWords)
{
    settingsExist = false;
    auto m = makeModel();
    m->advance();
    EXPECT_TRUE(m->page().hint.isEmpty());
    // The opener reports failure, so the words appear at once, with no activation needed.
    m->perform(OnboardingCommand::openSystemSettings);
    EXPECT_EQ(settingsOpened, 1);
    const QString step = m->page().hint;
    EXPECT_TRUE(
        step.contains(QStringLiteral("gsettings set org.gnome.desktop.interface toolkit-accessibility true")))
        << step.toStdString();
    EXPECT_FALSE(m->page().hintButton);
    // This is the same sequence that brings up the stale-entry hint elsewhere; here it must not
    // replace the instructions already shown.
    m->applicationActivated();
    EXPECT_EQ(m->page().hint, step);

    setTrusted(true);
    m->applicationActivated();
    EXPECT_TRUE(m->page().hint.isEmpty());
}

TEST_F(OnboardingTest, DetectionRunsOnlyOnTheTestPageUntilAMeetingIsFound)
{
    h.changeSettings([](AppSettings& s) { s.platform = QStringLiteral("meet"); });
    auto m = makeModel();
    advance(4);
    EXPECT_TRUE(detections.isEmpty()); // welcome page

    setTrusted(true);
    advance(0.5);
    // The grant alone leaves the model on the welcome page; appearing again is what moves it to
    // step 2.
    m->appeared(); // on screen again while trusted: the test page
    ASSERT_EQ(m->inputs().step, 2);
    // Counted from the first appearance, the clock has read 4 and 4.5 and now goes to 6 and then
    // 8. Two detections are due by 8, a third by 10, and none in the six seconds after the meeting
    // is found.
    advance(1.5);
    advance(2);
    EXPECT_EQ(detections, QList<PlatformPreference>({ PlatformPreference::meet, PlatformPreference::meet }));
    EXPECT_TRUE(m->page().waiting);

    // The preference is read afresh at each tick, on the main thread, and handed to the worker.
    h.changeSettings([](AppSettings& s) { s.platform = QStringLiteral("no-such-platform"); });
    meetingUp = true;
    advance(2);
    ASSERT_EQ(detections.size(), 3);
    // A platform name that matches nothing falls back to automatic detection.
    EXPECT_EQ(detections.last(), PlatformPreference::automatic);
    EXPECT_TRUE(m->inputs().meetingDetected);
    ASSERT_EQ(m->page().content.size(), 1);
    EXPECT_EQ(m->page().content[0].title, QStringLiteral("Run the test"));
    advance(6);
    EXPECT_EQ(detections.size(), 3);
}

TEST_F(OnboardingTest, TheTestTakesTheFirstResultAfterItStarted)
{
    setTrusted(true);
    auto m = makeModel();
    // This send reaches the engine and finishes, but no test is waiting for a result, so the model
    // leaves testResult empty.
    h.runner->sendPreset(QStringLiteral("break"), true); // before the test: ignored
    h.settle();
    EXPECT_FALSE(m->inputs().testResult);

    m->perform(OnboardingCommand::runTest);
    // Set from the start of the test until its result arrives; it marks the next result as the
    // test's own.
    EXPECT_TRUE(m->inputs().ranTest);
    h.settle();
    // Entry 0 is the earlier send and entry 1 is the test's, which must be a dry run so that
    // nothing is posted in the meeting.
    ASSERT_EQ(h.engines.zoom->sent().size(), 2);
    EXPECT_TRUE(h.engines.zoom->sent()[1].dryRun);
    ASSERT_TRUE(m->inputs().testResult);
    EXPECT_EQ(m->inputs().testResult->code, 0);
    EXPECT_FALSE(m->inputs().ranTest);
    EXPECT_EQ(m->page().title, QStringLiteral("It worked."));
    EXPECT_EQ(m->page().defaultButton()->title, QStringLiteral("Continue"));
    EXPECT_FALSE(m->page().footer);
}

TEST_F(OnboardingTest, NoMessageWithTextFailsTheTestWithoutSending)
{
    // The one message holds a single space, which counts as no text. The model produces the
    // failure with code 1 itself, and the engine is never asked.
    h.store->setPresets({ { QStringLiteral("blank"), QStringLiteral("Blank"), QStringLiteral(" ") } });
    setTrusted(true);
    auto m = makeModel();
    m->perform(OnboardingCommand::runTest);
    h.settle();
    EXPECT_FALSE(m->inputs().ranTest);
    EXPECT_EQ(m->inputs().testResult->code, 1);
    EXPECT_EQ(
        m->page().body, QStringLiteral("Write a message first — you'll find them in Settings → Messages."));
    EXPECT_TRUE(h.engines.zoom->sent().isEmpty());
}

TEST(OnboardingPages, TheTestPageReadsTheResultCode)
{
    const QString noMeeting = QStringLiteral(
        "No meeting yet — join any Zoom or Meet meeting (starting one alone works), then try again.");
    struct Case {
        std::optional<EngineResult> result;
        bool detected;
        QString body;
        QStringList content;
    };
    // The result picks the body and the detected flag picks the button, except that success offers
    // Continue whatever was detected. So noMeeting with a meeting detected still says there is
    // none yet but offers another run, while permissionMissing without one gives the same body and
    // no button. A sendFailed result shows the engine's own text.
    const QList<Case> cases {
        { EngineResult::success(QStringLiteral("Dry run ok")), false,
            QStringLiteral(
                "Larkspan found the meeting, the chat box, and confirmed who it's addressed to. A real "
                "message is exactly one press away."),
            { "Continue" } },
        { EngineResult::failure(ResultCode::noMeeting, QStringLiteral("x")), true, noMeeting,
            { "Run the test" } },
        { EngineResult::failure(ResultCode::permissionMissing, QStringLiteral("x")), false, noMeeting, {} },
        { EngineResult::failure(ResultCode::sendFailed, QStringLiteral("Chat box not found")), true,
            QStringLiteral("Chat box not found"), { "Run the test" } },
        { std::nullopt, true,
            QStringLiteral(
                "Meeting found. The test locates the chat box and checks the recipient, then stops — "
                "nothing appears in the meeting."),
            { "Run the test" } },
    };
    for (const Case& c : cases) {
        OnboardingInputs s;
        s.step = 2;
        s.testResult = c.result;
        s.meetingDetected = c.detected;
        const OnboardingPage page = onboardingPage(s, QStringLiteral("Ctrl+Alt+S"));
        EXPECT_EQ(page.body, c.body);
        QStringList content;
        for (const auto& b : page.content)
            content << b.title;
        EXPECT_EQ(content, c.content) << c.body.toStdString();
        // Only a success drops the skip link; "Run the test" never answers Return.
        EXPECT_EQ(page.footer.has_value(), !(c.result && c.result->ok));
        EXPECT_EQ(page.defaultButton().has_value(), c.result && c.result->ok);
    }
}

TEST(OnboardingPages, ReturnPressesOnlyTheForwardButtons)
{
    struct Case {
        int step;
        bool trusted, panelSeen;
        QString defaultTitle; // empty: Return does nothing
    };
    // Steps 1 and 3 each appear with their condition unmet and met: Return does nothing until the
    // permission is there or the panel has been seen.
    const QList<Case> cases {
        { 0, false, false, QStringLiteral("Set up in 2 minutes") }, { 1, false, false, {} },
        { 1, true, false, QStringLiteral("Continue") }, { 3, true, false, {} },
        { 3, true, true, QStringLiteral("Continue") }, { 4, true, true, QStringLiteral("Open my messages") },
        { 7, true, true, QStringLiteral("Open my messages") }, // above 3 is the ready page
    };
    for (const Case& c : cases) {
        OnboardingInputs s;
        s.step = c.step;
        s.axTrusted = c.trusted;
        s.panelSeen = c.panelSeen;
        const auto b = onboardingPage(s, QStringLiteral("Ctrl+Alt+S")).defaultButton();
        EXPECT_EQ(b ? b->title : QString(), c.defaultTitle) << c.step;
    }
    OnboardingInputs s;
    s.step = 3;
    EXPECT_EQ(onboardingPage(s, QStringLiteral("Ctrl+Alt+S")).title,
        QStringLiteral("Press Ctrl+Alt+S — from anywhere"));
}

TEST_F(OnboardingTest, ThePanelSeenOnTheShortcutPage)
{
    setTrusted(true);
    panelVisible = true; // already on screen: not counted before the shortcut page
    auto m = makeModel();
    advance(1);
    EXPECT_FALSE(m->inputs().panelSeen);
    // This moves the walk-through from step 2 to step 3; the fixture's advance(0.5) below moves
    // time. The panel has been visible throughout, yet it counts only once a poll finds it on this
    // step.
    m->advance();
    advance(0.5);
    EXPECT_TRUE(m->inputs().panelSeen);
    EXPECT_EQ(m->page().title, QStringLiteral("That's the Quick Panel"));
    panelVisible = false;
    advance(1);
    // Once seen, the panel stays seen, so closing it does not take the Continue button away.
    EXPECT_TRUE(m->inputs().panelSeen);
}

TEST_F(OnboardingTest, ThePluginInstallRereadsTheStatus)
{
    // Four steps forward lead from the welcome page to the ready page. The host is still
    // untrusted, so the model's advance() does not itself wait for the permission.
    auto m = makeModel();
    m->advance();
    m->advance();
    m->advance();
    m->advance();
    OnboardingPage page = m->page();
    ASSERT_TRUE(page.pluginCard);
    EXPECT_EQ(page.pluginButton->title, QStringLiteral("Install the Larkspan plugin"));
    EXPECT_TRUE(page.pluginButton->enabled);

    m->perform(OnboardingCommand::installPlugin);
    // The install has already run, since background work is immediate, but its result is still in
    // the main queue. The page therefore stays busy, with the button disabled, until pumpMain()
    // delivers it.
    EXPECT_TRUE(m->inputs().sdBusy);
    EXPECT_FALSE(m->page().pluginButton->enabled);
    h.pumpMain();
    page = m->page();
    EXPECT_FALSE(m->inputs().sdBusy);
    EXPECT_EQ(page.pluginButton->title, QStringLiteral("Plugin installed ✓"));
    EXPECT_FALSE(page.pluginButton->enabled);
    EXPECT_EQ(page.pluginMessage, QStringLiteral("Installed. Stream Deck restarted."));

    sdStatus = Status::streamDeckMissing;
    OnboardingInputs missing;
    missing.step = 4;
    EXPECT_FALSE(onboardingPage(missing, {}).pluginCard);
}

// The window itself on the fake registry: the end of the walk-through and "later".
class OnboardingWindowTest : public OnboardingTest {
protected:
    testing::FakeWindowPlatform fake;
    // Built from fake.services(), so it must stay declared after fake: members are constructed in
    // order of declaration and destroyed in reverse.
    WindowPresenter presenter { fake.services() };
    SettingsNav nav;
};

TEST_F(OnboardingWindowTest, FinishSetsTheWelcomeHintAndLeavesAVisiblePanelOpen)
{
    // The second pass runs with onboarded already saved by the first, which shows that
    // Onboarding::show opens the window regardless of that setting.
    for (bool visible : { true, false }) {
        h.ui->calls.clear();
        if (visible)
            h.ui->visible.insert(quickPanelWindowId);
        else
            h.ui->visible.clear();
        Onboarding::show(*h.runner, presenter, nav, fakes());
        ASSERT_TRUE(presenter.isOpen(Onboarding::windowID));
        EXPECT_EQ(
            presenter.window(Onboarding::windowID)->windowTitle(), QStringLiteral("Welcome to Larkspan"));

        Onboarding::done(*h.runner, false, presenter, nav);
        // Lets the close finish on the window platform's clock, which h.clock does not drive.
        fake.advance(0.5);
        EXPECT_FALSE(presenter.isOpen(Onboarding::windowID));
        EXPECT_TRUE(h.store->settings().onboarded);
        EXPECT_TRUE(h.runner->showPanelWelcome());
        EXPECT_EQ(h.defaults.values.value(ActionRunner::welcomeKey).toBool(), true);
        // The call is a toggle, so making it while the panel is visible would hide it. It is
        // expected only when the panel was hidden.
        EXPECT_EQ(h.ui->calls.contains(QStringLiteral("toggleQuickPanel")), !visible);
    }
    // Saved: a new store reads the walk-through as finished.
    PresetStore reread(h.clock, PresetStore::Locations::standard());
    EXPECT_TRUE(reread.settings().onboarded);
}

TEST_F(OnboardingWindowTest, OpenMyMessagesOpensTheMessagesTab)
{
    // Called with no walk-through window open. The true flag leads to the settings window on its
    // messages tab, in place of the Quick Panel.
    Onboarding::done(*h.runner, true, presenter, nav);
    EXPECT_EQ(nav.tab(), QStringLiteral("messages"));
    EXPECT_TRUE(presenter.isOpen(SettingsWindow::id));
    EXPECT_TRUE(h.ui->calls.isEmpty());
}

TEST_F(OnboardingWindowTest, LaterOnlyClosesAndTheNextWindowStartsAfresh)
{
    Onboarding::show(*h.runner, presenter, nav, fakes());
    auto* view = presenter.window(Onboarding::windowID)->findChild<OnboardingView*>();
    ASSERT_NE(view, nullptr);
    view->model().advance();
    // Shown again while open: the same window, the step kept.
    Onboarding::show(*h.runner, presenter, nav, fakes());
    EXPECT_EQ(presenter.window(Onboarding::windowID)->findChild<OnboardingView*>(), view);
    EXPECT_EQ(view->model().inputs().step, 1);

    // "I'll do this later" closes the window and nothing else.
    view->model().perform(OnboardingCommand::later);
    fake.advance(0.5);
    EXPECT_FALSE(presenter.isOpen(Onboarding::windowID));
    EXPECT_FALSE(h.store->settings().onboarded);
    // Closing with "later" must not go through onDone, which would count as finishing.
    EXPECT_TRUE(done.isEmpty());

    Onboarding::show(*h.runner, presenter, nav, fakes());
    auto* fresh = presenter.window(Onboarding::windowID)->findChild<OnboardingView*>();
    ASSERT_NE(fresh, nullptr);
    // A new view may be allocated at the old one's address, so the test compares state instead of
    // pointers: the first model had reached step 1 and fired its prompt, and this one has done
    // neither.
    EXPECT_EQ(fresh->model().inputs().step, 0);
    EXPECT_FALSE(fresh->model().inputs().axPromptFired);
}

TEST_F(OnboardingWindowTest, ShowIfNeededOpensNothingOnceFinished)
{
    // The same setting that finishing the walk-through saves; showIfNeeded checks it, while a
    // direct show does not.
    h.changeSettings([](AppSettings& s) { s.onboarded = true; });
    // The shared registry is never reached: nothing is opened.
    Onboarding::showIfNeeded(*h.runner);
    EXPECT_FALSE(presenter.isOpen(Onboarding::windowID));
}

} // namespace
} // namespace larkspan
