#include "shell/app_startup.h"

#include "endpoint/app_routes.h"
#include "endpoint/application_backend.h"
#include "endpoint/endpoint_port.h"
#include "endpoint/install_check.h"
#include "endpoint/local_api.h"
#include "endpoint/updater.h"
#include "engine/event_log.h"
#include "engine/preset_store.h"
#include "meeting/constants.h"
#include "meeting/meeting_engines.h"
#include "meeting/question_radar.h"
#include "meeting/question_radar_wiring.h"
#include "meeting/selector_store.h"
#include "panels/failure_hud.h"
#include "panels/hotkey_manager.h"
#include "panels/interface_links.h"
#include "panels/window_presenter.h"
#include "platform/activation_policy.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/desktop.h"
#include "platform/dispatch.h"
#include "platform/linux/url_scheme_registration.h"
#include "platform/notifier.h"
#include "platform/process_runner.h"
#include "platform/quit_signals.h"
#include "platform/single_instance.h"
#include "platform/user_session.h"
#include "producer/agent_presence.h"
#include "producer/dispatch_from_ui.h"
#include "producer/producer_preflight.h"
#include "producer/producer_readiness.h"
#include "producer/producer_setup.h"
#include "producer/producer_test_run.h"
#include "producer/staging_center.h"
#include "producer/staging_center_hooks.h"
#include "producer/token_store.h"
#include "runner/action_runner.h"
#include "shell/about_window.h"
#include "shell/app_url_targets.h"
#include "shell/headless_hooks.h"
#include "shell/message_box_alert.h"
#include "shell/no_tray_notice.h"
#include "shell/onboarding.h"
#include "shell/settings_window.h"
#include "shell/startup_alerts.h"
#include "shell/startup_notice.h"
#include "shell/support_address.h"
#include "shell/tray.h"
#include "shell/url_scheme.h"
#include "shell/view_entry_points.h"
#include "shell/view_hooks.h"
#include "ui/desktop_offers.h"
#include "ui/settings_nav.h"
#include "ui/symbols.h"
#include "zoomlink/zoom_link.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMenu>
#include <QProcessEnvironment>
#include <QSystemTrayIcon>
#include <QTimer>

namespace larkspan {

namespace {

ActionRunner& runner()
{
    return ActionRunner::shared();
}

// Every settings write of the start-up goes through here, and is saved at once.
template <typename Change> void changeSettings(Change change)
{
    PresetStore& store = runner().store();
    AppSettings settings = store.settings();
    change(settings);
    store.setSettings(settings);
    store.save();
}

// Asks for a fresh platform probe whenever one of the application's menus opens.
class MenuWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMenu*>(watched))
            runner().refreshPlatformStatus();
        return false;
    }
};

// The drain's own cap. The deadline counts from the signal itself, so it holds when the main
// thread is too busy to start the drain at all.
constexpr double quitDeadlineSeconds = 5.0;

template <typename F> void callIfSet(const F& f, ActionRunner& r)
{
    if (f)
        f(r);
}

} // namespace

AppStartupServices AppStartupServices::headless()
{
    AppStartupServices s;
    s.installProblem = [] { return InstallCheck::problemForThisLaunch(); };
    s.interface = std::make_shared<HeadlessInterfaceHooks>();
    s.showOnboarding = [](ActionRunner&) {};
    s.showOnboardingIfNeeded = [](ActionRunner&) {};
    s.preloadQuickPanel = [](ActionRunner&) {};
    s.askProducer = [](const QString& instruction, ActionRunner&) {
        HeadlessInterfaceHooks::report(u"ask", instruction);
    };
    s.showInfoBanner = [](const QString& message) { HeadlessInterfaceHooks::report(u"info", message); };
    s.showSettings = [](ActionRunner&) {
        HeadlessInterfaceHooks::report(u"settings", QStringLiteral("no windows here"));
    };
    s.showAbout = [] {};
    return s;
}

