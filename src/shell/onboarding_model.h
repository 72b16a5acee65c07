#pragma once

#include "endpoint/stream_deck_installer.h"
#include "engine/engine_result.h"
#include "engine/platform_preference.h"
#include "ui/desktop_offers.h"
#include "ui/motion.h"
#include "ui/view_scheduler.h"

#include <functional>
#include <optional>
#include <QList>
#include <QObject>
#include <QString>
#include <utility>

namespace larkspan {

class ActionRunner;

// What the first-run window's view-model observes; nothing of it is saved.
struct OnboardingInputs {
    int step = 0; // 0 welcome, 1 permission, 2 test, 3 shortcut, 4 (and above) ready
    bool axTrusted = false;
    bool axPromptFired = false;
    bool openedSystemSettings = false;
    bool returnedUngranted = false;
    bool noSettingsToOpen = false; // the settings button found no accessibility page to open
    bool meetingDetected = false;
    bool ranTest = false;
    std::optional<EngineResult> testResult;
    bool panelSeen = false;
    StreamDeckInstaller::Status sdStatus = StreamDeckInstaller::Status::streamDeckMissing;
    QString sdMessage;
    bool sdBusy = false;
};

// What a control of a page does.
enum class OnboardingCommand {
    advance,
    later,
    openSystemSettings,
    revealApp,
    runTest,
    installPlugin,
    openMessages,
    finish,
};

struct OnboardingButton {
    enum class Style {
        primary, // prominent, large, Return
        prominent, // prominent, large, no key
        standard, // standard, large
        link, // borderless footer link
    };
    QString title;
    Style style = Style::primary;
    OnboardingCommand command = OnboardingCommand::advance;
    bool enabled = true;

    bool isDefault() const { return style == Style::primary; }
    friend bool operator==(const OnboardingButton&, const OnboardingButton&) = default;
};

// One page as the window shows it.
struct OnboardingPage {
    enum class Icon {
        appIcon, // the application's own, with a shadow
        symbol, // a hero symbol
        combo, // the panel shortcut in a large key cap
    };
    int index = 0; // which of the five step dots is current
    Icon iconKind = Icon::symbol;
    QString icon; // symbol name, or the combo text
    bool iconGreen = false; // green, else the accent colour
    QString title;
    QString body;
    QList<OnboardingButton> content;
    bool waiting = false; // the small progress mark while the test page waits for a meeting
    // The permission page's hint: the step in words where no settings page opened, else what to
    // do when access is still off after a visit to the settings, with "Reveal Larkspan in the file
    // manager" under it.
    QString hint;
    std::optional<OnboardingButton> hintButton;
    // The ready page's Stream Deck card.
    bool pluginCard = false;
    std::optional<OnboardingButton> pluginButton;
    bool pluginBusy = false;
    QString pluginMessage;
    std::optional<OnboardingButton> footer;

    // The button Return presses; none when the page has no primary button.
    std::optional<OnboardingButton> defaultButton() const;
};

// The page for the state: a pure function, so every page state can be checked without a window.
// Its texts name a combination only where the desktop gives global hotkeys, the tray only where
// there is one.
OnboardingPage onboardingPage(
    const OnboardingInputs& state, const QString& panelCombo, DesktopOffers offers = {});

// What the first-run window reaches outside itself. Every empty one gets the application's own.
struct OnboardingServices {
    ViewScheduler after; // the 0.5 s and 2 s timers
    std::function<bool()> isTrusted; // ax::isProcessTrusted
    std::function<void()> promptForTrust; // ax::promptForTrust
    std::function<bool()> panelVisible; // the Quick Panel on screen
    // Off the main thread: whether a meeting platform is usable for the preference.
    std::function<bool(PlatformPreference)> detect;
    std::function<void(std::function<void()>)> background; // dispatch::global
    std::function<StreamDeckInstaller::Status()> sdStatus;
    std::function<std::pair<bool, QString>()> sdInstall; // runs in the background
    std::function<bool()> openAccessibilitySettings; // SystemSettings::openAccessibility; false: none opened
    std::function<void()> revealApp; // the running program in the file manager
    std::function<void()> close; // closes the window ("I'll do this later")
    std::function<void(bool openMessages)> onDone;
    Motion motion; // the pages' and dots' animations (the window's view)
    std::function<DesktopOffers()> offers; // DesktopOffers::of(runner)
};

// The first-run window's step machine, its timers and background checks, the test run and the
// plug-in install. Main thread only; results of background work come back to it on the main
// thread and are dropped once it is gone.
class OnboardingModel : public QObject {
    Q_OBJECT
public:
    OnboardingModel(ActionRunner& runner, OnboardingServices services, QObject* parent = nullptr);
    ~OnboardingModel() override;

    const OnboardingInputs& inputs() const { return inputs_; }
    OnboardingPage page() const;

    // The view came on screen (each time): a trusted host starts on the test page, and the two
    // timers run from the first appearance on.
    void appeared();
    // The application became active again.
    void applicationActivated();

    void perform(OnboardingCommand command);
    void advance();

    static constexpr double quickInterval = 0.5;
    static constexpr double meetingInterval = 2.0;

Q_SIGNALS:
    void changed();
    // `step` moved on by advance() (the page slides); not on the start jump.
    void stepAdvanced();

private:
    void setStep(int step);
    void quickTick();
    void meetingTick();
    void runTest();
    void installPlugin();
    void onEngineResult();
    DesktopOffers offers() const;

    ActionRunner& runner_;
    OnboardingServices services_;
    OnboardingInputs inputs_;
    bool timersRunning_ = false;
    dispatch::Cancellable quickTimer_;
    dispatch::Cancellable meetingTimer_;
};

} // namespace larkspan
