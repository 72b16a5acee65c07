#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <QString>

class QObject;
class QTimer;

namespace larkspan {

class ActionRunner;
class AlertPresenter;
class InterfaceHooks;
class LocalAPI;
class SingleInstance;
class Tray;
class UrlTargets;

namespace platform {
class ActivationPolicy;
class Notifier;
} // namespace platform

// What a start with a display sends a running copy without one: that copy quits so the start
// can take its place; a copy with a display takes it as "reopen".
inline const QString quitForDisplayMessage = QStringLiteral("quit-for-display");
// What a start made on someone else's behalf (an agent's tool server starting Larkspan) sends
// instead of "reopen" and quitForDisplayMessage: the running copy opens no window for it. Several
// agents starting at once would otherwise open the settings on the host's screen.
inline const QString backgroundStartMessage = QStringLiteral("background-start");
inline const QString quitForDisplayInBackgroundMessage = QStringLiteral("quit-for-display-background");
// Set to "background" in the environment of such a start.
inline constexpr char startKindVariable[] = "LARKSPAN_START";

// What the launch reaches outside the engines. headless() is the application without a
// display; withViews() the one with windows, the tray, banners and hotkeys. Tests replace parts.
struct AppStartupServices {
    bool views = false;
    std::function<std::optional<QString>()> installProblem;
    AlertPresenter* alert = nullptr; // the modal alerts; none: standard error
    std::shared_ptr<InterfaceHooks> interface;
    std::shared_ptr<platform::Notifier> notifier;
    std::shared_ptr<platform::ActivationPolicy> activationPolicy; // the window registry's
    std::function<bool()> trayAvailable; // whether the desktop shows tray icons
    bool registerScheme = true; // the desktop entry for "larkspan:" links
    // The copy's claim on being the running one, taken before the launch; none: the launch
    // claims it itself.
    std::shared_ptr<SingleInstance> instance;
    std::function<void(ActionRunner&)> showOnboarding;
    std::function<void(ActionRunner&)> showOnboardingIfNeeded;
    std::function<void(ActionRunner&)> preloadQuickPanel;
    std::function<void(const QString&, ActionRunner&)> askProducer;
    std::function<void(const QString&)> showInfoBanner;
    std::function<void(ActionRunner&)> showSettings;
    std::function<void()> showAbout;
    std::function<void()> closeAlerts; // every modal alert that is up, at quit
    double meetingWatchSeconds = 5; // how often a ready producer's meeting is looked at

    static AppStartupServices headless();
    // Installs the window registry with the activation policy it hands the launch.
    static AppStartupServices withViews(AlertPresenter* alert);
};

// The application's launch, in the order the menu-bar application uses, and its quit. Main
// thread; the Qt application object exists.
class AppStartup {
public:
    explicit AppStartup(AppStartupServices services = AppStartupServices::headless());
    ~AppStartup();
    AppStartup(const AppStartup&) = delete;
    AppStartup& operator=(const AppStartup&) = delete;

    // Installs the desktop LARKSPAN_DESKTOP names and the meeting engines (once). A sentence
    // saying why not when the desktop cannot be installed; nothing else is started then.
    std::optional<QString> prepareDesktop();

    // The launch sequence. First the install check: a copy that must not run shows the reason
    // (an alert, or standard error without a display) and nothing else starts. Then the
    // links and "reopen" from later starts, notification clicks, the menu observer, the
    // settings repairs, the radar, the producer's staging area, the hotkeys, the endpoint, the
    // direct Zoom connection, the tray, and the two start-up tasks queued on the main queue.
    // `openedUrl`, a link this start was asked to open, is handled once the sequence is done.
    // Answers the exit status to end with when the application must not run, else none.
    std::optional<int> launch(const QString& openedUrl = {});

    // The quit request: closes the alerts that are up, drains the engine queue (at most 5 s) and
    // then quits the event loop.
    void requestQuit();

    // SIGINT and SIGTERM quit through requestQuit(). Whatever holds up the main thread, a quit
    // ends the process within the drain's 5 s: past that, the quit's deadline ends it anyway.
    void quitOnSignals();

    LocalAPI* endpoint() const { return endpoint_.get(); }
    // Once launched: the line that tells the terminal where Larkspan is and how to stop it.
    QString startupNotice() const;
    Tray* tray() const { return tray_.get(); }
    bool listening() const;
    // Handles a message of a later start: "reopen", a link, quitForDisplayMessage, or one of a
    // start in the background.
    void handleMessage(const QString& message);

private:
    void refuse(const QString& reason);
    void installRunnerServices();
    void listenForLaterStarts();
    void takeNotificationClicks();
    void watchMenus();
    void repairSettings();
    void applyDockSetting();
    void wireRadar();
    void wireProducer();
    void startEndpoint();
    void startZoomLink();
    void watchForMeetingStart();
    void createTray();
    void queueStartupTasks();
    void firstStartupTask();

    AppStartupServices services_;
    bool desktopReady_ = false;
    std::shared_ptr<SingleInstance> instance_;
    std::unique_ptr<UrlTargets> urlTargets_;
    std::unique_ptr<QObject> menuWatcher_;
    std::unique_ptr<LocalAPI> endpoint_;
    std::unique_ptr<Tray> tray_;
    std::unique_ptr<QTimer> meetingWatch_;
    bool quitting_ = false;
};

} // namespace larkspan