AppStartupServices AppStartupServices::withViews(AlertPresenter* alert)
{
    AppStartupServices s;
    s.views = true;
    s.installProblem = [] { return InstallCheck::problemForThisLaunch(); };
    s.alert = alert;
    WindowPresenterServices windows = WindowPresenter::defaultServices();
    s.activationPolicy = windows.activationPolicy;
    WindowPresenter::installShared(std::move(windows));
    s.interface = std::make_shared<ViewHooks>();
    Onboarding::install();
    // The Quick Panel's "Draft an answer" takes the same road to the producer as every other ask.
    interfaceLinks::setDispatchFromUI([](const QString& instruction, ActionRunner& runner, bool practice) {
        dispatchFromUI(instruction, runner, practice);
    });
    s.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    s.showOnboarding = [](ActionRunner& r) { larkspan::showOnboarding(r); };
    s.showOnboardingIfNeeded = [](ActionRunner& r) { larkspan::showOnboardingIfNeeded(r); };
    s.preloadQuickPanel = [](ActionRunner& r) { larkspan::preloadQuickPanel(r); };
    s.askProducer
        = [](const QString& instruction, ActionRunner& r) { larkspan::askProducer(instruction, r); };
    s.showInfoBanner = [](const QString& message) { FailureHUD::shared().showInfo(message); };
    s.showSettings = [](ActionRunner& r) { SettingsWindow::show(r); };
    interfaceLinks::setOpenSettings([](SettingsTabTag tag, ActionRunner& r) {
        SettingsNav::shared().select(tag);
        SettingsWindow::show(r);
    });
    s.showAbout = [] { AboutWindow::show(); };
    s.closeAlerts = [] { MessageBoxAlert::closeAll(); };
    return s;
}

AppStartup::AppStartup(AppStartupServices services)
    : services_(std::move(services))
{
}

AppStartup::~AppStartup()
{
    if (endpoint_) {
        LocalAPI::setApplicationEndpoint(nullptr);
        endpoint_->stop();
    }
}

std::optional<QString> AppStartup::prepareDesktop()
{
    if (desktopReady_)
        return std::nullopt;
    const platform::DesktopChoice choice = platform::installDesktopFromEnvironment();
    if (!choice.desktop)
        return choice.error;
    meetingEngines::install();
    desktopReady_ = true;
    return std::nullopt;
}

std::optional<int> AppStartup::launch(const QString& openedUrl)
{
    // 1. A copy that must not run says why and starts nothing: no socket, no hotkey, no endpoint.
    if (services_.installProblem) {
        if (const auto problem = services_.installProblem()) {
            refuse(*problem);
            return 1;
        }
    }
    if (const auto problem = prepareDesktop()) {
        console::printErr(QStringLiteral("larkspan: ") + *problem);
        return 1;
    }
    installRunnerServices();

    listenForLaterStarts(); // 2
    takeNotificationClicks(); // 3
    watchMenus(); // 4
    Updater::onUpdateFound // 5
        = [](const Appcast& appcast) { runner().setAvailableUpdate(QVariant::fromValue(appcast)); };
    repairSettings(); // 6, 7, 8
    applyDockSetting(); // 9
    wireRadar(); // 10
    wireProducer(); // 11
    runner().rebuildHotkeys(); // 12
    startEndpoint(); // 13
    startZoomLink(); // 14
    watchForMeetingStart();
    createTray();
    queueStartupTasks(); // 15

    if (!openedUrl.isEmpty())
        handleMessage(openedUrl);
    return std::nullopt;
}

void AppStartup::refuse(const QString& reason)
{
    if (!services_.alert) {
        console::printErr(QStringLiteral("larkspan: ") + reason);
        return;
    }
    if (services_.activationPolicy)
        services_.activationPolicy->setMode(platform::ActivationMode::regular);
    services_.alert->runModal(startupAlerts::installRefusal(reason));
}

