/*
 * Builds a Quick Panel on fakes and drives it step by step from a test. The constructor wires a
 * staging area, radar and connection to a shared harness with a manual clock. After that the model
 * is either built directly, with its outside calls recorded, or built by the shared presenter
 * inside a real window. Helpers feed in asks, replies and questions, then pump the event loop so
 * that the results have arrived when they return.
 */
#include "quick_panel_fixture.h"

#include "panels/interface_links.h"
#include "panels/quick_panel.h"
#include "panels/quick_panel_view.h"
#include "panels/window_presenter.h"
#include "ui/view_scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

namespace larkspan::testing {

namespace {

struct SilentChild : platform::RunningProcess {
    qint64 pid() const override { return 4343; }
    bool isRunning() const override { return running; }
    void terminate() override { running = false; }
    bool running = true;
};

} // namespace

// Drops the exit handler, so no exit is ever reported, even after terminate().
platform::Launch SilentAgentRunner::start(const platform::ProcessSpec&, ExitHandler)
{
    std::lock_guard lock(mutex_);
    ++started_;
    return { std::make_shared<SilentChild>(), {} };
}

int SilentAgentRunner::started() const
{
    std::lock_guard lock(mutex_);
    return started_;
}

QuickPanelWorld::QuickPanelWorld()
{
    // The staging options hold plain pointers to the clock and the agent, which works because both
    // are declared before `staging` and so are destroyed after it.
    platform::installSecretStore(secrets);
    StagingCenter::Options options;
    options.clock = &h.clock;
    options.runner = &agent;
    options.shell = QStringLiteral("/bin/test-shell");
    options.watchdogDelay = 3600;
    staging = std::make_unique<StagingCenter>(options);
    zoom.start();
    radar.setHarvest([this] {
        std::lock_guard lock(feedMutex_);
        return feed_;
    });
    radar.setAllowed(true);
    h.changeSettings([](AppSettings& s) { s.questionRadar = true; });
    interfaceLinks::clearRecorded();
}

QuickPanelWorld::~QuickPanelWorld()
{
    // The model goes while the secret store is still installed; the other members are destroyed
    // after it is removed.
    model.reset();
    platform::installSecretStore(nullptr);
}

QuickPanelModelServices QuickPanelWorld::services()
{
    QuickPanelModelServices s;
    s.mainAfter = manualScheduler(h.clock);
    s.now = [this] { return h.clock.wallNow(); };
    s.hidePanel = [this] { calls << QStringLiteral("hide"); };
    s.makeKey = [this] { ++keyRequests; };
    s.resizePanel = [this](double height) { resizes << height; };
    s.openSettings
        = [this](SettingsTabTag tab) { calls << QStringLiteral("settings:") + settingsTabText(tab); };
    s.showInfo = [this](const QString& m) { calls << QStringLiteral("info:") + m; };
    s.openUrl = [this](const QUrl& url) {
        // A file URL for /tmp/a.pdf is recorded as "open:/tmp/a.pdf"; a URL that is not a local
        // file leaves just "open:".
        calls << QStringLiteral("open:") + url.toLocalFile();
        return true;
    };
    s.reveal = [this](const QString& path) {
        calls << QStringLiteral("reveal:") + path;
        return true;
    };
    s.screenAvailableHeight = [this] { return screenHeight; };
    s.screenReader = [this] { return screenReader; };
    s.producerFolder = [this] { return folder.path(); };
    return s;
}

void QuickPanelWorld::showThroughPresenter(std::function<double()> availableHeight)
{
    if (!availableHeight)
        availableHeight
            = [] { return double(QGuiApplication::primaryScreen()->availableGeometry().height()); };
    WindowPresenter::installShared(WindowPresenter::defaultServices());
    // The factory captures this world, so clear it with setContent({}) before the world goes.
    // Settings, info, open and reveal calls are still recorded, and `now` still reads the manual
    // clock.
    QuickPanel::setContent([this, availableHeight](ActionRunner&, bool compact) -> QWidget* {
        QuickPanelModelServices s = services();
        s.mainAfter = realTimeScheduler();
        s.hidePanel = [] { WindowPresenter::shared().hide(QuickPanel::id); };
        s.makeKey = [] { WindowPresenter::shared().makeKey(QuickPanel::id); };
        s.resizePanel = [](double h) { WindowPresenter::shared().resizePanel(QuickPanel::id, h); };
        s.screenAvailableHeight = [availableHeight] { return std::optional<double>(availableHeight()); };
        return new QuickPanelView(
            new QuickPanelModel({ *this->h.runner, radar, *staging, zoom, edit, finder }, compact, s));
    });
}

QuickPanelModel& QuickPanelWorld::makeModel(bool compact)
{
    // Destroys the old model before the new one is built, so two never observe the same objects;
    // references returned earlier dangle from here.
    model.reset();
    model = std::make_unique<QuickPanelModel>(
        QuickPanelModel::Observed { *h.runner, radar, *staging, zoom, edit, finder }, compact, services());
    return *model;
}

void QuickPanelWorld::ask(const QString& text, bool practice)
{
    // Counted before the dispatch, so a start that happens at once is not missed. The wait uses
    // real time and handles no events; after five seconds it gives up without failing the test.
    const int before = agent.started();
    staging->dispatch(text, QStringLiteral("agent --go"), {}, practice);
    QElapsedTimer t;
    t.start();
    while (agent.started() == before && t.elapsed() < 5000)
        QThread::msleep(1);
    pump();
}

void QuickPanelWorld::reply(const QString& text, StagedKind kind, const QString& note, const QString& skill)
{
    staging->stage(text, note, skill, kind);
    pump();
}

void QuickPanelWorld::questions(const QList<QPair<QString, QString>>& messages)
{
    {
        // The lock ends with this block because the harvest callback takes the same non-recursive
        // mutex during the poll. Each call replaces the previous feed.
        std::lock_guard lock(feedMutex_);
        feed_.clear();
        for (const auto& [sender, body] : messages) {
            if (!sender.isEmpty())
                feed_ << RadarText { QStringLiteral("AXStaticText"), 20,
                    sender + QStringLiteral(" to Everyone") };
            feed_ << RadarText { QStringLiteral("AXTextArea"), 21, body };
        }
    }
    radar.pollNow();
    pump();
}

void QuickPanelWorld::setItems(const QList<QuickItem>& items)
{
    h.changeSettings([&](AppSettings& s) { s.quickItems = items; });
}

void QuickPanelWorld::advance(double seconds)
{
    h.clock.advance(seconds);
    pump();
}

void QuickPanelWorld::pump()
{
    // Handling one event can post another, so several rounds run, with a fixed limit so that work
    // which keeps reposting itself cannot hang the test.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace larkspan::testing
