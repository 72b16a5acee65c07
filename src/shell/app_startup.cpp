#include "shell/app_startup.h"

#include "endpoint/app_routes.h"
#include "endpoint/application_backend.h"
#include "endpoint/local_api.h"
#include "endpoint/updater.h"
#include "engine/action_runner.h"
#include "engine/event_log.h"
#include "engine/preset_store.h"
#include "meeting/constants.h"
#include "meeting/meeting_engines.h"
#include "meeting/question_radar.h"
#include "meeting/question_radar_wiring.h"
#include "meeting/selector_store.h"
#include "platform/console.h"
#include "platform/desktop.h"
#include "platform/dispatch.h"
#include "platform/notifier.h"
#include "platform/process_runner.h"
#include "platform/user_session.h"
#include "producer/producer_preflight.h"
#include "producer/producer_setup.h"
#include "producer/producer_test_state.h"
#include "producer/staging_center.h"
#include "producer/staging_center_hooks.h"
#include "producer/token_store.h"
#include "shell/headless_hooks.h"
#include "zoomlink/zoom_link.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProcessEnvironment>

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

} // namespace

quint16 endpointPortFromEnvironment()
{
    bool ok = false;
    const uint port = qEnvironmentVariable("LARKSPAN_ENDPOINT_PORT").trimmed().toUInt(&ok);
    return ok && port > 0 && port <= 65535 ? static_cast<quint16>(port) : LocalAPI::port;
}

AppStartup::AppStartup() = default;

AppStartup::~AppStartup()
{
    if (endpoint_)
        endpoint_->stop();
}

std::optional<QString> AppStartup::prepareDesktop()
{
    const platform::DesktopChoice choice = platform::installDesktopFromEnvironment();
    if (!choice.desktop)
        return choice.error;
    meetingEngines::install();
    return std::nullopt;
}

void AppStartup::launch()
{
    // What the person's session cannot do (no graphical session to open a link in) is written
    // down rather than lost.
    platform::setSessionWarningSink([](const QString& reason) {
        eventLog::log(QStringLiteral("session"), QStringLiteral("WARN"), 0, reason);
    });
    ActionRunner::Services services;
    services.interface = std::make_shared<HeadlessInterfaceHooks>();
    services.producer = std::make_shared<ApplicationProducerHooks>();
    services.notifier = platform::makeDesktopNotifier();
    ActionRunner::installServices(std::move(services));
    // Without windows, standard error is where the host learns that the saved messages could not
    // be read (and whether this session saves anything).
    if (const auto& warning = runner().store().loadWarning())
        console::printErr(QStringLiteral("larkspan: ") + *warning);

    Updater::onUpdateFound
        = [](const Appcast& appcast) { runner().setAvailableUpdate(QVariant::fromValue(appcast)); };
    repairSettings();
    wireRadar();
    wireProducer();
    startEndpoint();
    startZoomLink();
    queueStartupTasks();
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
    hooks.quickPanelShortcutLabel = [] { return runner().panelComboText(); };
    hooks.markConnected = [](const QString& detail) {
        changeSettings([](AppSettings& s) {
            s.agentConnState = QStringLiteral("connected");
            s.agentConnDetail.clear();
        });
        ProducerTestState::shared().setState(QStringLiteral("connected"));
        ProducerTestState::shared().setDetail(detail);
    };
    hooks.markRehearsed = [] { changeSettings([](AppSettings& s) { s.producerRehearsed = true; }); };
    hooks.surfaceQuickPanel = [] {
        runner();
        HeadlessInterfaceHooks::report(
            u"panel", QStringLiteral("a staged reply is waiting in the Quick Panel"));
    };
    hooks.showInfoBanner = [](const QString& message) { HeadlessInterfaceHooks::report(u"info", message); };
    installStagingCallbacks(StagingCenter::shared(), std::move(hooks));

    ProducerTestState::shared().saveConnection = [](const QString& state, const QString& detail) {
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
    // A port that is taken is logged by the endpoint; the application runs on without it.
    endpoint_->start();
}

void AppStartup::startZoomLink()
{
    ZoomLink& link = ZoomLink::shared();
    link.deleteSecret = [](const QString& account) { tokenStore::remove(account); };
    link.onMeetingChange = [] { runner().refreshPlatformStatus(); };
    link.start();
}

void AppStartup::queueStartupTasks()
{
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

void AppStartup::requestQuit()
{
    if (quitting_)
        return;
    quitting_ = true;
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