void AppStartup::installRunnerServices()
{
    // What the person's session cannot do (no graphical session to open a link in) is written
    // down rather than lost.
    platform::setSessionWarningSink([](const QString& reason) {
        eventLog::log(QStringLiteral("session"), QStringLiteral("WARN"), 0, reason);
    });
    if (!services_.notifier)
        services_.notifier = platform::makeDesktopNotifier();
    ActionRunner::Services services;
    services.interface = services_.interface;
    services.producer = std::make_shared<ApplicationProducerHooks>();
    services.notifier = services_.notifier;
    ActionRunner::installServices(std::move(services));
    // A sync tool or the host's editor may change presets.json while Larkspan runs: the running
    // copy reads it again rather than writing its older state over it.
    runner().store().watchForOutsideChanges();
    // Without windows, standard error is where the host learns that the saved messages could not
    // be read (and whether this session saves anything).
    if (!services_.alert) {
        if (const auto& warning = runner().store().loadWarning())
            console::printErr(QStringLiteral("larkspan: ") + *warning);
    }
}

bool AppStartup::listening() const
{
    return instance_ != nullptr;
}

void AppStartup::listenForLaterStarts()
{
    urlTargets_ = std::make_unique<ApplicationUrlTargets>(services_);
    auto instance = services_.instance ? services_.instance : std::make_shared<SingleInstance>();
    if (instance->listen([this](const QString& message) { handleMessage(message); }))
        instance_ = std::move(instance);
    if (services_.registerScheme) {
        platform::UrlSchemeRegistration::ensure(
            QCoreApplication::applicationFilePath(), Symbols::appIconPath(), [](const QString& problem) {
                eventLog::log(QStringLiteral("url"), QStringLiteral("WARN"), 0, problem);
            });
    }
}

void AppStartup::handleMessage(const QString& message)
{
    const bool quitForDisplay
        = message == quitForDisplayMessage || message == quitForDisplayInBackgroundMessage;
    if (quitForDisplay && !services_.views) {
        console::printErr(QStringLiteral(
            "larkspan: Larkspan was started on the desktop, so this copy without a display quits"));
        eventLog::log(QStringLiteral("quit"), QStringLiteral("INFO"), 0,
            QStringLiteral("a start with a display took the place of this copy without one"));
        dispatch::main().async([this] { requestQuit(); });
        return;
    }
    // A start in the background only wanted Larkspan running: it is.
    if (message == backgroundStartMessage || message == quitForDisplayInBackgroundMessage)
        return;
    if (message == u"reopen" || message == quitForDisplayMessage) {
        // Opening the application again brings up its settings, on the tab selected last.
        dispatch::main().async([show = services_.showSettings] {
            if (show)
                show(runner());
        });
        return;
    }
    urlScheme::handle(message, *urlTargets_);
}

void AppStartup::takeNotificationClicks()
{
    services_.notifier->onActivated(
        [views = services_.views, show = services_.showSettings](const QString& category) {
            // Only a failure has something to look at: the Help tab's diagnostics.
            if (!views || category != u"failure")
                return;
            dispatch::main().async([show] {
                SettingsNav::shared().select(SettingsTabTag::help);
                if (show)
                    show(runner());
            });
        });
}

void AppStartup::watchMenus()
{
    if (!services_.views)
        return;
    menuWatcher_ = std::make_unique<MenuWatcher>();
    QCoreApplication::instance()->installEventFilter(menuWatcher_.get());
}

void AppStartup::repairSettings()
{
    const AppSettings settings = runner().store().settings();
    const QString claude = QStringLiteral("claude");
    const QString claudeTemplate = producerSetup::commandTemplate(claude);
    if (settings.agentKind == claude && !settings.agentCommand.isEmpty()
        && settings.agentCommand != claudeTemplate)
        changeSettings([&](AppSettings& s) { s.agentCommand = claudeTemplate; });
    if (!settings.producerSkills.isEmpty() && QFileInfo(producerSetup::folderPath()).isDir()) {
        // Errors are dropped: the folder is regenerated again at the next start.
        producerSetup::generate(
            settings.producerSkills, settings.hostName, QStringLiteral("workshop"), settings.producerAssets);
    }
    if (settings.appcastURL.isEmpty())
        changeSettings([](AppSettings& s) { s.appcastURL = AppSettings().appcastURL; });
}

