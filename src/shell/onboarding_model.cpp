/*
 * Builds the first-run window's pages from a plain set of inputs, and moves those inputs on as
 * timers, button commands, engine results and background checks come in. The page builders hold no
 * state: the model changes inputs_, emits changed(), and page() then works out the whole page
 * again. Timers and commands run on the main thread; meeting detection and the plug-in install run
 * on a worker and post their outcome back through dispatch::main(). Services the caller left empty
 * must be filled in before the constructor makes its first readings.
 */
#include "shell/onboarding_model.h"

#include "engine/platform_router.h"
#include "engine/preset_store.h"
#include "platform/ax.h"
#include "platform/dispatch.h"
#include "platform/system_settings.h"
#include "runner/action_runner.h"

#include <QPointer>

namespace larkspan {

namespace {

using Style = OnboardingButton::Style;
using Command = OnboardingCommand;

// Reads no input, so the page is the same in every state. `later` only calls the close callback
// and leaves the step where it is.
OnboardingPage welcomePage()
{
    OnboardingPage p;
    p.index = 0;
    p.iconKind = OnboardingPage::Icon::appIcon;
    p.title = QStringLiteral("Welcome to Larkspan");
    p.body = QStringLiteral(
        "Your workshop scripts, one keypress away. Fire preset chat messages and host controls "
        "into Zoom or Google Meet — while you stay focused on teaching.");
    p.content = { { QStringLiteral("Set up in 2 minutes"), Style::primary, Command::advance } };
    p.footer = OnboardingButton { QStringLiteral("I'll do this later"), Style::link, Command::later };
    return p;
}

// The granted page returns early, so hint flags left over from before the grant can't show on it.
// Those flags are not reset by the grant itself.
OnboardingPage permissionPage(const OnboardingInputs& s)
{
    OnboardingPage p;
    p.index = 1;
    if (s.axTrusted) {
        p.icon = QStringLiteral("checkmark.circle.fill");
        p.iconGreen = true;
        p.title = QStringLiteral("Permission granted");
        p.body = QStringLiteral("Larkspan can see your meetings now.");
        p.content = { { QStringLiteral("Continue"), Style::primary, Command::advance } };
        return p;
    }
    p.icon = QStringLiteral("hand.raised");
    p.title = QStringLiteral("Allow Larkspan to type for you");
    p.body = QStringLiteral(
        "Larkspan types into your meeting app's chat for you. Your desktop calls this "
        "accessibility access — turned on once, in your desktop's settings. Everything runs on this "
        "computer; nothing is recorded or sent anywhere.");
    // Prominent, not primary: defaultButton() then finds nothing, and Return does not open the
    // settings by accident.
    p.content = { { QStringLiteral("Open Accessibility Settings"), Style::prominent,
        Command::openSystemSettings } };
    // The order matters when both flags are set: after a press that opened nothing and a later
    // return to the application, only the instructions in words show, without the reveal button.
    if (s.noSettingsToOpen) {
        // The button found nothing to open: the step itself, in words, instead of a silent press.
        p.hint = QStringLiteral(
            "This desktop has no accessibility settings Larkspan can open. Turn on assistive "
            "technologies yourself: in a terminal, run gsettings set org.gnome.desktop.interface "
            "toolkit-accessibility true, then log out and back in.");
    } else if (s.returnedUngranted) {
        p.hint
            = QStringLiteral("Turned on but still not working? Log out and back in so the desktop starts its "
                             "accessibility bus, then open Larkspan again.");
        p.hintButton = OnboardingButton { QStringLiteral("Reveal Larkspan in the file manager"), Style::link,
            Command::revealApp };
    }
    return p;
}

// Three separate choices make this page. The icon and title depend on success alone, the body
// prefers a test result over the meeting state, and the controls depend on success first, then on
// the meeting. For example, a badInput result with a meeting found shows the result's message,
// "Run the test" and the skip link.
OnboardingPage testPage(const OnboardingInputs& s)
{
    OnboardingPage p;
    p.index = 2;
    const bool succeeded = s.testResult && s.testResult->code == 0;
    p.icon = succeeded ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("checkmark.seal");
    p.iconGreen = succeeded;
    p.title = succeeded ? QStringLiteral("It worked.")
                        : QStringLiteral("Prove it works — without sending anything");
    if (s.testResult) {
        const int code = s.testResult->code;
        // Two failure codes share the "No meeting yet" advice; the remaining non-zero codes show
        // the message that came with the result.
        if (code == 0)
            p.body = QStringLiteral(
                "Larkspan found the meeting, the chat box, and confirmed who it's addressed to. A "
                "real message is exactly one press away.");
        else if (code == toInt(ResultCode::noMeeting) || code == toInt(ResultCode::permissionMissing))
            p.body = QStringLiteral(
                "No meeting yet — join any Zoom or Meet meeting (starting one alone works), then "
                "try again.");
        else
            p.body = s.testResult->message;
    } else if (s.meetingDetected) {
        p.body = QStringLiteral(
            "Meeting found. The test locates the chat box and checks the recipient, then stops — "
            "nothing appears in the meeting.");
    } else {
        p.body = QStringLiteral(
            "Join any Zoom or Meet meeting — one you start yourself, alone, is perfect. This page "
            "will notice the moment you're in.");
    }
    // A failed test keeps its run button, since meetingDetected is not cleared by a result.
    // Without a detected meeting there is no button at all, only the progress mark and the skip
    // link.
    if (succeeded)
        p.content = { { QStringLiteral("Continue"), Style::primary, Command::advance } };
    else if (s.meetingDetected)
        p.content = { { QStringLiteral("Run the test"), Style::prominent, Command::runTest } };
    else
        p.waiting = true;
    if (!succeeded)
        p.footer = OnboardingButton { QStringLiteral("I'm not in a meeting right now — skip"), Style::link,
            Command::advance };
    return p;
}

// Two flags give four pages. With hotkeys and no panel seen yet, the only control is the Skip
// link, so Return does nothing; the other three offer Continue as the primary button.
OnboardingPage shortcutPage(const OnboardingInputs& s, const QString& combo, DesktopOffers offers)
{
    // panelSeen is part of the test because the desktop's own key can open the panel too. Once
    // that happens, the confirmation page below is shown instead of this one.
    if (!offers.globalHotkeys && !s.panelSeen) {
        // No combination to press here: the desktop binds the command instead.
        OnboardingPage p;
        p.index = 3;
        p.icon = QStringLiteral("key");
        p.title = QStringLiteral("Give the Quick Panel a key");
        p.body = QStringLiteral("This desktop gives Larkspan no global hotkeys. In your desktop's keyboard "
                                "settings, bind ")
            + desktopCommand::panel
            + QStringLiteral(
                " to a key: it opens the Quick Panel — your messages floating above the meeting.");
        p.content = { { QStringLiteral("Continue"), Style::primary, Command::advance } };
        return p;
    }
    OnboardingPage p;
    p.index = 3;
    // The two fields go together: with Icon::combo, `icon` carries the combination's text, and
    // with Icon::symbol it carries a symbol name. Changing one alone would draw a symbol name in a
    // key cap.
    p.iconKind = offers.globalHotkeys ? OnboardingPage::Icon::combo : OnboardingPage::Icon::symbol;
    p.icon = offers.globalHotkeys ? combo : QStringLiteral("key");
    if (s.panelSeen) {
        p.title = QStringLiteral("That's the Quick Panel");
        p.body = offers.globalHotkeys
            ? QStringLiteral("Nice. The panel works in every app — even when Zoom is full screen. Press ")
                + combo + QStringLiteral(" again to dismiss it.")
            : QStringLiteral(
                "Nice. The panel works in every app — even when Zoom is full screen. The key you "
                "bound dismisses it again.");
        p.content = { { QStringLiteral("Continue"), Style::primary, Command::advance } };
    } else {
        // Only reached with global hotkeys, as the early return took the other unseen case, so
        // naming the combination here is right.
        p.title = QStringLiteral("Press ") + combo + QStringLiteral(" — from anywhere");
        p.body = QStringLiteral(
            "That opens the Quick Panel — your messages floating above the meeting. Try it now; "
            "this window will wait.");
        p.footer = OnboardingButton { QStringLiteral("Skip"), Style::link, Command::advance };
    }
    return p;
}

QString readyBody(const QString& combo, DesktopOffers offers)
{
    const QString next = QStringLiteral(" Next: write the messages you send every workshop.");
    if (offers.tray)
        return QStringLiteral("Larkspan lives in the tray — the violet chat-bubble icon.") + next;
    // `+` binds tighter than `?:`, so `combo` belongs to the first branch only, and the command
    // with its closing words to the second.
    const QString panel = offers.globalHotkeys ? QStringLiteral("open the Quick Panel with ") + combo
                                               : QStringLiteral("bind ") + desktopCommand::panel
            + QStringLiteral(" in your desktop's keyboard settings for the Quick Panel");
    return QStringLiteral("This desktop shows no tray icons: run larkspan again to open its settings, ")
        + panel + QStringLiteral(", and larkspan: links reach the rest.") + next;
}

// The tray decides the icon and the opening text, the Stream Deck status decides whether there is
// a plug-in card. With streamDeckMissing the plug-in fields keep their empty defaults.
OnboardingPage readyPage(const OnboardingInputs& s, const QString& combo, DesktopOffers offers)
{
    using Status = StreamDeckInstaller::Status;
    OnboardingPage p;
    p.index = 4;
    p.icon = offers.tray ? QStringLiteral("menubar.arrow.up.rectangle") : QStringLiteral("checkmark.circle");
    p.title = QStringLiteral("You're ready");
    p.body = readyBody(combo, offers);
    p.pluginCard = s.sdStatus != Status::streamDeckMissing;
    if (p.pluginCard) {
        const bool installed = s.sdStatus == Status::installed;
        // The last value is `enabled`: the button works only while no install runs and the plug-in
        // is not there yet. While an install runs for a missing plug-in it still reads "Install
        // the Larkspan plugin", but greyed.
        p.pluginButton = OnboardingButton { installed ? QStringLiteral("Plugin installed ✓")
                                                      : QStringLiteral("Install the Larkspan plugin"),
            Style::standard, Command::installPlugin, !s.sdBusy && !installed };
        p.pluginBusy = s.sdBusy;
        p.pluginMessage = s.sdMessage;
    }
    // Only the first of the two is primary, so Return opens the messages and Finish needs a click.
    p.content = {
        { QStringLiteral("Open my messages"), Style::primary, Command::openMessages },
        { QStringLiteral("Finish"), Style::standard, Command::finish },
    };
    return p;
}

} // namespace

// Searches `content` alone and takes the first match, so a footer, hint or plug-in button is not
// pressed by Return even if it were given the primary style.
std::optional<OnboardingButton> OnboardingPage::defaultButton() const
{
    for (const OnboardingButton& b : content)
        if (b.isDefault())
            return b;
    return std::nullopt;
}

// The default case takes step 4 and whatever lies beyond it. advance() has no upper limit, so a
// step of 5 still gives the ready page with its dot index 4.
OnboardingPage onboardingPage(const OnboardingInputs& state, const QString& panelCombo, DesktopOffers offers)
{
    switch (state.step) {
    case 0:
        return welcomePage();
    case 1:
        return permissionPage(state);
    case 2:
        return testPage(state);
    case 3:
        return shortcutPage(state, panelCombo, offers);
    default:
        return readyPage(state, panelCombo, offers);
    }
}

// Services given by the caller are kept, empty ones get a default. close, revealApp and onDone
// have no default and are tested where they are called. Some defaults hold a reference to the
// runner, which must therefore outlive the model.
OnboardingModel::OnboardingModel(ActionRunner& runner, OnboardingServices services, QObject* parent)
    : QObject(parent)
    , runner_(runner)
    , services_(std::move(services))
{
    if (!services_.after)
        services_.after = realTimeScheduler();
    if (!services_.isTrusted)
        services_.isTrusted = ax::isProcessTrusted;
    if (!services_.promptForTrust)
        services_.promptForTrust = ax::promptForTrust;
    if (!services_.panelVisible)
        services_.panelVisible = [&runner] { return runner.interfaceHooks().isVisible(quickPanelWindowId); };
    if (!services_.detect)
        services_.detect = [](PlatformPreference preference) {
            return platformRouter::resolve(preference).platform != nullptr;
        };
    if (!services_.background)
        services_.background = [](std::function<void()> work) { dispatch::global(std::move(work)); };
    if (!services_.sdStatus)
        services_.sdStatus = StreamDeckInstaller::status;
    if (!services_.sdInstall)
        services_.sdInstall = [] { return StreamDeckInstaller::install(true); };
    if (!services_.openAccessibilitySettings)
        services_.openAccessibilitySettings = [] { return platform::SystemSettings::openAccessibility(); };
    if (!services_.offers)
        services_.offers = [&runner] { return DesktopOffers::of(runner); };

    // First readings, so that page() is right before a timer has ticked and appeared() can tell
    // whether the early steps may be skipped.
    inputs_.axTrusted = services_.isTrusted();
    inputs_.sdStatus = services_.sdStatus();
    connect(&runner_, &ActionRunner::lastEngineResultChanged, this, &OnboardingModel::onEngineResult);
    // The desktop's answer about global hotkeys can come after the window opened.
    connect(&runner_, &ActionRunner::hotkeyConflictsChanged, this, &OnboardingModel::changed);
}

// The timer callbacks hold a bare `this`, so a pending tick must not outlive the model. Background
// work needs no cancelling here, as it holds a QPointer that turns null.
OnboardingModel::~OnboardingModel()
{
    quickTimer_.cancel();
    meetingTimer_.cancel();
}

DesktopOffers OnboardingModel::offers() const
{
    return services_.offers();
}

OnboardingPage OnboardingModel::page() const
{
    return onboardingPage(inputs_, runner_.panelComboText(), offers());
}

void OnboardingModel::appeared()
{
    // Only forward: a window shown again (brought forward, restored) keeps a later step.
    if (inputs_.axTrusted && inputs_.step < 2) {
        // Written directly instead of through setStep() or advance(): this is where the
        // walk-through starts, not a step the user took.
        inputs_.step = 2;
        Q_EMIT changed();
    }
    // The view can be shown many times. A second start would add another chain of ticks that each
    // book the next, and the first chain's handles would be overwritten and could no longer be
    // cancelled.
    if (timersRunning_)
        return;
    timersRunning_ = true;
    quickTimer_ = services_.after(quickInterval, [this] { quickTick(); });
    meetingTimer_ = services_.after(meetingInterval, [this] { meetingTick(); });
}

// Emits nothing; the caller announces the move. The system's trust prompt is tied to entering step
// 1 and is asked for at most once per model.
void OnboardingModel::setStep(int step)
{
    if (inputs_.step == step)
        return;
    inputs_.step = step;
    if (step == 1 && !inputs_.axPromptFired) {
        inputs_.axPromptFired = true;
        services_.promptForTrust();
    }
}

void OnboardingModel::advance()
{
    setStep(inputs_.step + 1);
    // Sent before changed(), so that a listener can note that the coming page slides in before it
    // redraws.
    Q_EMIT stepAdvanced();
    Q_EMIT changed();
}

// Polls trust in both directions, so access taken away again is noticed as well. panelSeen only
// ever goes from false to true, and only on step 3: a panel opened earlier and closed again does
// not count.
void OnboardingModel::quickTick()
{
    // Each call to `after` gives one tick, so the next is booked here and the member holds the
    // handle the destructor cancels.
    quickTimer_ = services_.after(quickInterval, [this] { quickTick(); });
    bool moved = false;
    const bool trusted = services_.isTrusted();
    if (trusted != inputs_.axTrusted) {
        inputs_.axTrusted = trusted;
        moved = true;
    }
    if (inputs_.step == 3 && !inputs_.panelSeen && services_.panelVisible()) {
        inputs_.panelSeen = true;
        moved = true;
    }
    // Emitted only on a real difference; otherwise the page would be rebuilt twice a second.
    if (moved)
        Q_EMIT changed();
}

// The timer keeps running on every step, but a check starts only on the test page and only until a
// meeting is found. A check slower than the 2 s interval can overlap with the next one.
void OnboardingModel::meetingTick()
{
    meetingTimer_ = services_.after(meetingInterval, [this] { meetingTick(); });
    if (inputs_.step != 2 || inputs_.meetingDetected)
        return;
    // Read here, on the main thread that owns the settings; the worker gets the value.
    const PlatformPreference preference
        = platformPreference::fromSetting(runner_.store().settings().platform);
    // The worker gets its own copy of the function, because services_ goes away with the model. It
    // carries `self` along without looking into it.
    auto detect = services_.detect;
    const QPointer<OnboardingModel> self(this);
    services_.background([self, detect, preference] {
        if (!detect(preference))
            return;
        // Checked on the main thread: the window may have closed meanwhile.
        dispatch::main().async([self] {
            // The second condition drops the answer of an overlapping check, so changed() goes out
            // once for the discovery.
            if (!self || self->inputs_.meetingDetected)
                return;
            self->inputs_.meetingDetected = true;
            Q_EMIT self->changed();
        });
    });
}

// The hint needs all three: the permission step, an earlier press of the settings button, and
// access still missing. Switching windows before that press gives no hint. changed() is sent even
// when nothing differs.
void OnboardingModel::applicationActivated()
{
    inputs_.axTrusted = services_.isTrusted();
    if (inputs_.step == 1 && inputs_.openedSystemSettings && !inputs_.axTrusted)
        inputs_.returnedUngranted = true;
    Q_EMIT changed();
}

void OnboardingModel::perform(OnboardingCommand command)
{
    switch (command) {
    case Command::advance:
        advance();
        return;
    case Command::later:
        if (services_.close)
            services_.close();
        return;
    case Command::openSystemSettings:
        inputs_.openedSystemSettings = true;
        // Assigned on each press, so a later press that does open a page also removes the
        // instructions in words.
        inputs_.noSettingsToOpen = !services_.openAccessibilitySettings();
        Q_EMIT changed();
        return;
    case Command::revealApp:
        if (services_.revealApp)
            services_.revealApp();
        return;
    case Command::runTest:
        runTest();
        return;
    case Command::installPlugin:
        installPlugin();
        return;
    // Both buttons end the walk-through; the flag passed on is true only for "Open my messages".
    case Command::openMessages:
    case Command::finish:
        if (services_.onDone)
            services_.onDone(command == Command::openMessages);
        return;
    }
}

// Uses the first preset that is not blank: with a blank one followed by "Hello", the second is
// used. The outcome arrives through onEngineResult(). With no usable preset nothing is sent, and a
// failure made here becomes the page's body text.
void OnboardingModel::runTest()
{
    for (const Preset& p : runner_.store().presets()) {
        if (p.isBlank())
            continue;
        // Raised before the call, so a result reported while sendPreset() is still running already
        // counts as the test's.
        inputs_.ranTest = true;
        runner_.sendPreset(p.id, true, false);
        return;
    }
    inputs_.testResult = EngineResult::failure(ResultCode::badInput,
        QStringLiteral("Write a message first — you'll find them in Settings → Messages."));
    Q_EMIT changed();
}

void OnboardingModel::onEngineResult()
{
    const auto result = runner_.lastEngineResult();
    if (!inputs_.ranTest || !result)
        return;
    // The first outcome after the test started is the test's, whichever operation it was.
    inputs_.testResult = result;
    // Lowered again so that later sends, made while the window is still open, do not replace the
    // test's result. An empty result above leaves it raised and the wait goes on.
    inputs_.ranTest = false;
    Q_EMIT changed();
}

// The busy flag is raised and shown before the work starts: it disables the button, and the check
// above it turns away a second command that still gets through.
void OnboardingModel::installPlugin()
{
    if (inputs_.sdBusy)
        return;
    inputs_.sdBusy = true;
    Q_EMIT changed();
    auto install = services_.sdInstall;
    const QPointer<OnboardingModel> self(this);
    services_.background([self, install] {
        // The ok flag is not needed: the status read afresh decides what shows.
        const QString message = install().second;
        dispatch::main().async([self, message] {
            if (!self)
                return;
            self->inputs_.sdMessage = message;
            // The status is read after the install has ended, and all three inputs are set before
            // the one changed(), so the page never shows a finished install as still busy.
            self->inputs_.sdStatus = self->services_.sdStatus();
            self->inputs_.sdBusy = false;
            Q_EMIT self->changed();
        });
    });
}

} // namespace larkspan