void AppStartup::applyDockSetting()
{
    // Off: the window registry adds and removes the Dock presence as ordinary windows come and go.
    if (services_.activationPolicy && runner().store().settings().showDockIcon)
        services_.activationPolicy->setMode(platform::ActivationMode::regular);
}

void AppStartup::wireRadar()
{
    QuestionRadar& radar = QuestionRadar::shared();
    wireQuestionRadarToZoom(radar);
    auto follow = [&radar] {
        radar.setAllowed(runner().store().settings().questionRadar);
        radar.sync();
    };
    QObject::connect(&runner().store(), &PresetStore::settingsChanged, &radar, follow);
    follow();
}

void AppStartup::wireProducer()
{
    StagingCenterHooks hooks;
    hooks.sendFreeText = [](const QString& text) { runner().sendFreeText(text); };
    hooks.agentConnState = [] { return runner().store().settings().agentConnState; };
    hooks.producerRehearsed = [] { return runner().store().settings().producerRehearsed; };
    hooks.surfaceOnArrival = [] { return runner().store().settings().surfaceOnArrival; };
    // Where the desktop offers no global hotkeys, no combination opens the panel.
    hooks.quickPanelShortcutLabel
        = [] { return DesktopOffers::of(runner()).globalHotkeys ? runner().panelComboText() : QString(); };
    hooks.quickPanelVisible
        = [interface = services_.interface] { return interface->isVisible(quickPanelWindowId); };
    hooks.markConnected = [](const QString& detail) {
        changeSettings([](AppSettings& s) {
            s.agentConnState = QStringLiteral("connected");
            s.agentConnDetail.clear();
        });
        ProducerTestRun::shared().setState(QStringLiteral("connected"));
        ProducerTestRun::shared().setDetail(detail);
    };
    hooks.markRehearsed = [] { changeSettings([](AppSettings& s) { s.producerRehearsed = true; }); };
    hooks.surfaceQuickPanel = [interface = services_.interface] { interface->surfaceQuickPanel(runner()); };
    hooks.showInfoBanner = services_.showInfoBanner;
    installStagingCallbacks(StagingCenter::shared(), std::move(hooks));
    // Whether the agent's Claude Code is here, so Home and the tray never call a connection ready
    // that no ask could use.
    agentPresence::refresh();

    ProducerTestRun::shared().saveConnection = [](const QString& state, const QString& detail) {
        changeSettings([&](AppSettings& s) {
            s.agentConnState = state;
            s.agentConnDetail = detail;
        });
    };
}

void AppStartup::startEndpoint()
{
    const quint16 port = endpointPortFromEnvironment();
    endpoint_ = std::make_unique<LocalAPI>(LocalAPI::Options { port });
    endpoint_->setBackend(std::make_shared<ApplicationBackend>());
    endpoint_->routes().setTrustedPort(port);
    appRoutes::plugInto(endpoint_->routes());
    LocalAPI::setApplicationEndpoint(endpoint_.get());
    // A port that is taken is logged by the endpoint, which tries it again until it is free; the
    // application runs on meanwhile.
    endpoint_->start();
}

void AppStartup::startZoomLink()
{
    ZoomLink& link = ZoomLink::shared();
    // The keyring may wait for a person to answer its dialog: never on the main thread.
    link.deleteSecret
        = [](const QString& account) { dispatch::global([account] { tokenStore::remove(account); }); };
    link.onMeetingChange = [] { runner().refreshPlatformStatus(); };
    link.start();
}

void AppStartup::watchForMeetingStart()
{
    // The producer's preflight runs when the meeting goes live, and the status probe is what
    // notices that. The menu, the panel and the Home tab probe only while someone looks at them,
    // so a ready producer has the probe run on its own as well.
    meetingWatch_ = std::make_unique<QTimer>();
    meetingWatch_->setInterval(int(services_.meetingWatchSeconds * 1000));
    QObject::connect(meetingWatch_.get(), &QTimer::timeout, [] {
        if (producerReadiness(runner().store().settings()).ready())
            runner().refreshPlatformStatus();
    });
    meetingWatch_->start();
}

void AppStartup::createTray()
{
    if (!services_.views)
        return;
    TrayActions actions;
    actions.fixPermission = [show = services_.showOnboarding] { callIfSet(show, runner()); };
    actions.offerUpdate = [] {
        const QVariant update = runner().availableUpdate();
        if (update.canConvert<Appcast>())
            Updater::offer(update.value<Appcast>());
    };
    actions.showAbout = services_.showAbout;
    actions.showSettings = [show = services_.showSettings] { callIfSet(show, runner()); };
    actions.quit = [this] { requestQuit(); };
    actions.liveHotkey = [](const QString& name) { return HotkeyManager::shared().liveCombination(name); };
    tray_ = std::make_unique<Tray>(runner(), QuestionRadar::shared(), *services_.interface,
        std::move(actions), [] { return steadyClock().wallNow(); });
    // Shown even without a tray host: Qt puts it up should one appear later.
    tray_->icon().show();
    if (services_.trayAvailable && !services_.trayAvailable())
        new NoTrayNotice(HotkeyManager::shared(), tray_.get());
}

QString AppStartup::startupNotice() const
{
    StartupNoticeInputs in;
    in.views = services_.views;
    in.trayShown = services_.views && tray_ && (!services_.trayAvailable || services_.trayAvailable());
    if (endpoint_)
        in.endpoint = endpoint_->status();
    return larkspan::startupNotice(in);
}

void AppStartup::queueStartupTasks()
{
    dispatch::main().async([this] { firstStartupTask(); });
    dispatch::main().async([] {
        const AppSettings settings = runner().store().settings();
        auto* watcher = new QFutureWatcher<QString>(QCoreApplication::instance());
        QObject::connect(watcher, &QFutureWatcher<QString>::finished, watcher, [watcher, settings] {
            eventLog::log(QStringLiteral("selector-pack"), QStringLiteral("INFO"), 0, watcher->result());
            watcher->deleteLater();
            if (!settings.appcastURL.isEmpty())
                Updater::check(settings.appcastURL, false, [](const QString&) {});
        });
        // The refresh downloads on the pool; the start-up carries on meanwhile.
        watcher->setFuture(SelectorStore::updateFromRemote(Constants::packURL(settings.selectorPackURL)));
    });
}

void AppStartup::firstStartupTask()
{
    callIfSet(services_.showOnboardingIfNeeded, runner());
    callIfSet(services_.preloadQuickPanel, runner());
    const auto& warning = runner().store().loadWarning();
    if (!warning || !services_.alert)
        return;
    if (services_.activationPolicy)
        services_.activationPolicy->setMode(platform::ActivationMode::regular);
    const int answer = services_.alert->runModal(startupAlerts::unreadablePresets(*warning));
    startupAlerts::answerUnreadablePresets(
        answer, platform::userSession().workspace(), SelectorStore::supportDir(), supportContactAddress);
}

void AppStartup::quitOnSignals()
{
    platform::installQuitDeadline(
        quitDeadlineSeconds,
        // No agent outlives the application, even when the main thread never gets to the drain.
        [] { platform::endEveryChildGroup(); },
        [] {
            eventLog::log(QStringLiteral("quit"), QStringLiteral("WARN"), 0,
                QStringLiteral("the quit did not finish within 5 s, so Larkspan ended without waiting"));
        });
    watchQuitSignals([this] { requestQuit(); });
}

void AppStartup::requestQuit()
{
    if (quitting_)
        return;
    quitting_ = true;
    platform::armQuitDeadline();
    // A modal alert would hold the quit: the application will not close a window that is asking.
    if (services_.closeAlerts)
        services_.closeAlerts();
    // No agent outlives the application: their groups are ended while the queue drains, and
    // the quit waits for the last SIGKILL (an agent started during the drain is ended too).
    platform::endEveryChildGroup();
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        platform::endEveryChildGroup();
        platform::waitForChildGroups(platform::childGroupKillDelay + 0.5);
    });
    runner().drainThenReply();
}

} // namespace larkspan
