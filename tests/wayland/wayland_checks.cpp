// Tests on a Wayland session (scripts/wayland-session): hotkeys through the desktop's
// GlobalShortcuts portal pressed on KWin's own keyboard, and sends into a Wayland-native Chromium.
// Outside such a session, or where Chromium is missing, the run skips (exit 77).

#include "../desktop/accessible_page.h"
#include "../desktop/meet_page_server.h"
#include "engine/event_log.h"
#include "meeting/meet_chat_posts.h"
#include "meeting/meet_engine.h"
#include "meeting/selector_store.h"
#include "meeting/zoom_engine.h"
#include "panels/hotkey_manager.h"
#include "platform/desktop.h"
#include "platform/linux/atspi_backend.h"
#include "platform/linux/data_control_pasteboard.h"
#include "platform/linux/kwin_keyboard_holder.h"
#include "platform/linux/portal_hotkeys.h"
#include "platform/text.h"
#include "temp_home.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <QApplication>
#include <QDateTime>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <random>
#include <thread>
#include <vector>

// Readable failures for the texts the tests compare.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace larkspan::testing {

namespace {

using Steady = std::chrono::steady_clock;
using Status = platform::HotkeyOutcome::Status;

MeetPageServer* server = nullptr;
std::unique_ptr<TempHome> home;

double secondsSince(Steady::time_point start)
{
    return std::chrono::duration<double>(Steady::now() - start).count();
}

// Serves events while waiting, so bus signals and the page's reports arrive.
bool pumpUntil(double seconds, const std::function<bool()>& test)
{
    const auto start = Steady::now();
    while (!test()) {
        if (secondsSince(start) > seconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// KWin's report of who holds the keyboard, one for the whole run: its script is loaded under this
// process's name, which a second one would take again while KWin still unloads the first.
platform::KWinKeyboardHolder* keyboardHolder()
{
    static platform::KWinKeyboardHolder* holder = platform::KWinKeyboardHolder::start().release();
    return holder;
}

// Presses chords on KWin's keyboard, as a person would.
bool pressKeys(const QStringList& chords)
{
    QProcess keys;
    keys.setProcessChannelMode(QProcess::ForwardedChannels);
    keys.start(binaryPath(QStringLiteral("wayland_fake_keys")), chords);
    return keys.waitForFinished(10000) && keys.exitCode() == 0;
}

QList<platform::HotkeyOutcome> commit(
    platform::PortalHotkeyBackend& backend, const QList<platform::HotkeyBinding>& set)
{
    QList<platform::HotkeyOutcome> answer;
    bool answered = false;
    auto c = QObject::connect(&backend, &platform::HotkeyBackend::settled, [&](const auto& o) {
        answer = o;
        answered = true;
    });
    backend.commit(set);
    pumpUntil(15, [&] { return answered; });
    QObject::disconnect(c);
    return answer;
}

// Gives an action of our shortcut component another key in the desktop's own settings service, as
// a person would in the desktop's shortcut settings. Answers whether the desktop took it.
bool reassignInDesktopSettings(const QString& shortcutId, int qtKeys)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.kde.kglobalaccel");
    const QDBusMessage all = bus.call(QDBusMessage::createMethodCall(service, QStringLiteral("/kglobalaccel"),
        QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("allComponents")));
    QList<QDBusObjectPath> components;
    if (!all.arguments().isEmpty())
        all.arguments().first().value<QDBusArgument>() >> components;
    for (const QDBusObjectPath& path : std::as_const(components)) {
        QDBusMessage names = QDBusMessage::createMethodCall(service, path.path(),
            QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("shortcutNames"));
        names << QStringLiteral("default"); // the context; an empty one names none
        const QStringList ids = bus.call(names).arguments().value(0).toStringList();
        if (!ids.contains(shortcutId))
            continue;
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, path.path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.kglobalaccel.Component") << QStringLiteral("uniqueName");
        const QString component
            = bus.call(get).arguments().value(0).value<QDBusVariant>().variant().toString();
        QDBusMessage set = QDBusMessage::createMethodCall(service, QStringLiteral("/kglobalaccel"),
            QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("setForeignShortcut"));
        set << QStringList { component, shortcutId, component, shortcutId }
            << QVariant::fromValue(QList<int> { qtKeys });
        return bus.call(set).type() == QDBusMessage::ReplyMessage;
    }
    return false;
}

QList<platform::HotkeyBinding> panelAndItem()
{
    return {
        { 1, QStringLiteral("panel"), QStringLiteral("Open the Quick Panel"), 1, 0x900, QStringLiteral("s") },
        { 2, QStringLiteral("item:preset:break"), QStringLiteral("Send the message “break”"), 18, 0x900,
            QStringLiteral("1") },
    };
}

} // namespace

TEST(WaylandHotkeys, APressOnKWinsKeyboardReachesTheHotkeyWhateverIsInFront)
{
    platform::PortalHotkeyBackend backend;
    QList<quint32> pressed;
    QObject::connect(&backend, &platform::HotkeyBackend::pressed, [&](quint32 id) { pressed << id; });
    const auto bound = Steady::now();
    ASSERT_EQ(commit(backend, panelAndItem()), QList<platform::HotkeyOutcome>(2, { Status::live, {} }));
    std::printf("[measured] hotkeys bound through the portal: %.3f s\n", secondsSince(bound));

    const auto start = Steady::now();
    ASSERT_TRUE(pressKeys({ QStringLiteral("ctrl+alt+s") }));
    EXPECT_TRUE(pumpUntil(5, [&] { return !pressed.isEmpty(); }));
    std::printf("[measured] key press to hotkey: %.3f s (helper included)\n", secondsSince(start));
    EXPECT_EQ(pressed, QList<quint32> { 1 });

    // Rebinding the set keeps one component: the same keys still reach the new ids.
    QList<platform::HotkeyBinding> again = panelAndItem();
    again[0].id = 3;
    again[1].id = 4;
    ASSERT_EQ(commit(backend, again), QList<platform::HotkeyOutcome>(2, { Status::live, {} }));
    pressed.clear();
    ASSERT_TRUE(pressKeys({ QStringLiteral("ctrl+alt+1") }));
    EXPECT_TRUE(pumpUntil(5, [&] { return !pressed.isEmpty(); }));
    EXPECT_EQ(pressed, QList<quint32> { 4 });
}

// The desktop's settings say which keys run our hotkey: that is what Larkspan shows, and those
// keys are what press it.
TEST(WaylandHotkeys, ACombinationTheDesktopBoundDifferentlyIsShownAsTheDesktopBoundIt)
{
    // Qt 5's key codes, as the desktop's settings service takes them.
    constexpr int ctrl = 0x04000000, shift = 0x02000000, alt = 0x08000000;
    platform::PortalHotkeyBackend backend;
    QList<quint32> pressed;
    QObject::connect(&backend, &platform::HotkeyBackend::pressed, [&](quint32 id) { pressed << id; });
    ASSERT_EQ(commit(backend, panelAndItem()).value(0).status, Status::live);
    ASSERT_TRUE(reassignInDesktopSettings(QStringLiteral("panel"), ctrl | shift | 'P'));
    // The desktop keeps what its settings say for the whole session: the checks after this one
    // press Ctrl+Alt+S.
    struct PutBack {
        ~PutBack() { reassignInDesktopSettings(QStringLiteral("panel"), ctrl | alt | 'S'); }
    } putBack;

    QList<platform::HotkeyBinding> again = panelAndItem();
    again[0].id = 5;
    again[1].id = 6;
    const QList<platform::HotkeyOutcome> outcomes = commit(backend, again);
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[0], (platform::HotkeyOutcome { Status::live, QStringLiteral("Ctrl+Shift+P") }));
    EXPECT_EQ(outcomes[1], (platform::HotkeyOutcome { Status::live, {} }));
    ASSERT_TRUE(pressKeys({ QStringLiteral("ctrl+shift+p") }));
    EXPECT_TRUE(pumpUntil(5, [&] { return !pressed.isEmpty(); }));
    EXPECT_EQ(pressed, QList<quint32> { 5 });
}

TEST(WaylandHotkeys, WithoutGlobalShortcutsNothingIsLiveAndTheLogSaysWhatToBind)
{
    // A bus where no portal answers stands for a desktop without GlobalShortcuts. It starts no
    // services of its own: a session bus's configuration would start the portal on first call.
    QTemporaryDir folder;
    QFile config(folder.filePath(QStringLiteral("bus.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                 "</busconfig>\n");
    config.close();
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
            QStringLiteral("--print-address") });
    ASSERT_TRUE(daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    {
        QDBusConnection bare = QDBusConnection::connectToBus(address, QStringLiteral("no-portal"));
        HotkeyManager manager(std::make_unique<platform::PortalHotkeyBackend>(bare));
        bool unavailable = false;
        HotkeyRequest request;
        request.panelKey = QStringLiteral("s");
        request.panelMods = { ShortcutModifier::command, ShortcutModifier::option };
        request.panelToggle = [] {};
        request.settled = [&](const QStringList&, bool none) { unavailable = none; };
        manager.rebuild(request);
        EXPECT_TRUE(pumpUntil(10, [&] { return unavailable; }));
        EXPECT_EQ(manager.liveCombination(HotkeyManager::panelName), std::nullopt);
        bool logged = false;
        for (const QString& line : eventLog::tail(20))
            logged = logged || line.contains(QStringLiteral("larkspan larkspan://panel"));
        EXPECT_TRUE(logged);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("no-portal"));
    daemon.terminate();
    daemon.waitForFinished(5000);
}

namespace {

// The process that owns `name` on the session bus; none when nothing does.
std::optional<uint> ownerProcess(const QString& name)
{
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(name);
    return pid.isValid() ? std::optional<uint>(pid.value()) : std::nullopt;
}

int logLinesContaining(const QString& words)
{
    int count = 0;
    for (const QString& line : eventLog::tail(200))
        count += line.contains(words) ? 1 : 0;
    return count;
}

} // namespace

// The desktop's portal crashes or is updated (killed here, the portal itself and its KDE back end
// in turn) and the bus starts it again: the hotkey works again within seconds, and the log says
// once that it stopped and once that it is back.
TEST(WaylandHotkeys, AfterTheDesktopsPortalRestartsTheHotkeyWorksAgain)
{
    const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");
    const QString backEndName = QStringLiteral("org.freedesktop.impl.portal.desktop.kde");
    const QString stopped = QStringLiteral("shortcut service stopped");
    const QString back = QStringLiteral("shortcut service is back");
    HotkeyManager manager(std::make_unique<platform::PortalHotkeyBackend>());
    int presses = 0;
    HotkeyRequest request;
    request.panelKey = QStringLiteral("s");
    request.panelMods = { ShortcutModifier::command, ShortcutModifier::option };
    request.panelToggle = [&] { ++presses; };
    manager.rebuild(request);
    ASSERT_TRUE(pumpUntil(15, [&] { return manager.liveCombination(HotkeyManager::panelName).has_value(); }));
    const int stoppedBefore = logLinesContaining(stopped);
    const int backBefore = logLinesContaining(back);

    constexpr int rounds = 10;
    int working = 0;
    QStringList seconds;
    for (int round = 0; round < rounds; ++round) {
        const QString name = round % 2 == 0 ? portalName : backEndName;
        const std::optional<uint> pid = ownerProcess(name);
        ASSERT_TRUE(pid) << "round " << round << ": nothing owns " << name.toStdString();
        ASSERT_EQ(::kill(pid_t(*pid), SIGKILL), 0);
        const auto start = Steady::now();
        ASSERT_TRUE(pumpUntil(5, [&] { return ownerProcess(name) != pid; }));
        // The host presses the hotkey now and then until it works.
        presses = 0;
        bool works = false;
        while (!works && secondsSince(start) < 15) {
            ASSERT_TRUE(pressKeys({ QStringLiteral("ctrl+alt+s") }));
            works = pumpUntil(1, [&] { return presses > 0; });
        }
        seconds << QString::number(secondsSince(start), 'f', 1);
        working += works ? 1 : 0;
        EXPECT_TRUE(works) << "round " << round << ": the hotkey never worked again after "
                           << name.toStdString() << " was killed";
    }
    std::printf("[measured] the hotkey worked again after the portal was killed: %d of %d (seconds: %s)\n",
        working, rounds, qPrintable(seconds.join(u", ")));
    EXPECT_EQ(logLinesContaining(stopped) - stoppedBefore, rounds);
    EXPECT_EQ(logLinesContaining(back) - backBefore, rounds);
}

namespace {

QString chromiumPath()
{
    for (const char* name : { "chromium", "chromium-browser" }) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// A Wayland-native Chromium on the call page, its pages open to the accessibility bus.
class Chromium {
public:
    // `page` names the page to open (the call by default).
    bool start(const QString& page = server->url())
    {
        const int loads = server->pageLoads();
        QProcessEnvironment environment = home->environment();
        environment.insert(QStringLiteral("ACCESSIBILITY_ENABLED"), QStringLiteral("1"));
        process_.setProcessEnvironment(environment);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(chromiumPath(),
            { QStringLiteral("--ozone-platform=wayland"), QStringLiteral("--no-sandbox"),
                QStringLiteral("--user-data-dir=") + home->path() + QStringLiteral("/chromium"),
                QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
                QStringLiteral("--password-store=basic"), QStringLiteral("--disable-gpu"),
                QStringLiteral("--disable-extensions"), QStringLiteral("--disable-component-update"),
                QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-sync"),
                QStringLiteral("--force-renderer-accessibility"), QStringLiteral("--window-size=1000,760"),
                page });
        return process_.waitForStarted(10000) && pumpUntil(30, [&] { return server->pageLoads() > loads; });
    }
    // Opens `page` in another window of the running browser.
    bool openWindow(const QString& page)
    {
        const int loads = server->pageLoads();
        QProcess opener;
        opener.setProcessEnvironment(process_.processEnvironment());
        opener.start(chromiumPath(),
            { QStringLiteral("--ozone-platform=wayland"), QStringLiteral("--no-sandbox"),
                QStringLiteral("--user-data-dir=") + home->path() + QStringLiteral("/chromium"),
                QStringLiteral("--new-window"), page });
        return opener.waitForFinished(20000) && pumpUntil(30, [&] { return server->pageLoads() > loads; });
    }
    qint64 pid() const { return process_.processId(); }
    void stop()
    {
        process_.kill();
        process_.waitForFinished(10000);
    }
    ~Chromium() { stop(); }

private:
    QProcess process_;
};

void writePresets(const QString& text, const QJsonObject& settings = {})
{
    const QString folder = home->dataHome() + QStringLiteral("/Larkspan");
    QDir().mkpath(folder);
    QFile presets(folder + QStringLiteral("/presets.json"));
    ASSERT_TRUE(presets.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QJsonObject preset { { QStringLiteral("id"), QStringLiteral("break") },
        { QStringLiteral("label"), QStringLiteral("Break") }, { QStringLiteral("text"), text } };
    presets.write(QJsonDocument(QJsonObject { { QStringLiteral("settings"), settings },
                                    { QStringLiteral("presets"), QJsonArray { preset } } })
                      .toJson());
}

// The real desktop, installed for as long as this lives: the engine reaches applications through
// the installed desktop, as in the application.
class InstalledRealDesktop {
public:
    InstalledRealDesktop()
    {
        if (desktop_)
            platform::installDesktop(desktop_);
    }
    ~InstalledRealDesktop() { platform::installDesktop(before_); }
    const std::shared_ptr<platform::Desktop>& desktop() const { return desktop_; }

private:
    std::shared_ptr<platform::Desktop> before_ = platform::currentDesktop();
    std::shared_ptr<platform::Desktop> desktop_ = platform::chooseDesktop(QStringLiteral("atspi")).desktop;
};

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    double seconds = 0;
};

// The real desktop, and the window system the application picks for itself.
QProcessEnvironment realDesktop()
{
    QProcessEnvironment environment = home->environment();
    environment.remove(QStringLiteral("LARKSPAN_DESKTOP"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

CliRun larkspanSend()
{
    QProcess cli;
    cli.setProcessEnvironment(realDesktop());
    const auto start = Steady::now();
    cli.start(binaryPath(QStringLiteral("larkspan")), { QStringLiteral("send"), QStringLiteral("break") });
    CliRun run;
    // The page's server lives on this thread: serve it while the command runs.
    pumpUntil(90, [&] { return cli.state() == QProcess::NotRunning; });
    run.seconds = secondsSince(start);
    run.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    run.out = QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(cli.readAllStandardError()).trimmed();
    return run;
}

// The method calls this process makes on the session bus, and those made to it (the compositor's
// reports), as a monitor on the bus sees them: "→ interface.member" and "← interface.member".
class SessionBusCalls {
public:
    ~SessionBusCalls()
    {
        monitor_.kill();
        monitor_.waitForFinished(5000);
    }
    bool start()
    {
        me_ = QDBusConnection::sessionBus().baseService();
        monitor_.start(QStringLiteral("dbus-monitor"),
            { QStringLiteral("--session"), QStringLiteral("type='method_call',sender='%1'").arg(me_),
                QStringLiteral("type='method_call',destination='%1'").arg(me_) });
        return monitor_.waitForStarted(5000) && settle();
    }
    // The calls since the last take, counted by direction, interface and member.
    QMap<QString, int> take()
    {
        QMap<QString, int> counts;
        if (!settle())
            return counts;
        const QStringList lines = QString::fromUtf8(seen_).split(u'\n');
        seen_.clear();
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            if (!line.startsWith(QLatin1String("method call")) || lines.value(i + 1).contains(markerPrefix))
                continue;
            const auto field = [&](const QString& name) {
                const int at = line.indexOf(name + u'=');
                return at < 0 ? QString()
                              : line.mid(at + name.size() + 1).section(u';', 0, 0).section(u' ', 0, 0);
            };
            const QString arrow
                = field(QStringLiteral("sender")) == me_ ? QStringLiteral("→ ") : QStringLiteral("← ");
            ++counts[arrow + field(QStringLiteral("interface")) + u'.' + field(QStringLiteral("member"))];
        }
        return counts;
    }

private:
    static inline const QString markerPrefix = QStringLiteral("larkspan-figures-marker-");

    // A call of ours the monitor must see: once it has, it has seen every earlier one.
    bool settle()
    {
        const QString marker = markerPrefix + QString::number(++markers_);
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("NameHasOwner"));
        ask << marker;
        return pumpUntil(10, [&] {
            QDBusConnection::sessionBus().call(ask);
            seen_ += monitor_.readAllStandardOutput();
            return seen_.contains(marker.toUtf8());
        });
    }

    QProcess monitor_;
    QString me_;
    QByteArray seen_;
    int markers_ = 0;
};

} // namespace

// The text has a character no key of the keyboard makes: it can only arrive by paste.
TEST(WaylandSend, TheCommandLinePostsIntoWaylandChromium)
{
    Chromium chromium;
    ASSERT_TRUE(chromium.start());
    std::this_thread::sleep_for(std::chrono::seconds(2)); // the page reaches the bus after its frame
    const QStringList texts = { QStringLiteral("Ten-minute break — back at :40"),
        QStringLiteral("Welcome back!"), QStringLiteral("Slides: café-notes.pdf — page 3") };
    for (const QString& text : texts) {
        writePresets(text);
        const CliRun run = larkspanSend();
        std::printf("[measured] larkspan send on Wayland: %.2f s (exit %d)\n", run.seconds, run.exitCode);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, QStringLiteral("Sent to Google Meet chat"));
        EXPECT_TRUE(pumpUntil(3, [&] { return server->posted().contains(text); })) << text.toStdString();
    }
    EXPECT_EQ(server->posted(), texts);
}

TEST(WaylandSend, AnotherProgramsWindowInFrontKeepsItsDraft)
{
    Chromium chromium;
    ASSERT_TRUE(chromium.start());
    const QString text = QStringLiteral("Never typed into the draft");
    writePresets(text);
    std::this_thread::sleep_for(std::chrono::seconds(2));

    QProcess draft;
    QProcessEnvironment environment = home->environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    draft.setProcessEnvironment(environment);
    draft.start(binaryPath(QStringLiteral("wayland_draft_window")), {});
    ASSERT_TRUE(draft.waitForStarted(10000));
    ASSERT_TRUE(pumpUntil(20, [&] { return draft.canReadLine() || draft.waitForReadyRead(50); }));
    ASSERT_EQ(draft.readLine().trimmed(), "ready");

    const CliRun run = larkspanSend();
    std::printf("[measured] larkspan send with another window in front: %.2f s (exit %d: %s)\n", run.seconds,
        run.exitCode, qPrintable(run.err.isEmpty() ? run.out : run.err));
    draft.closeWriteChannel();
    ASSERT_TRUE(draft.waitForFinished(10000));
    EXPECT_EQ(draft.readAllStandardOutput().trimmed(), "My draft");
    // Either it posted, or it failed having typed nothing anywhere.
    if (run.exitCode == 0)
        EXPECT_TRUE(pumpUntil(3, [&] { return server->posted().contains(text); }));
    else
        EXPECT_FALSE(server->posted().contains(text));
}

namespace {

// A KWin script of ours, loaded for as long as this lives, that writes a line to KWin's log at
// every window activation: `expression`, JavaScript over the activated window `w` (null when none),
// after a marker of the script's own.
class KWinActivationScript {
public:
    KWinActivationScript(QString name, QByteArray expression)
        : name_(std::move(name))
        , expression_(std::move(expression))
    {
    }
    ~KWinActivationScript()
    {
        QDBusMessage unload
            = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"));
        unload << name_;
        QDBusConnection::sessionBus().call(unload);
    }
    KWinActivationScript(const KWinActivationScript&) = delete;
    KWinActivationScript& operator=(const KWinActivationScript&) = delete;

    bool start()
    {
        log_.setFileName(qEnvironmentVariable("LARKSPAN_WAYLAND_LOGS") + QStringLiteral("/kwin.log"));
        QFile script(folder_.filePath(name_ + QStringLiteral(".js")));
        if (!log_.open(QIODevice::ReadOnly) || !log_.seek(log_.size()) || !script.open(QIODevice::WriteOnly))
            return false;
        const QByteArray print = "print('" + marker() + "' + " + expression_ + ");";
        script.write("(workspace.windowActivated || workspace.clientActivated).connect(function (w) { "
            + print + " });\n");
        script.close();
        QDBusMessage load
            = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("loadScript"));
        load << script.fileName() << name_;
        const int id = QDBusConnection::sessionBus().call(load).arguments().value(0).toInt();
        const QDBusMessage ran = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/%1").arg(id),
                QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run")));
        return id >= 0 && ran.type() == QDBusMessage::ReplyMessage;
    }
    // What the script wrote since the last take, a line each, without the marker; a line KWin is
    // still writing waits for the next take.
    QList<QByteArray> take()
    {
        pending_ += log_.readAll();
        const qsizetype lastLine = pending_.lastIndexOf('\n');
        QList<QByteArray> written;
        for (const QByteArray& line : pending_.left(lastLine + 1).split('\n')) {
            const qsizetype at = line.indexOf(marker());
            if (at >= 0)
                written << line.mid(at + marker().size());
        }
        pending_ = pending_.mid(lastLine + 1);
        return written;
    }

private:
    QByteArray marker() const { return name_.toUtf8() + ": "; }

    QString name_;
    QByteArray expression_;
    QTemporaryDir folder_;
    QFile log_;
    QByteArray pending_;
};

} // namespace

// The titles of the windows KWin makes active from now on.
class KWinActivations {
public:
    bool start() { return script_.start(); }
    QStringList take()
    {
        QStringList titles;
        for (const QByteArray& title : script_.take())
            titles << QString::fromUtf8(title);
        return titles;
    }

private:
    KWinActivationScript script_ { QStringLiteral("larkspan-test-activations"), "(w ? w.caption : '')" };
};

// A browser with several windows, the call in neither the first nor the front one: the send
// brings the call's own window forward and posts there.
TEST(WaylandSend, TheCallsWindowIsBroughtForwardAmongTheBrowsersWindows)
{
    const QString notes = server->url() + QStringLiteral("#draft");
    Chromium chromium;
    ASSERT_TRUE(chromium.start(notes));
    ASSERT_TRUE(chromium.openWindow(server->url()));
    ASSERT_TRUE(chromium.openWindow(notes));
    const QString text = QStringLiteral("Posted in the call's own window");
    writePresets(text);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    KWinActivations activations;
    ASSERT_TRUE(activations.start());

    const CliRun run = larkspanSend();
    std::printf("[measured] larkspan send, the call in the second of three windows: %.2f s (exit %d)\n",
        run.seconds, run.exitCode);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(pumpUntil(3, [&] { return server->posted().contains(text); }));
    // Only the call's window came forward (none may be active for a moment between two), and then
    // the keyboard went back to the window that had it, the front one of the browser's three: the
    // host's other windows keep their places.
    QStringList activated = activations.take();
    activated.removeAll(QString());
    ASSERT_GE(activated.size(), 2) << qPrintable(activated.join(u" | "));
    EXPECT_TRUE(activated.takeLast().startsWith(QStringLiteral("Draft notes")));
    for (const QString& title : std::as_const(activated))
        EXPECT_TRUE(title.startsWith(QStringLiteral("Meet - abc-defg-hij"))) << qPrintable(title);
}

// The Meet engine as the application runs it, in this process: the time, the accessibility calls
// and the desktop's bus calls of a send. The portal's keyboard session is opened once a run: the
// second send opens none.
TEST(WaylandSend, TheEngineKeepsOneKeyboardSessionAcrossSends)
{
    Chromium chromium;
    ASSERT_TRUE(chromium.start());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const InstalledRealDesktop installed;
    const std::shared_ptr<platform::Desktop>& desktop = installed.desktop();
    ASSERT_TRUE(desktop);
    auto& atspi = static_cast<platform::AtspiBackend&>(*desktop->accessibility());
    SessionBusCalls session;
    ASSERT_TRUE(session.start());
    MeetEngine engine(SelectorStore::load(), desktop);
    const QStringList texts
        = { QStringLiteral("First of two — in one run"), QStringLiteral("Second of two") };
    for (const QString& text : texts) {
        const quint64 busBefore = atspi.busCalls();
        const quint64 elementBefore = atspi.elementCalls();
        const auto start = Steady::now();
        // The compositor's reports reach this thread while the engine works on its own.
        auto sending = std::async(std::launch::async, [&] { return engine.send(text, {}, false); });
        pumpUntil(90, [&] { return sending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        const EngineResult result = sending.get();
        const double seconds = secondsSince(start);
        const QMap<QString, int> calls = session.take();
        int total = 0;
        QStringList listed;
        for (auto it = calls.cbegin(); it != calls.cend(); ++it) {
            total += it.value();
            listed << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
        }
        std::printf("[measured] send on Wayland: %.2f s, %llu accessibility calls, %llu accessibility bus "
                    "messages, %d session bus calls (%s)\n",
            seconds, static_cast<unsigned long long>(atspi.elementCalls() - elementBefore),
            static_cast<unsigned long long>(atspi.busCalls() - busBefore), total,
            qPrintable(listed.join(u", ")));
        EXPECT_EQ(result.message, QStringLiteral("Sent to Google Meet chat"));
        EXPECT_TRUE(pumpUntil(3, [&] { return server->posted().contains(text); })) << text.toStdString();
        EXPECT_EQ(calls.value(QStringLiteral("→ org.freedesktop.portal.RemoteDesktop.CreateSession")),
            text == texts.first() ? 1 : 0);
        EXPECT_GT(
            calls.value(QStringLiteral("→ org.freedesktop.portal.RemoteDesktop.NotifyKeyboardKeysym")), 0);
    }
}

namespace {

// One send through the engine as the application runs it, the compositor's reports reaching this
// thread meanwhile.
EngineResult sendThrough(MeetEngine& engine, const QString& text)
{
    auto sending = std::async(std::launch::async, [&] { return engine.send(text, {}, false); });
    pumpUntil(90, [&] { return sending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return sending.get();
}

// The posts the call's chat shows under `sender`.
int postsBy(MeetEngine& engine, const QString& sender)
{
    const ax::Element window = engine.connect() ? engine.meetWindow() : ax::Element();
    const auto posts = engine.readChat(window, engine.messageList(window)).posts;
    return posts ? int(std::count_if(
               posts->cbegin(), posts->cend(), [&](const meetPosts::Post& p) { return p.sender == sender; }))
                 : -1;
}

// A chat node as one line: blocks in [], other elements in (), texts quoted.
QString layoutOf(const meetPosts::ChatNode& node)
{
    if (node.kind == meetPosts::ChatNode::Kind::text)
        return u'"' + node.text + u'"';
    QStringList inner;
    for (const meetPosts::ChatNode& child : node.children)
        inner << layoutOf(child);
    const bool block = node.kind == meetPosts::ChatNode::Kind::block;
    return (block ? QStringLiteral("[") : QStringLiteral("(")) + inner.join(u' ')
        + (block ? QStringLiteral("]") : QStringLiteral(")"));
}

// Sends `count` messages from the command line with nobody typing, each in a process of its own as
// the application is; the sentences, counted.
QMap<QString, int> sendsWithNobodyTyping(
    int count, const QString& label, const std::function<void(int)>& afterEach = {})
{
    QMap<QString, int> sentences;
    for (int i = 0; i < count; ++i) {
        const QString text = QStringLiteral("%1 — message %2").arg(label).arg(i + 1);
        writePresets(text);
        const CliRun run = larkspanSend();
        ++sentences[run.out];
        EXPECT_EQ(run.out, QStringLiteral("Sent to Google Meet chat")) << label.toStdString() << " " << i;
        EXPECT_TRUE(pumpUntil(3, [&] { return server->posted().contains(text); })) << text.toStdString();
        if (afterEach)
            afterEach(i);
    }
    QStringList counted;
    for (auto it = sentences.cbegin(); it != sentences.cend(); ++it)
        counted << QStringLiteral("%1 × “%2”").arg(it.value()).arg(it.key());
    std::printf("[measured] %s: %s\n", qPrintable(label), qPrintable(counted.join(u"; ")));
    return sentences;
}

} // namespace

// A chat laid out as Meet's: each sender's run of messages under a header with their name and the
// time, the host's own under "You", a "joined" line, a clock ticking at the foot of the page.
// Nobody typing, every send says only that it was sent: no sender name, time, clock tick or
// "joined" line is ever taken for the host's typing, and neither is another participant's post
// while the send runs. The page the other checks use, a plain list without senders, says the same.
TEST(WaylandSend, OnAChatLaidOutAsMeetsNothingButTheHostsOwnPostsIsCalledTheirs)
{
    const QString sent = QStringLiteral("Sent to Google Meet chat");
    {
        Chromium chromium;
        ASSERT_TRUE(chromium.start(server->chatUrl()));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const InstalledRealDesktop installed;
        const std::shared_ptr<platform::Desktop>& desktop = installed.desktop();
        ASSERT_TRUE(desktop);
        MeetEngine reader(SelectorStore::load(), desktop);
        ASSERT_TRUE(reader.connect());
        const ax::Element window = reader.meetWindow();
        const meetPosts::ChatReading chat = reader.readChat(window, reader.messageList(window));
        QStringList shown;
        for (const meetPosts::Post& post : chat.posts.value_or(QList<meetPosts::Post>()))
            shown << post.sender + QStringLiteral(": ") + post.text;
        std::printf("[measured] the chat as read: %s\n", qPrintable(shown.join(u" | ")));
        ASSERT_TRUE(chat.posts) << "the page's chat was not read by sender: "
                                << qPrintable(layoutOf(reader.chatNode(reader.messageList(window), 30)));
        EXPECT_EQ(*chat.posts,
            (QList<meetPosts::Post> { { QStringLiteral("You"), QStringLiteral("Welcome, everyone!") },
                { QStringLiteral("You"), QStringLiteral("We start in two minutes") },
                { QStringLiteral("Bob Martin"), QStringLiteral("Hi! Glad to be here") } }));

        const auto counted = sendsWithNobodyTyping(20, QStringLiteral("Meet-like chat, nobody typing"));
        EXPECT_EQ(counted.value(sent), 20);
    }
    {
        Chromium chromium;
        ASSERT_TRUE(chromium.start(server->chatUrl() + QStringLiteral("#participant")));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const InstalledRealDesktop installed;
        const std::shared_ptr<platform::Desktop>& desktop = installed.desktop();
        ASSERT_TRUE(desktop);
        MeetEngine reader(SelectorStore::load(), desktop);
        const QString participant = QStringLiteral("Alex Chen");
        int participantPosts = 0;
        const auto counted = sendsWithNobodyTyping(
            10, QStringLiteral("Meet-like chat, a participant posting during each send"), [&](int i) {
                // Their post shows beside the host's, under their own name.
                EXPECT_TRUE(pumpUntil(3, [&] { return postsBy(reader, participant) > participantPosts; }))
                    << "send " << i << ": the participant did not post";
                participantPosts = postsBy(reader, participant);
            });
        EXPECT_EQ(counted.value(sent), 10);
    }
    {
        Chromium chromium;
        ASSERT_TRUE(chromium.start());
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const auto counted = sendsWithNobodyTyping(20, QStringLiteral("plain list, nobody typing"));
        EXPECT_EQ(counted.value(sent), 20);
    }
}

namespace {

// The captions of the normal windows of `pid` that KWin has, minimised ones too, as a one-off
// script of ours writes them to KWin's log; nothing when KWin did not answer.
std::optional<QStringList> kwinWindowsOf(qint64 pid)
{
    static int runs = 0;
    const QString name = QStringLiteral("larkspan-test-windows-%1").arg(++runs);
    QFile log(qEnvironmentVariable("LARKSPAN_WAYLAND_LOGS") + QStringLiteral("/kwin.log"));
    QTemporaryDir folder;
    QFile script(folder.filePath(QStringLiteral("windows.js")));
    if (!log.open(QIODevice::ReadOnly) || !log.seek(log.size()) || !script.open(QIODevice::WriteOnly))
        return std::nullopt;
    script.write(
        QStringLiteral("var all = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
                       "var names = [];\n"
                       "for (var i = 0; i < all.length; ++i)\n"
                       "    if (all[i].pid == %1 && all[i].normalWindow) names.push(all[i].caption);\n"
                       "print('%2: ' + JSON.stringify(names));\n")
            .arg(pid)
            .arg(name)
            .toUtf8());
    script.close();
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage load = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"),
        QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("loadScript"));
    load << script.fileName() << name;
    const int id = bus.call(load).arguments().value(0).toInt();
    bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/%1").arg(id),
        QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run")));
    const QByteArray marker = (name + QStringLiteral(": ")).toUtf8();
    QByteArray seen;
    std::optional<QStringList> captions;
    pumpUntil(5, [&] {
        seen += log.readAll();
        const qsizetype at = seen.indexOf(marker);
        const qsizetype end = at < 0 ? -1 : seen.indexOf('\n', at);
        if (end < 0)
            return false;
        captions = QStringList();
        for (const QJsonValue& caption :
            QJsonDocument::fromJson(seen.mid(at + marker.size(), end - at - marker.size())).array())
            *captions << caption.toString();
        return true;
    });
    QDBusMessage unload
        = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"));
    unload << name;
    bus.call(unload);
    return captions;
}

// The chat box of a page whose chat panel is open from the start (the page laid out as Meet's),
// once the browser has published it: pressing the chat button before that would close the panel.
ax::Element chatBoxOfOpenPanel(MeetEngine& engine)
{
    pumpUntil(10, [&] { return engine.connect() && !engine.composer(engine.meetWindow()).isNull(); });
    return chatBox(engine, pumpUntil);
}

// Whether the program `pid` has the keyboard, as the desktop says.
bool holdsKeyboard(platform::Workspace& workspace, qint64 pid)
{
    const auto front = workspace.frontmostApplication();
    return front && front->pid == pid;
}

// A click into a window: the compositor may hold back a new window's own request a moment.
bool giveKeyboardTo(platform::Workspace& workspace, qint64 pid)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        workspace.activate(ax::ProcessId(pid));
        if (pumpUntil(1, [&] { return holdsKeyboard(workspace, pid); }))
            return true;
    }
    return false;
}

// The host's own window, a line edit they type in, whose text it reports at every change.
class HostWindow {
public:
    ~HostWindow()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    bool start()
    {
        QProcessEnvironment environment = home->environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        process_.setProcessEnvironment(environment);
        process_.start(binaryPath(QStringLiteral("wayland_draft_window")), { QStringLiteral("--echo") });
        return process_.waitForStarted(10000) && pumpUntil(20, [&] {
            readReports();
            return ready_;
        });
    }
    qint64 pid() const { return process_.processId(); }
    QString text()
    {
        readReports();
        return text_;
    }

private:
    void readReports()
    {
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).chopped(1);
            if (line == u"ready")
                ready_ = true;
            else if (line.startsWith(QLatin1String("text: ")))
                text_ = line.mid(6);
        }
    }

    QProcess process_;
    bool ready_ = false;
    QString text_ = QStringLiteral("My draft");
};

// The host typing steadily on the keyboard, a letter of "nwlt" every `every` ms, each held half of
// that, until stopped. Stopped with a signal, never killed: a key it holds then comes up first, so
// none stays down for the tests after.
class HostTypist {
public:
    ~HostTypist() { stop(); }
    bool start(int every)
    {
        process_.start(binaryPath(QStringLiteral("wayland_fake_keys")),
            { QStringLiteral("--every"), QString::number(every), QStringLiteral("nwlt") });
        return process_.waitForStarted(5000);
    }
    // The keys it typed.
    long stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return 0;
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        const QByteArray said = process_.readAllStandardOutput();
        return said.mid(said.indexOf("typed ") + 6).trimmed().toLong();
    }

private:
    QProcess process_;
};

} // namespace

// The host keeps typing in their own window, a key every 40 ms or every 110 ms, while sends run.
// No program can keep the seat's keys from the window that has the keyboard, so while the browser
// has it some of their letters reach it. None may turn into a shortcut with the send's Ctrl (a new
// window, the address bar, a closed tab). One that lands in the instant before the send's Return
// goes out with the message: the send's sentence quotes what was posted then (the chat is laid out
// as Meet's, so the host's posts show under "You"), as it names a chat box they are left in. The
// keyboard is given to the host's window through the engine's
// own desktop and its report from KWin: the test comes before the ones that start the run's single
// report (keyboardHolder), since two reports in one process would take the same bus path.
TEST(WaylandSend, TheHostTypingElsewhereDuringSendsNeverReachesTheBrowsersShortcutsAndWhatPostsIsNamed)
{
    Chromium chromium;
    ASSERT_TRUE(chromium.start(server->chatUrl()));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const InstalledRealDesktop installed;
    const std::shared_ptr<platform::Desktop>& desktop = installed.desktop();
    ASSERT_TRUE(desktop);

    // What the host sees of the call, as it was before a round.
    struct Call {
        ax::Element box;
        ax::Element addressBar;
        QString address;
        std::optional<QStringList> windows;
        int loads = 0;
    } call;
    MeetEngine setup(SelectorStore::load(), desktop);
    const auto readCall = [&] {
        call.box = chatBoxOfOpenPanel(setup);
        call.addressBar = findUnder(setup.meetWindow(), 20, [](const ax::Element& e) {
            return isTextField(e) && ZoomEngine::titleOf(e).contains(u"Address");
        });
        call.address = valueOf(call.addressBar);
        call.windows = kwinWindowsOf(chromium.pid());
        call.loads = server->pageLoads();
        return call.box && call.addressBar && call.windows && !call.windows->isEmpty();
    };
    ASSERT_TRUE(readCall());

    HostWindow host;
    ASSERT_TRUE(host.start());
    platform::Workspace& workspace = desktop->workspace();

    // What each pace of typing came to, printed however the rounds end.
    struct Tally {
        int posted = 0;
        int failed = 0;
        int leftLetters = 0;
        int reachedShortcuts = 0;
        int handedBack = 0;
        QStringList sentences;
    };
    struct Tallies {
        Tally at[2];
        long keysTyped = 0;
        HostWindow* host = nullptr;
        ~Tallies()
        {
            for (int i = 0; i < 2; ++i)
                std::printf(
                    "[measured] Wayland, the host typing every %d ms in another window: %d posted, %d "
                    "failed, %d left letters in the chat box, %d turned into a browser shortcut, %d gave "
                    "the keyboard back (%s)\n",
                    i == 0 ? 40 : 110, at[i].posted, at[i].failed, at[i].leftLetters, at[i].reachedShortcuts,
                    at[i].handedBack, qPrintable(at[i].sentences.join(QStringLiteral(" | "))));
            const QString kept = host->text();
            std::printf("[measured] Wayland, the host's window got %lld of the %ld keys they typed: “%s”\n",
                static_cast<long long>(kept.size() - QStringLiteral("My draft").size()), keysTyped,
                qPrintable(kept));
        }
    } tallies;
    tallies.host = &host;
    for (int round = 0; round < 10; ++round) {
        const int every = round % 2 == 0 ? 40 : 110;
        Tally& tally = tallies.at[round % 2];
        ASSERT_TRUE(giveKeyboardTo(workspace, host.pid()))
            << "round " << round << ": the host's window never had the keyboard";
        // n, w, l and t with Ctrl would open a window, close the tab, enter the address bar or open
        // a tab.
        HostTypist typist;
        ASSERT_TRUE(typist.start(every));
        // The send starts while the host is typing: their letters arrive in their window.
        const qsizetype typed = host.text().size();
        ASSERT_TRUE(pumpUntil(10, [&] { return host.text().size() > typed + 3; })) << "round " << round;
        const QString text = QStringLiteral("Round %1, the host typing every %2 ms").arg(round).arg(every);
        MeetEngine engine(SelectorStore::load(), desktop);
        const qsizetype postedInRoundBefore = server->posted().size();
        // The compositor's reports reach this thread while the engine works on its own.
        const auto start = Steady::now();
        auto sending = std::async(std::launch::async, [&] { return engine.send(text, {}, false); });
        pumpUntil(90, [&] { return sending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        const EngineResult result = sending.get();
        const double seconds = secondsSince(start);
        // The host goes on typing: the keyboard is back in their window once the send is done.
        const bool handedBack = pumpUntil(2, [&] { return holdsKeyboard(workspace, host.pid()); });
        tallies.keysTyped += typist.stop();

        SCOPED_TRACE(QStringLiteral("round %1: %2").arg(round).arg(result.message).toStdString());
        EXPECT_TRUE(handedBack) << "the keyboard was not given back to the host's window";
        tally.handedBack += handedBack ? 1 : 0;
        if (result.ok) {
            ++tally.posted;
            EXPECT_TRUE(pumpUntil(3, [&] { return server->posted().contains(text); }));
        } else {
            ++tally.failed;
        }
        tally.sentences << QStringLiteral("%1 s: %2").arg(seconds, 0, 'f', 1).arg(result.message);
        // Letters that reached the box while the browser had the keyboard are either gone, or the
        // sentence tells the host the box holds text they did not leave there.
        const bool clean = pumpUntil(2, [&] { return valueOf(call.box).isEmpty(); });
        if (!clean) {
            ++tally.leftLetters;
            tally.sentences.last() += QStringLiteral(" [box: “%1”]").arg(valueOf(call.box));
            EXPECT_TRUE(result.message.contains(QStringLiteral("holds text you did not leave there")))
                << "the chat box holds " << valueOf(call.box).toStdString();
        }
        for (const QString& posted : server->posted().mid(postedInRoundBefore)) {
            if (posted != text) {
                EXPECT_TRUE(result.message.contains(u'\'' + posted + u'\''))
                    << "posted: " << posted.toStdString();
            }
        }
        const std::optional<QStringList> windowsNow = kwinWindowsOf(chromium.pid());
        const QString addressNow = valueOf(call.addressBar);
        const bool callInFront = setup.connect() && setup.meetWindow();
        const int loads = server->pageLoads();
        EXPECT_EQ(windowsNow, call.windows);
        EXPECT_EQ(addressNow, call.address);
        EXPECT_EQ(loads, call.loads);
        EXPECT_TRUE(callInFront) << "the call's tab is no longer in front";
        // A browser the host's keys turned around is started afresh, so every round counts.
        if (windowsNow != call.windows || addressNow != call.address || loads != call.loads || !callInFront) {
            ++tally.reachedShortcuts;
            tally.sentences.last() += QStringLiteral(" [windows: %1; address bar: “%2”; page loads: %3]")
                                          .arg(windowsNow.value_or(QStringList()).join(u", "), addressNow)
                                          .arg(loads - call.loads);
            chromium.stop();
            ASSERT_TRUE(chromium.start(server->chatUrl()));
            std::this_thread::sleep_for(std::chrono::seconds(2));
            ASSERT_TRUE(pumpUntil(20, readCall));
            continue;
        }
        // Whatever reached the box is the host's to clear, as they would: by its keys.
        if (!valueOf(call.box).isEmpty()) {
            ASSERT_TRUE(giveKeyboardTo(workspace, chromium.pid()));
            ax::setAttributeValue(call.box, QStringLiteral("AXFocused"), ax::Value(true));
            pumpUntil(5, [&] {
                return ax::copyAttributeValue(call.box, QStringLiteral("AXFocused")).value == ax::Value(true);
            });
            ASSERT_TRUE(pressKeys({ QStringLiteral("ctrl+a"), QStringLiteral("backspace") }));
            ASSERT_TRUE(pumpUntil(3, [&] { return valueOf(call.box).isEmpty(); }));
        }
    }
}

namespace {

// When the browser had the keyboard, as KWin says: every activation with KWin's time in ms and
// the window's process.
class KeyboardHolds {
public:
    bool start() { return script_.start(); }
    // The seconds `pid` held the keyboard since the last take: from each activation of one of its
    // windows to the next activation of another program's window (or none). `times`, when given,
    // counts how often it took the keyboard, and `spans` gets KWin's times of each hold (ms since
    // the epoch).
    double takeHeldBy(qint64 pid, int* times = nullptr, QList<std::pair<double, double>>* spans = nullptr)
    {
        double held = 0;
        for (const QByteArray& line : script_.take()) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            const double ms = fields.value(0).toDouble();
            const bool browser = fields.value(1).toLongLong() == pid;
            if (browser && since_ < 0) {
                since_ = ms;
                if (times)
                    ++*times;
            } else if (!browser && since_ >= 0) {
                held += (ms - since_) / 1000;
                if (spans)
                    spans->append({ since_, ms });
                since_ = -1;
            }
        }
        return held;
    }

private:
    KWinActivationScript script_ { QStringLiteral("larkspan-test-holds"),
        "Date.now() + ' ' + (w ? w.pid : 0)" };
    double since_ = -1;
};

// A host writing notes as people do, one key every `every` ms: words, spaces, a Return after a
// few words, a capital with Shift and a Backspace now and then.
class NoteTaker {
public:
    ~NoteTaker() { stop(); }
    bool start(int every, const QString& notes)
    {
        process_.start(binaryPath(QStringLiteral("wayland_fake_keys")),
            { QStringLiteral("--every"), QString::number(every), notes });
        return process_.waitForStarted(5000);
    }
    // The keys it typed: the first that many characters of the notes, taken round and round.
    long stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return 0;
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        const QByteArray said = process_.readAllStandardOutput();
        const qsizetype at = said.indexOf("typed ");
        return at < 0 ? -1 : said.mid(at + 6).trimmed().toLong();
    }

private:
    QProcess process_;
};

} // namespace

// The host keeps writing notes in their own window, Return and Backspace included, while ten
// messages are sent. Whatever of their typing reaches the browser while it has the keyboard may
// post there: that is the platform. What every round's sentence says must be what the chat shows:
// the message sent exactly when it was posted, every other post quoted, "nothing sent" only when
// nothing went out, never a word of a draft they did not leave there, and their clipboard theirs.
// Some rounds start with the chat panel closed, so the send opens it while the host types. The chat
// is laid out as Meet's: their posts show under "You", every other line of the page is no post.
TEST(WaylandSend, TheHostTakingNotesDuringSendsIsToldExactlyWhatReachedTheChat)
{
    Chromium chromium;
    ASSERT_TRUE(chromium.start(server->chatUrl()));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const InstalledRealDesktop installed;
    const std::shared_ptr<platform::Desktop>& desktop = installed.desktop();
    ASSERT_TRUE(desktop);
    MeetEngine setup(SelectorStore::load(), desktop);
    ax::Element box = chatBoxOfOpenPanel(setup);
    ASSERT_TRUE(box);
    auto clipboard = platform::DataControlPasteboard::connect();
    ASSERT_TRUE(clipboard);
    KeyboardHolds holds;
    ASSERT_TRUE(holds.start());

    HostWindow host;
    ASSERT_TRUE(host.start());
    platform::Workspace& workspace = desktop->workspace();
    // Long lines and short ones: a quick "ok" and Return is what posts their own letters.
    const QString notes = QStringLiteral("Ask Sam about the slides\nok\nbreak at ten, then polls\nyes\n"
                                         "follow up on the dmeo\b\b\bemo. Check the timer\nno\n");
    QList<double> held;
    int matching = 0;
    int strayRounds = 0;
    for (int round = 0; round < 10; ++round) {
        // A third of the rounds find the chat panel closed.
        const bool panelClosed = round % 3 == 2;
        if (panelClosed) {
            const ax::Element window = setup.connect() ? setup.meetWindow() : ax::Element();
            ASSERT_TRUE(window && setup.chatToggle(window));
            ax::performAction(setup.chatToggle(window), QStringLiteral("AXPress"));
            ASSERT_TRUE(pumpUntil(5, [&] { return setup.composer(window).isNull(); }));
        }
        const QString hostsCopy = QStringLiteral("the host's own copy %1").arg(round);
        ASSERT_TRUE(clipboard->setString(hostsCopy));
        ASSERT_TRUE(giveKeyboardTo(workspace, host.pid())) << "round " << round;
        holds.takeHeldBy(chromium.pid());
        NoteTaker typist;
        ASSERT_TRUE(typist.start(round % 2 == 0 ? 45 : 110, notes));
        const qsizetype typed = host.text().size();
        ASSERT_TRUE(pumpUntil(10, [&] { return host.text().size() > typed + 3; })) << "round " << round;

        const QString text = QStringLiteral("Round %1: slides are at café-notes.pdf — page 3").arg(round);
        const qsizetype postedBefore = server->posted().size();
        MeetEngine engine(SelectorStore::load(), desktop);
        auto sending = std::async(std::launch::async, [&] { return engine.send(text, {}, false); });
        pumpUntil(90, [&] { return sending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        const EngineResult result = sending.get();
        EXPECT_TRUE(pumpUntil(2, [&] { return holdsKeyboard(workspace, host.pid()); }))
            << "round " << round << ": the keyboard was not given back";
        // What posts reached the page's server by now, a moment after the send: the host's keys
        // go to their own window again.
        pumpUntil(0.5, [] { return false; });
        typist.stop();
        held << holds.takeHeldBy(chromium.pid());
        const QStringList posts = server->posted().mid(postedBefore);
        const QString message = result.message;
        SCOPED_TRACE(QStringLiteral("round %1: “%2”, posted: [%3]")
                         .arg(round)
                         .arg(message, posts.join(QStringLiteral(" | ")))
                         .toStdString());
        std::printf("[round %d%s] %.2f s with the browser: %s — posted: [%s]\n", round,
            panelClosed ? ", panel closed" : "", held.last(), qPrintable(message),
            qPrintable(posts.join(QStringLiteral(" | "))));

        // A space of theirs after the message is no other text: the send takes a message that
        // differs only by trailing white space as placed.
        QStringList others;
        for (const QString& post : posts)
            others << QString(post).remove(QRegularExpression(QStringLiteral("\\s+$")));
        const bool sent = others.removeAll(text) > 0;
        bool matches = result.ok == sent;
        EXPECT_EQ(result.ok, sent);
        for (const QString& other : std::as_const(others)) {
            const QString start = larkspan::text::graphemePrefix(other.simplified(), 20);
            EXPECT_TRUE(message.contains(u'\'' + start)) << "not quoted: " << other.toStdString();
            matches = matches && message.contains(u'\'' + start);
        }
        const bool namesOwnTyping = message.contains(QStringLiteral("Your own typing reached the Meet chat"));
        EXPECT_EQ(namesOwnTyping, !others.isEmpty());
        matches = matches && namesOwnTyping == !others.isEmpty();
        if (message.contains(QStringLiteral("nothing sent"))) {
            EXPECT_TRUE(posts.isEmpty());
            matches = matches && posts.isEmpty();
        }
        // Letters left in the box are named (spaces alone post nothing).
        const QString left = valueOf(setup.composer(setup.meetWindow())).trimmed();
        if (!left.isEmpty()) {
            EXPECT_TRUE(message.contains(QStringLiteral("chat box")))
                << "the box holds " << left.toStdString();
            matches = matches && message.contains(QStringLiteral("chat box"));
        }
        // The host left no draft in the chat box: nothing there is theirs to keep, and what they
        // copied stays on the clipboard.
        EXPECT_FALSE(message.contains(QStringLiteral("you had typed")));
        EXPECT_EQ(clipboard->string(), hostsCopy);
        matches = matches && !message.contains(QStringLiteral("you had typed"))
            && clipboard->string() == hostsCopy;
        matching += matches ? 1 : 0;
        strayRounds += others.isEmpty() ? 0 : 1;

        // Whatever is left in the box is the host's to clear, as they would: by its keys.
        box = setup.composer(setup.meetWindow());
        if (box && !valueOf(box).isEmpty()) {
            ASSERT_TRUE(giveKeyboardTo(workspace, chromium.pid()));
            ax::setAttributeValue(box, QStringLiteral("AXFocused"), ax::Value(true));
            pumpUntil(5, [&] {
                return ax::copyAttributeValue(box, QStringLiteral("AXFocused")).value == ax::Value(true);
            });
            ASSERT_TRUE(pressKeys({ QStringLiteral("ctrl+a"), QStringLiteral("backspace") }));
            ASSERT_TRUE(pumpUntil(3, [&] { return valueOf(box).isEmpty(); }));
        }
    }
    std::sort(held.begin(), held.end());
    std::printf("[measured] Wayland, the browser held the keyboard per send: median %.2f s, longest %.2f s; "
                "%d of 10 sentences matched the chat, %d rounds posted the host's typing\n",
        held.value(held.size() / 2), held.value(held.size() - 1), matching, strayRounds);
}

// The host keeps writing notes in their own window while messages are sent, on chats that do not
// show who posted what: a page in another language, whose list of messages goes by another label
// (the whole window is read), and one whose sender groups the browser does not show. There only a
// line that holds the message can be told apart from anyone's: the message itself, or the message
// with letters of theirs around it, which their Return, or the send's, posted in one. That post is
// quoted, never called "nothing sent" nor a bare "Sent", and the message counts as sent only where
// it went out on its own.
TEST(WaylandSend, OnAChatThatDoesNotShowSendersAMessagePostedWithTheHostsLettersIsQuoted)
{
    const InstalledRealDesktop installed;
    const std::shared_ptr<platform::Desktop>& desktop = installed.desktop();
    ASSERT_TRUE(desktop);
    auto clipboard = platform::DataControlPasteboard::connect();
    ASSERT_TRUE(clipboard);
    HostWindow host;
    ASSERT_TRUE(host.start());
    platform::Workspace& workspace = desktop->workspace();
    // Short lines and Returns often: their own Return is what posts a mix of the message and their
    // letters.
    const QString notes = QStringLiteral("ok\nAsk Sam\nyes\nbreak at ten\nno\nCheck the timer\n");
    KeyboardHolds holds;
    ASSERT_TRUE(holds.start());
    QList<double> held;
    int rounds = 0;
    int matching = 0;
    int mixedRounds = 0;
    for (const QString& variant : { QStringLiteral("#lang=de"), QStringLiteral("#flat") }) {
        Chromium chromium;
        ASSERT_TRUE(chromium.start(server->chatUrl() + variant));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        MeetEngine setup(SelectorStore::load(), desktop);
        ax::Element box = chatBoxOfOpenPanel(setup);
        ASSERT_TRUE(box) << qPrintable(variant);
        const ax::Element window = setup.meetWindow();
        const ax::Element list = setup.messageList(window);
        const meetPosts::ChatReading chat = setup.readChat(window, list);
        ASSERT_FALSE(chat.fromList && chat.posts)
            << qPrintable(variant)
            << ": the chat was read by sender: " << qPrintable(layoutOf(setup.chatNode(list, 30)));
        ASSERT_TRUE(chat.texts.contains(QStringLiteral("Hi! Glad to be here"))) << qPrintable(variant);

        for (int round = 0; round < 6; ++round, ++rounds) {
            const QString hostsCopy = QStringLiteral("the host's own copy %1").arg(rounds);
            ASSERT_TRUE(clipboard->setString(hostsCopy));
            ASSERT_TRUE(giveKeyboardTo(workspace, host.pid())) << "round " << rounds;
            holds.takeHeldBy(chromium.pid());
            NoteTaker typist;
            ASSERT_TRUE(typist.start(round % 2 == 0 ? 35 : 60, notes));
            const qsizetype typed = host.text().size();
            ASSERT_TRUE(pumpUntil(10, [&] { return host.text().size() > typed + 3; })) << "round " << rounds;

            const QString text = QStringLiteral("Round %1: Grüße — slides at café-notes.pdf 🎉").arg(rounds);
            const qsizetype postedBefore = server->posted().size();
            MeetEngine engine(SelectorStore::load(), desktop);
            const EngineResult result = sendThrough(engine, text);
            EXPECT_TRUE(pumpUntil(2, [&] { return holdsKeyboard(workspace, host.pid()); }))
                << "round " << rounds << ": the keyboard was not given back";
            pumpUntil(0.5, [] { return false; });
            typist.stop();
            held << holds.takeHeldBy(chromium.pid());
            const QStringList posts = server->posted().mid(postedBefore);
            const QString message = result.message;
            SCOPED_TRACE(QStringLiteral("%1, round %2: “%3”, posted: [%4]")
                             .arg(variant)
                             .arg(rounds)
                             .arg(message, posts.join(QStringLiteral(" | ")))
                             .toStdString());
            std::printf("[%s, round %d] %.2f s with the browser: %s — posted: [%s]\n", qPrintable(variant),
                rounds, held.last(), qPrintable(message), qPrintable(posts.join(QStringLiteral(" | "))));

            // A space of theirs after the message is no other text: the send takes a message that
            // differs only by trailing white space as placed.
            bool sent = false;
            QStringList mixed;
            for (const QString& post : posts) {
                const QString line = QString(post).remove(QRegularExpression(QStringLiteral("\\s+$")));
                if (line == text)
                    sent = true;
                else if (line.simplified().contains(text.simplified()))
                    mixed << line;
            }
            bool matches = result.ok == sent;
            EXPECT_EQ(result.ok, sent);
            for (const QString& post : std::as_const(mixed)) {
                const QString start = larkspan::text::graphemePrefix(post.simplified(), 20);
                EXPECT_TRUE(message.contains(u'\'' + start)) << "not quoted: " << post.toStdString();
                matches = matches && message.contains(u'\'' + start);
            }
            if (!mixed.isEmpty() && !sent) {
                EXPECT_FALSE(message.startsWith(QStringLiteral("Sent to Google Meet chat")));
                matches = matches && !message.startsWith(QStringLiteral("Sent to Google Meet chat"));
            }
            if (message.contains(QStringLiteral("nothing sent"))) {
                EXPECT_TRUE(!sent && mixed.isEmpty());
                matches = matches && !sent && mixed.isEmpty();
            }
            // Letters left in the box are named (spaces alone post nothing).
            const QString left = valueOf(setup.composer(setup.meetWindow())).trimmed();
            if (!left.isEmpty()) {
                EXPECT_TRUE(message.contains(QStringLiteral("chat box")))
                    << "the box holds " << left.toStdString();
                matches = matches && message.contains(QStringLiteral("chat box"));
            }
            EXPECT_EQ(clipboard->string(), hostsCopy);
            matches = matches && clipboard->string() == hostsCopy;
            matching += matches ? 1 : 0;
            mixedRounds += mixed.isEmpty() ? 0 : 1;

            // Whatever is left in the box is the host's to clear, as they would: by its keys.
            box = setup.composer(setup.meetWindow());
            if (box && !valueOf(box).isEmpty()) {
                ASSERT_TRUE(giveKeyboardTo(workspace, chromium.pid()));
                ax::setAttributeValue(box, QStringLiteral("AXFocused"), ax::Value(true));
                pumpUntil(5, [&] {
                    return ax::copyAttributeValue(box, QStringLiteral("AXFocused")).value == ax::Value(true);
                });
                ASSERT_TRUE(pressKeys({ QStringLiteral("ctrl+a"), QStringLiteral("backspace") }));
                ASSERT_TRUE(pumpUntil(3, [&] { return valueOf(box).isEmpty(); }));
            }
        }
    }
    std::sort(held.begin(), held.end());
    std::printf("[measured] Wayland, a chat that does not show senders, the host taking notes: %d of %d "
                "sentences matched the chat, %d rounds posted the message with the host's letters in it; the "
                "browser held the keyboard per send: median %.2f s, longest %.2f s\n",
        matching, rounds, mixedRounds, held.value(held.size() / 2), held.value(held.size() - 1));
}

// The host left a half-typed question in the chat box and types in their own window while
// messages are sent: their letters reach the browser while it has the keyboard. However a send
// ends, the box holds their question exactly as they left it, or the sentence says it holds text
// they did not leave there; a send that did not post says so.
TEST(WaylandSend, TheHostsDraftInTheChatBoxIsLeftAsTheyLeftItOrTheSentenceSaysSo)
{
    Chromium chromium;
    ASSERT_TRUE(chromium.start(server->chatUrl()));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const InstalledRealDesktop installed;
    const std::shared_ptr<platform::Desktop>& desktop = installed.desktop();
    ASSERT_TRUE(desktop);
    MeetEngine setup(SelectorStore::load(), desktop);
    const ax::Element box = chatBoxOfOpenPanel(setup);
    ASSERT_TRUE(box);
    HostWindow host;
    ASSERT_TRUE(host.start());
    platform::Workspace& workspace = desktop->workspace();
    const QString draft = QStringLiteral("my half typed question about part two");
    // The host types their question into the box, as they would.
    const auto leaveDraft = [&] {
        if (!giveKeyboardTo(workspace, chromium.pid()))
            return false;
        ax::setAttributeValue(box, QStringLiteral("AXFocused"), ax::Value(true));
        if (!pumpUntil(5, [&] {
                return ax::copyAttributeValue(box, QStringLiteral("AXFocused")).value == ax::Value(true);
            }))
            return false;
        if (!valueOf(box).isEmpty() && !pressKeys({ QStringLiteral("ctrl+a"), QStringLiteral("backspace") }))
            return false;
        QProcess keys;
        keys.start(binaryPath(QStringLiteral("wayland_fake_keys")),
            { QStringLiteral("--every"), QStringLiteral("20"), QStringLiteral("--count"),
                QString::number(draft.size()), draft });
        return keys.waitForFinished(10000) && pumpUntil(3, [&] { return valueOf(box) == draft; });
    };
    const QString otherText = QStringLiteral("holds text you did not leave there");
    int failed = 0;
    int asLeft = 0;
    int named = 0;
    QStringList sentences;
    for (int round = 0; round < 8; ++round) {
        ASSERT_TRUE(leaveDraft()) << "round " << round << ": the box holds “" << valueOf(box).toStdString()
                                  << "”";
        ASSERT_TRUE(giveKeyboardTo(workspace, host.pid())) << "round " << round;
        HostTypist typist;
        ASSERT_TRUE(typist.start(round % 2 == 0 ? 40 : 70));
        const qsizetype typed = host.text().size();
        ASSERT_TRUE(pumpUntil(10, [&] { return host.text().size() > typed + 3; })) << "round " << round;

        const QString text = QStringLiteral("Round %1: the break ends at :40").arg(round);
        const qsizetype postedBefore = server->posted().size();
        MeetEngine engine(SelectorStore::load(), desktop);
        const EngineResult result = sendThrough(engine, text);
        EXPECT_TRUE(pumpUntil(2, [&] { return holdsKeyboard(workspace, host.pid()); })) << "round " << round;
        pumpUntil(0.5, [] { return false; });
        typist.stop();
        const QString left = valueOf(box);
        const QStringList posts = server->posted().mid(postedBefore);
        sentences << QStringLiteral("%1 [box: “%2”]").arg(result.message, left);
        SCOPED_TRACE(QStringLiteral("round %1: “%2”, box: “%3”, posted: [%4]")
                         .arg(round)
                         .arg(result.message, left, posts.join(u" | "))
                         .toStdString());
        failed += result.ok ? 0 : 1;
        if (left == draft)
            ++asLeft;
        else if (result.message.contains(otherText))
            ++named;
        EXPECT_TRUE(left == draft || result.message.contains(otherText));
        if (!result.ok && !posts.contains(text)) {
            EXPECT_FALSE(result.message.startsWith(QStringLiteral("Sent to Google Meet chat")));
        }
    }
    std::printf(
        "[measured] Wayland, a draft in the chat box, the host typing elsewhere: %d of 8 sends failed; "
        "the box as they left it %d, named as holding other text %d (%s)\n",
        failed, asLeft, named, qPrintable(sentences.join(QStringLiteral(" | "))));
}

namespace {

// A text without its white space: the browser shows a line break or a run of spaces as it likes,
// and the page posts a box of spaces alone as nothing.
QString withoutSpace(const QString& text)
{
    QString letters;
    for (const QChar c : text) {
        if (!c.isSpace())
            letters += c;
    }
    return letters;
}

// The letters of `typed` that none of `places` holds, each place counted as often as a letter stands
// in it; a capital of a small letter counts for it (the send's Shift).
QString missingFrom(const QString& typed, const QStringList& places)
{
    QHash<QChar, int> found;
    for (const QString& place : places) {
        for (const QChar c : place)
            ++found[c.toLower()];
    }
    QString missing;
    for (const QChar c : typed) {
        if (c.isSpace())
            continue;
        int& left = found[c.toLower()];
        if (left > 0)
            --left;
        else
            missing += c;
    }
    return missing;
}

// The changes ("a→b") that are not a small letter come out as its capital.
QStringList notCapitalsOfTheSendsShift(const QStringList& changes)
{
    QStringList others;
    for (const QString& change : changes) {
        const QChar typed = change.front();
        const QChar found = change.back();
        if (!(typed.isLower() && found == typed.toUpper()))
            others << change;
    }
    return others;
}

// Where each letter the host typed went: to their own window, or to the browser, where the
// sentence quotes it among the letters it says went into the chat box, or a post quotes it, or
// both; or nowhere the host can find it.
struct LetterAccount {
    int toHost = 0;
    int toBrowser = 0;
    int lost = 0;
    // How often the letters went from the host's window to the browser and back.
    int gaps = 0;
    // What was found that was never typed: in the host's window, in the sentence's quote of the
    // chat box, in the posts.
    QString hostExtra;
    QString quotedExtra;
    QString postedExtra;
    // Letters that reached the browser as another letter (a capital the send's Shift made), as
    // "typed→found".
    QStringList changed;
    // The typed letters, those that reached the browser in [], lost ones in {}; and where each
    // went: 'h' the host's window, 'b' the browser, 'l' nowhere found.
    QString marked;
    QList<char> where;

    bool whole() const
    {
        return lost == 0 && hostExtra.isEmpty() && quotedExtra.isEmpty() && postedExtra.isEmpty()
            && changed.isEmpty();
    }
};

// Lays the letters typed (`typed`, in order) out over what the host's window gained (`host`, in
// order) and what the browser is known to have had: the letters the sentence quotes as gone into
// the chat box (`quoted`) and the letters of the other posts (`posted`), both in order and without
// white space. A letter at the browser is in one of the two, or in both (typed into the box, then
// posted by the host's Return), or there in the other case; a space typed there is taken as shown.
// Of the layouts that account for the most letters, the one with the fewest runs at the browser.
LetterAccount accountFor(
    const QString& typed, const QString& host, const QString& quoted, const QString& posted)
{
    const int n = int(typed.size());
    const int m = int(host.size());
    const int q = int(quoted.size());
    const int p = int(posted.size());
    LetterAccount account;
    // A letter typed goes to the host's window but for those at the browser and a few lost: the
    // letters the host's window gained so far stay within that many of those typed so far.
    const int behind = q + p + 48;
    const int ahead = 8;
    const int width = behind + ahead + 1;
    const std::size_t layer = std::size_t(width) * std::size_t(q + 1) * std::size_t(p + 1) * 2;
    if (layer * std::size_t(n + 1) > 150'000'000) {
        account.toHost = std::min(n, m);
        account.lost = n - account.toHost;
        account.marked = QStringLiteral("(too long to lay out)");
        return account;
    }
    // The score of a layout: a thousand for each letter accounted for, less a thousand for each
    // letter found that was never typed, less one for each run at the browser.
    enum Move : std::uint8_t {
        none,
        host0,
        host1,
        space0,
        space1,
        quoted0,
        quoted1,
        posted0,
        posted1,
        both0,
        both1,
        lost0,
        lost1,
        untypedAtHost,
        untypedQuoted,
        untypedPosted,
    };
    constexpr int unreachable = std::numeric_limits<int>::min() / 2;
    const auto low = [&](int i) { return i - behind; };
    // The state after i letters typed: j gained by the host's window, x quoted and y posted letters
    // used, and whether the last typed letter went anywhere but the host's window.
    const auto at = [&](int i, int j, int x, int y, int away) -> std::optional<std::size_t> {
        const int w = j - low(i);
        if (j < 0 || j > m || w < 0 || w >= width)
            return std::nullopt;
        return ((std::size_t(w) * (q + 1) + x) * (p + 1) + y) * 2 + away;
    };
    std::vector<int> previous(layer, unreachable);
    std::vector<int> current(layer, unreachable);
    std::vector<std::uint8_t> moves(layer * (n + 1), none);
    for (int i = 0; i <= n; ++i) {
        std::fill(current.begin(), current.end(), unreachable);
        const auto before = [&](int j, int x, int y, int away) {
            const auto index = at(i - 1, j, x, y, away);
            return index ? previous[*index] : unreachable;
        };
        const auto here = [&](int j, int x, int y, int away) {
            const auto index = at(i, j, x, y, away);
            return index ? current[*index] : unreachable;
        };
        for (int j = std::max(0, low(i)); j <= std::min(m, low(i) + width - 1); ++j) {
            for (int x = 0; x <= q; ++x) {
                for (int y = 0; y <= p; ++y) {
                    for (int away = 0; away < 2; ++away) {
                        int best = unreachable;
                        std::uint8_t how = none;
                        const auto offer = [&](int score, Move move) {
                            if (score > best) {
                                best = score;
                                how = move;
                            }
                        };
                        if (i == 0 && j == 0 && x == 0 && y == 0 && away == 0)
                            offer(0, none);
                        if (i > 0) {
                            const QChar c = typed[i - 1];
                            if (away == 0 && j > 0 && c == host[j - 1]) {
                                offer(before(j - 1, x, y, 0) + 1000, host0);
                                offer(before(j - 1, x, y, 1) + 1000, host1);
                            }
                            if (away == 1) {
                                if (c.isSpace()) {
                                    offer(before(j, x, y, 0) + 999, space0);
                                    offer(before(j, x, y, 1) + 1000, space1);
                                }
                                // A letter found in the other case counts, for less.
                                const auto found = [&](QChar f) { return f == c ? 1000 : 990; };
                                const bool inQuote = x > 0 && c.toLower() == quoted[x - 1].toLower();
                                const bool inPost = y > 0 && c.toLower() == posted[y - 1].toLower();
                                if (inQuote) {
                                    const int score = found(quoted[x - 1]);
                                    offer(before(j, x - 1, y, 0) + score - 1, quoted0);
                                    offer(before(j, x - 1, y, 1) + score, quoted1);
                                }
                                if (inPost) {
                                    const int score = found(posted[y - 1]);
                                    offer(before(j, x, y - 1, 0) + score - 1, posted0);
                                    offer(before(j, x, y - 1, 1) + score, posted1);
                                }
                                if (inQuote && inPost) {
                                    const int score = std::min(found(quoted[x - 1]), found(posted[y - 1]));
                                    offer(before(j, x - 1, y - 1, 0) + score - 1, both0);
                                    offer(before(j, x - 1, y - 1, 1) + score, both1);
                                }
                                offer(before(j, x, y, 0) - 1, lost0);
                                offer(before(j, x, y, 1), lost1);
                            }
                        }
                        if (j > 0)
                            offer(here(j - 1, x, y, away) - 1000, untypedAtHost);
                        if (x > 0)
                            offer(here(j, x - 1, y, away) - 1000, untypedQuoted);
                        if (y > 0)
                            offer(here(j, x, y - 1, away) - 1000, untypedPosted);
                        const std::size_t index = *at(i, j, x, y, away);
                        current[index] = best;
                        moves[std::size_t(i) * layer + index] = how;
                    }
                }
            }
        }
        std::swap(previous, current);
    }
    const auto end0 = at(n, m, q, p, 0);
    const auto end1 = at(n, m, q, p, 1);
    if (!end0 || std::max(previous[*end0], previous[*end1]) <= unreachable / 2) {
        account.toHost = std::min(n, m);
        account.lost = n - account.toHost;
        account.marked = QStringLiteral("(more letters missing than can be laid out)");
        return account;
    }
    int i = n;
    int j = m;
    int x = q;
    int y = p;
    int away = previous[*end1] > previous[*end0] ? 1 : 0;
    QList<char> where(n, 'h');
    const auto changedTo = [&](QChar typedLetter, QChar found) {
        if (found != typedLetter)
            account.changed.prepend(QString(typedLetter) + QStringLiteral("→") + found);
    };
    for (;;) {
        const std::uint8_t how = moves[std::size_t(i) * layer + *at(i, j, x, y, away)];
        if (how == none)
            break;
        const bool fromAway = how == host1 || how == space1 || how == quoted1 || how == posted1
            || how == both1 || how == lost1;
        switch (how) {
        case host0:
        case host1:
            where[--i] = 'h';
            --j;
            break;
        case space0:
        case space1:
            where[--i] = 'b';
            break;
        case quoted0:
        case quoted1:
            where[--i] = 'b';
            changedTo(typed[i], quoted[--x]);
            break;
        case posted0:
        case posted1:
            where[--i] = 'b';
            changedTo(typed[i], posted[--y]);
            break;
        case both0:
        case both1:
            where[--i] = 'b';
            changedTo(typed[i], quoted[--x] != typed[i] ? quoted[x] : posted[y - 1]);
            --y;
            break;
        case lost0:
        case lost1:
            where[--i] = 'l';
            break;
        case untypedAtHost:
            account.hostExtra.prepend(host[--j]);
            continue;
        case untypedQuoted:
            account.quotedExtra.prepend(quoted[--x]);
            continue;
        case untypedPosted:
            account.postedExtra.prepend(posted[--y]);
            continue;
        default:
            break;
        }
        away = fromAway ? 1 : 0;
    }
    char last = 'h';
    for (int t = 0; t < n; ++t) {
        const char now = where[t];
        if (now != last) {
            if (last == 'b')
                account.marked += u']';
            else if (last == 'l')
                account.marked += u'}';
            if (now == 'b')
                account.marked += u'[';
            else if (now == 'l')
                account.marked += u'{';
            if (last == 'h')
                ++account.gaps;
        }
        account.marked += typed[t];
        last = now;
        account.toHost += now == 'h' ? 1 : 0;
        account.toBrowser += now == 'b' ? 1 : 0;
        account.lost += now == 'l' ? 1 : 0;
    }
    account.marked += last == 'b' ? QStringLiteral("]") : last == 'l' ? QStringLiteral("}") : QString();
    account.where = where;
    return account;
}

int environmentNumber(const char* name, int otherwise)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : otherwise;
}

} // namespace

// The host writes notes in their own window, capitals, commas and Returns, at different paces,
// while messages are sent from different points of their text; in some rounds the chat panel is
// closed, in some the host left a draft of their own in the chat box. No program can keep the
// seat's keys from the window that has the keyboard, so while the browser has it some of their
// letters reach it. Every letter is accounted for, in order: the letters typed are those their
// window gained, with a run in between (one for each time the browser took the keyboard) that
// reached the browser. Each of those is quoted back: among the letters the sentence says went into
// the chat box, or in a post the sentence quotes (a post holding the message counts for what is
// around it), or both; nothing is quoted that was not typed, and every letter left in the box
// beyond their draft is among those quoted. The message counts as sent exactly when it posted on
// its own, their draft is back in the box, their clipboard theirs, and the keyboard back with them.
TEST(WaylandSend, EveryLetterTheHostTypesDuringASendReachesTheirWindowOrIsQuotedExactly)
{
    const unsigned seed = unsigned(environmentNumber("LARKSPAN_ACCOUNTING_SEED", 7113));
    const int rounds = environmentNumber("LARKSPAN_ACCOUNTING_ROUNDS", 8);
    std::printf("[accounting] seed %u (LARKSPAN_ACCOUNTING_SEED), %d rounds (LARKSPAN_ACCOUNTING_ROUNDS)\n",
        seed, rounds);
    std::mt19937 random(seed);
    Chromium chromium;
    ASSERT_TRUE(chromium.start(server->chatUrl()));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const InstalledRealDesktop installed;
    const std::shared_ptr<platform::Desktop>& desktop = installed.desktop();
    ASSERT_TRUE(desktop);
    MeetEngine setup(SelectorStore::load(), desktop);
    ASSERT_TRUE(chatBoxOfOpenPanel(setup));
    auto clipboard = platform::DataControlPasteboard::connect();
    ASSERT_TRUE(clipboard);
    KeyboardHolds holds;
    ASSERT_TRUE(holds.start());
    platform::Workspace& workspace = desktop->workspace();
    auto host = std::make_unique<HostWindow>();
    ASSERT_TRUE(host->start());

    // Return adds nothing to the host's line edit; in the chat box it posts what the box holds.
    const QString notes
        = QStringLiteral("Round notes, From The Workshop\nok\nShift And Capitals, typed By Hand\nyes\n");
    const QString draft = QStringLiteral("Question for Sam, about part two");
    const QString intoBox = QStringLiteral(
        "letters you typed while the browser had the keyboard went into the Meet chat box: “");
    const int paces[] = { 45, 80, 110 };

    // What the rounds came to, printed however they end.
    struct Totals {
        int sends = 0;
        long typed = 0;
        long toBrowser = 0;
        long accounted = 0;
        int wholeRounds = 0;
        int toldRounds = 0;
        int roundsReachingBrowser = 0;
        int capitals = 0;
        int strictlyAccounted = 0;
        QList<double> held;
        ~Totals()
        {
            std::sort(held.begin(), held.end());
            double all = 0;
            for (const double seconds : std::as_const(held))
                all += seconds;
            std::printf(
                "[measured] Wayland, every letter the host typed during sends: %d sends, %ld letters typed, "
                "%ld reached the browser (in %d sends), %ld accounted for; %d sends accounted for every "
                "letter, %d told the host all that reached the chat, %d accounted for every letter in order "
                "and quoted as typed, %d letters came out as capitals of the send's Shift; the browser held "
                "the keyboard per send: median %.2f s, longest %.2f s, %.2f s in all\n",
                sends, typed, toBrowser, roundsReachingBrowser, accounted, wholeRounds, toldRounds,
                strictlyAccounted, capitals, held.value(held.size() / 2), held.value(held.size() - 1), all);
        }
    } totals;

    for (int round = 0; round < rounds; ++round) {
        const bool panelClosed = round % 4 == 1 || round % 4 == 3;
        const bool withDraft = round % 4 >= 2;
        const int every = paces[(round + round / 4) % 3];
        const qsizetype from = qsizetype(random() % unsigned(notes.size()));
        const int delayMs = int(random() % 1500);
        // The host's text from another point each round, taken round and round.
        const QString cycle = notes.mid(from) + notes.left(from);

        // The chat box as the host left it, and the panel. This browser takes no text over the
        // accessibility bus: the host types their draft, or clears the box, by its keys.
        const ax::Element window = setup.connect() ? setup.meetWindow() : ax::Element();
        ASSERT_TRUE(window && setup.chatToggle(window)) << "round " << round;
        if (!setup.composer(window)) {
            ax::performAction(setup.chatToggle(window), QStringLiteral("AXPress"));
            ASSERT_TRUE(pumpUntil(5, [&] { return !setup.composer(window).isNull(); })) << "round " << round;
        }
        const ax::Element box = setup.composer(window);
        const QString startsWith = withDraft ? draft : QString();
        if (valueOf(box) != startsWith) {
            ASSERT_TRUE(giveKeyboardTo(workspace, chromium.pid())) << "round " << round;
            ax::setAttributeValue(box, QStringLiteral("AXFocused"), ax::Value(true));
            ASSERT_TRUE(pumpUntil(5,
                [&] {
                    return ax::copyAttributeValue(box, QStringLiteral("AXFocused")).value == ax::Value(true);
                }))
                << "round " << round;
            if (!valueOf(box).isEmpty()) {
                // Selected without a key: a Ctrl+A would meet a Shift the seat may still hold.
                ASSERT_EQ(ax::selectText(box, 0, valueOf(box).size()), ax::Error::success);
                ASSERT_TRUE(pressKeys({ QStringLiteral("backspace") }));
                ASSERT_TRUE(pumpUntil(3, [&] { return valueOf(box).isEmpty(); }))
                    << "round " << round << ": selecting all and Backspace left “"
                    << valueOf(box).toStdString() << "” in the box, whose focus is "
                    << (ax::copyAttributeValue(box, QStringLiteral("AXFocused")).value == ax::Value(true))
                    << ", the browser holding the keyboard " << holdsKeyboard(workspace, chromium.pid());
            }
            if (!startsWith.isEmpty()) {
                QProcess keys;
                keys.start(binaryPath(QStringLiteral("wayland_fake_keys")),
                    { QStringLiteral("--every"), QStringLiteral("20"), QStringLiteral("--count"),
                        QString::number(startsWith.size()), startsWith });
                ASSERT_TRUE(keys.waitForFinished(10000));
            }
            ASSERT_TRUE(pumpUntil(3, [&] { return valueOf(box) == startsWith; }))
                << "round " << round << ": the box holds “" << valueOf(box).toStdString() << "”";
        }
        if (panelClosed) {
            ax::performAction(setup.chatToggle(window), QStringLiteral("AXPress"));
            ASSERT_TRUE(pumpUntil(5, [&] { return setup.composer(window).isNull(); })) << "round " << round;
        }
        // A line edit reports all its text at each change: a fresh one now and then.
        if (host->text().size() > 2000) {
            host = std::make_unique<HostWindow>();
            ASSERT_TRUE(host->start());
        }
        const QString hostsCopy = QStringLiteral("the host's own copy %1").arg(round);
        ASSERT_TRUE(clipboard->setString(hostsCopy));
        ASSERT_TRUE(giveKeyboardTo(workspace, host->pid())) << "round " << round;
        holds.takeHeldBy(chromium.pid());
        const QString hostBefore = host->text();
        const qsizetype postedBefore = server->posted().size();

        NoteTaker typist;
        ASSERT_TRUE(typist.start(every, cycle));
        // When the keys go down, near enough to set a lost letter beside KWin's times.
        const double typingFrom = double(QDateTime::currentMSecsSinceEpoch());
        ASSERT_TRUE(pumpUntil(10, [&] { return host->text().size() > hostBefore.size(); }))
            << "round " << round;
        pumpUntil(delayMs / 1000.0, [] { return false; });
        const QString text = QStringLiteral("Round %1: slides are at café-notes.pdf — page 3").arg(round);
        MeetEngine engine(SelectorStore::load(), desktop);
        const auto started = Steady::now();
        const EngineResult result = sendThrough(engine, text);
        const double seconds = secondsSince(started);
        const bool handedBack = pumpUntil(2, [&] { return holdsKeyboard(workspace, host->pid()); });
        pumpUntil(0.5, [] { return false; });
        const long keys = typist.stop();
        // The last keys reach the host's window, and the page's posts its server.
        pumpUntil(1, [] { return false; });
        int times = 0;
        QList<std::pair<double, double>> spans;
        const double held = holds.takeHeldBy(chromium.pid(), &times, &spans);
        const QString hostAfter = host->text();
        const QStringList posts = server->posted().mid(postedBefore);
        // A panel the host's Space or Return closed again still holds the box.
        const bool panelOpen = !setup.composer(window).isNull();
        if (!panelOpen) {
            ax::performAction(setup.chatToggle(window), QStringLiteral("AXPress"));
            pumpUntil(5, [&] { return !setup.composer(window).isNull(); });
        }
        const QString boxAfter = valueOf(setup.composer(window));
        const QString message = result.message;

        // The letters typed, their window's gain, and what reached the browser.
        QString typed;
        QList<long> keyOf;
        for (long i = 0; i < keys; ++i) {
            const QChar c = cycle[i % cycle.size()];
            if (c != u'\n') {
                typed += c;
                keyOf << i;
            }
        }
        const bool hostKept = hostAfter.startsWith(hostBefore);
        const QString hostGot = hostKept ? hostAfter.mid(hostBefore.size()) : hostAfter;
        // The other posts, each but for the message (and a draft of the host's) in it, and the
        // letters the sentence quotes as gone into the chat box.
        QString postedLetters;
        QStringList others;
        int sentAlone = 0;
        bool draftPosted = false;
        for (const QString& post : posts) {
            if (post.simplified() == text.simplified()) {
                ++sentAlone;
                continue;
            }
            others << post;
            QString letters = withoutSpace(post);
            const qsizetype at = letters.indexOf(withoutSpace(text));
            if (at >= 0)
                letters.remove(at, withoutSpace(text).size());
            if (withDraft && letters.contains(withoutSpace(draft))) {
                letters.remove(letters.indexOf(withoutSpace(draft)), withoutSpace(draft).size());
                draftPosted = true;
            }
            postedLetters += letters;
        }
        const qsizetype quoteAt = message.indexOf(intoBox);
        const qsizetype quoteEnd = quoteAt < 0 ? -1 : message.indexOf(u'”', quoteAt + intoBox.size());
        const QString quotedBox = quoteEnd < 0
            ? QString()
            : message.mid(quoteAt + intoBox.size(), quoteEnd - quoteAt - intoBox.size());
        QString beyondDraft = boxAfter;
        // Their draft is back in the box, or, where their letters were there, on the clipboard and
        // the sentence says so: put back while they type, a Return of theirs would post it.
        const bool draftBack = !withDraft || boxAfter.contains(draft)
            || (clipboard->string() == draft && message.contains(QStringLiteral("on the clipboard")));
        if (withDraft && boxAfter.contains(draft))
            beyondDraft.remove(boxAfter.indexOf(draft), draft.size());
        const LetterAccount account = accountFor(typed, hostGot, withoutSpace(quotedBox), postedLetters);

        std::printf(
            "[accounting round %d] every %d ms%s%s, from letter %lld, send %.1f s after the first letter "
            "took %.2f s: %d letters typed, %d reached the host's window, %d the browser, %d accounted "
            "for; the browser held the keyboard %.2f s, %d times; “%s” — posted: [%s]; box: “%s”%s\n",
            round, every, panelClosed ? ", panel closed" : "", withDraft ? ", a draft in the box" : "",
            static_cast<long long>(from), delayMs / 1000.0, seconds, int(typed.size()), account.toHost,
            account.toBrowser, account.toHost + account.toBrowser, held, times, qPrintable(message),
            qPrintable(posts.join(QStringLiteral(" | "))), qPrintable(boxAfter),
            panelOpen ? "" : " (the panel was closed again)");
        if (!account.whole() || account.gaps > std::max(1, times))
            std::printf(
                "[accounting round %d] typed: “%s” (into the browser in [], lost in {}); the host's "
                "window got “%s”; quoted as gone into the box: “%s”; posted beside the message: “%s”; found "
                "but never typed: in the host's window “%s”, in the quote “%s”, in the posts “%s”; reached "
                "the browser as another letter: %s\n",
                round, qPrintable(account.marked), qPrintable(hostGot), qPrintable(quotedBox),
                qPrintable(postedLetters), qPrintable(account.hostExtra), qPrintable(account.quotedExtra),
                qPrintable(account.postedExtra), qPrintable(account.changed.join(QStringLiteral(", "))));
        // When each lost letter went down, beside the browser's holds of the keyboard.
        for (qsizetype t = 0; t < account.where.size(); ++t) {
            if (account.where[t] != 'l')
                continue;
            const double down = typingFrom + double(keyOf[t]) * every;
            QStringList beside;
            for (const auto& [start, end] : std::as_const(spans))
                beside << QStringLiteral("%1 ms after it took the keyboard, %2 ms before it gave it back")
                              .arg(down - start, 0, 'f', 0)
                              .arg(end - down, 0, 'f', 0);
            std::printf("[accounting round %d] lost “%s”, letter %lld, went down about %s\n", round,
                qPrintable(QString(typed[t])), static_cast<long long>(t),
                qPrintable(beside.isEmpty() ? QStringLiteral("with no hold of the browser's seen")
                                            : beside.join(QStringLiteral("; "))));
        }
        SCOPED_TRACE(QStringLiteral("round %1: “%2”, posted: [%3], box: “%4”, typed: “%5”, host got: “%6”")
                         .arg(round)
                         .arg(message, posts.join(QStringLiteral(" | ")), boxAfter, account.marked, hostGot)
                         .toStdString());

        // No letter is lost: each typed letter is in the host's window, in the quote of what went
        // into the chat box, in a post, or in the box beside their draft (counted as often as it was
        // typed; a letter may be in more than one of them). The strict account above, letter by
        // letter and in order, is measured: the browser reports its box by differences, so a letter
        // that replaced a selection of the same letter is not reported, and one that raced the
        // send's cut may stand before letters typed earlier.
        EXPECT_TRUE(hostKept) << "the host's window lost text: “" << hostBefore.toStdString() << "” became “"
                              << hostAfter.toStdString() << "”";
        const QString missing = missingFrom(
            typed, { hostGot, withoutSpace(quotedBox), postedLetters, withoutSpace(beyondDraft) });
        EXPECT_EQ(missing, QString()) << "letters typed that are nowhere the host is told of";
        EXPECT_EQ(account.hostExtra, QString()) << "letters in the host's window that were never typed";
        const QStringList otherChanges = notCapitalsOfTheSendsShift(account.changed);
        totals.capitals += int(account.changed.size() - otherChanges.size());
        totals.strictlyAccounted += account.lost == 0 && account.quotedExtra.isEmpty()
                && account.postedExtra.isEmpty() && otherChanges.isEmpty()
            ? 1
            : 0;
        // Every other post is quoted, and so is every letter left in the chat box.
        bool told = true;
        for (const QString& other : std::as_const(others)) {
            const bool quoted = message.contains(meetPosts::quote(other));
            EXPECT_TRUE(quoted) << "not quoted: " << other.toStdString();
            told = told && quoted;
        }
        const bool namesOwnTyping = message.contains(QStringLiteral("Your own typing reached the Meet chat"));
        EXPECT_EQ(namesOwnTyping, !others.isEmpty());
        told = told && namesOwnTyping == !others.isEmpty();
        const bool boxQuoted = missingFrom(withoutSpace(beyondDraft), { withoutSpace(quotedBox) }).isEmpty();
        EXPECT_TRUE(boxQuoted) << "letters left in the chat box that are not quoted: “"
                               << beyondDraft.toStdString() << "”";
        told = told && boxQuoted && account.whole();
        // The message counts as sent exactly when it posted on its own, once; "nothing sent" only
        // when nothing went out.
        EXPECT_EQ(result.ok, sentAlone > 0);
        EXPECT_LE(sentAlone, 1) << "the message posted twice";
        told = told && result.ok == (sentAlone > 0) && sentAlone <= 1;
        if (message.contains(QStringLiteral("nothing sent"))) {
            EXPECT_TRUE(posts.isEmpty());
            told = told && posts.isEmpty();
        }
        // What the host left stays theirs.
        EXPECT_TRUE(draftBack) << "their draft is not back in the chat box"
                               << (draftPosted ? " (it was posted)" : "");
        // Their clipboard is theirs, unless the sentence says their draft is on it.
        const QString copied = clipboard->string().value_or(QString());
        if (!(withDraft && copied == draft && message.contains(QStringLiteral("on the clipboard")))) {
            EXPECT_EQ(copied, hostsCopy);
        }
        EXPECT_TRUE(handedBack) << "the keyboard was not given back to the host's window";

        ++totals.sends;
        totals.typed += typed.size();
        totals.toBrowser += account.toBrowser;
        totals.accounted += account.toHost + account.toBrowser;
        totals.wholeRounds += account.whole() && hostKept && account.gaps <= std::max(1, times) ? 1 : 0;
        totals.toldRounds += told ? 1 : 0;
        totals.roundsReachingBrowser += account.toBrowser > 0 ? 1 : 0;
        totals.held << held;
    }
}

// The host presses Ctrl+T in their own window again and again while messages are sent: while the
// browser has the keyboard, one opens a tab over the call. From then on no key of the send goes
// anywhere (the chat box has lost the focus) but a paste already under way, and the sentence says a
// tab opened over the call, never that the meeting is at fault.
TEST(WaylandSend, ATabTheHostsCtrlTOpensOverTheCallIsNamedAndGetsNoKey)
{
    const QString tabOpened
        = QStringLiteral("A tab opened over the Meet call during the send — the message was not sent: bring "
                         "the call's tab forward, check the chat, then try again");
    const QString tabOpenedAfterReturn
        = QStringLiteral("A tab opened over the Meet call during the send — the message may have been sent: "
                         "bring the call's tab forward and check the chat before sending again");
    const InstalledRealDesktop installed;
    const std::shared_ptr<platform::Desktop>& desktop = installed.desktop();
    ASSERT_TRUE(desktop);
    HostWindow host;
    ASSERT_TRUE(host.start());
    platform::Workspace& workspace = desktop->workspace();
    int tabRounds = 0;
    int pastedIntoNewTab = 0;
    for (int round = 0; round < 4; ++round) {
        Chromium chromium;
        ASSERT_TRUE(chromium.start());
        std::this_thread::sleep_for(std::chrono::seconds(2));
        MeetEngine setup(SelectorStore::load(), desktop);
        ASSERT_TRUE(chatBox(setup, pumpUntil));
        bool typing = false;
        for (int attempt = 0; attempt < 10 && !typing; ++attempt) {
            workspace.activate(ax::ProcessId(host.pid()));
            typing = pumpUntil(1, [&] { return holdsKeyboard(workspace, host.pid()); });
        }
        ASSERT_TRUE(typing) << "round " << round;
        NoteTaker typist;
        ASSERT_TRUE(typist.start(45, QStringLiteral("^t")));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));

        const QString text = QStringLiteral("Round %1: back at :40").arg(round);
        const qsizetype postedBefore = server->posted().size();
        MeetEngine engine(SelectorStore::load(), desktop);
        auto sending = std::async(std::launch::async, [&] { return engine.send(text, {}, false); });
        pumpUntil(90, [&] { return sending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        const EngineResult result = sending.get();
        pumpUntil(2, [&] { return holdsKeyboard(workspace, host.pid()); });
        typist.stop();
        pumpUntil(0.5, [] { return false; });

        const bool callInFront = setup.connect() && setup.meetWindow();
        // A busy browser that just opened a tab lists its window again only a moment later.
        std::vector<ax::Element> windows;
        ASSERT_TRUE(pumpUntil(10, [&] {
            windows = ZoomEngine::axArray(ax::copyAttributeValue(
                ax::application(ax::ProcessId(chromium.pid())), QStringLiteral("AXWindows"))
                                              .value);
            return !windows.empty();
        }));
        const ax::Element addressBar = findUnder(windows.front(), 20, [](const ax::Element& e) {
            return isTextField(e) && ZoomEngine::titleOf(e).contains(u"Address");
        });
        std::printf("[round %d] %s — call in front: %s, posted: [%s], address bar: “%s”\n", round,
            qPrintable(result.message), callInFront ? "yes" : "no",
            qPrintable(server->posted().mid(postedBefore).join(u" | ")), qPrintable(valueOf(addressBar)));
        SCOPED_TRACE(QStringLiteral("round %1: %2").arg(round).arg(result.message).toStdString());
        EXPECT_FALSE(result.message.contains(QStringLiteral("Couldn't find Meet's chat button")));
        // Wayland lets no program hold the host's keys: a Ctrl+T landing between the send's look at
        // the focus and its paste takes the paste into the new tab's address bar. That is all it
        // may take there: the send presses nothing more, posts nothing and names the tab.
        if (valueOf(addressBar).contains(text)) {
            ++pastedIntoNewTab;
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(server->posted().mid(postedBefore).isEmpty());
            EXPECT_TRUE(result.message.startsWith(QStringLiteral("A tab opened over the Meet call")))
                << "the message went into the address bar unnamed";
        }
        if (result.ok) {
            EXPECT_TRUE(server->posted().mid(postedBefore).contains(text));
        } else if (result.code == toInt(ResultCode::notConfirmed)) {
            // The tab came after the send's Return: whether the message went out is not known.
            if (!callInFront) {
                EXPECT_EQ(result.message, tabOpenedAfterReturn);
            }
        } else {
            EXPECT_TRUE(server->posted().mid(postedBefore).isEmpty());
            if (!callInFront) {
                EXPECT_EQ(result.message, tabOpened);
            }
        }
        tabRounds += !callInFront && !result.ok ? 1 : 0;
    }
    std::printf(
        "[measured] Wayland, the host's Ctrl+T opened a tab over the call in %d of 4 sends; the paste "
        "followed it into the address bar in %d\n",
        tabRounds, pastedIntoNewTab);
    EXPECT_GT(tabRounds, 0) << "no Ctrl+T reached the browser during a send: nothing was tried";
}

namespace {

// When each program had the keyboard, as KWin says: every window activation from now on, with KWin's
// time in ms and the window's process (0 when none is active).
class TimedActivations {
public:
    bool start() { return script_.start(); }
    QList<std::pair<qint64, qint64>> take()
    {
        QList<std::pair<qint64, qint64>> taken;
        for (const QByteArray& line : script_.take()) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            taken << std::pair { fields.value(0).toLongLong(), fields.value(1).toLongLong() };
        }
        return taken;
    }

private:
    KWinActivationScript script_ { QStringLiteral("larkspan-test-timed-activations"),
        "Date.now() + ' ' + (w ? w.pid : 0)" };
};

// The tabs the browser's windows show.
int tabsOf(qint64 pid)
{
    int tabs = 0;
    const auto windows = ZoomEngine::axArray(
        ax::copyAttributeValue(ax::application(ax::ProcessId(pid)), QStringLiteral("AXWindows")).value);
    for (const ax::Element& window : windows) {
        findUnder(window, 20, [&](const ax::Element& e) {
            tabs += ZoomEngine::roleOf(e) == QLatin1String("AXTab") ? 1 : 0;
            return false;
        });
    }
    return tabs;
}

} // namespace

// The host presses Ctrl+T in their own window about four times a second, on through a send. A
// press that lands while the browser has the keyboard opens a tab over the call; from then on the
// send has no key left to press, and however it ends the keyboard goes back to the host's window at
// once: their next presses open no more tabs over the call, and none after the send. Sends start at
// every point of the presses' beat, on a call whose chat panel is closed (the send opens it) and on
// one whose panel is open.
TEST(WaylandSend, AfterTheHostsCtrlTOpensATabOverTheCallTheKeyboardIsBackWithThemAtOnce)
{
    const InstalledRealDesktop installed;
    const std::shared_ptr<platform::Desktop>& desktop = installed.desktop();
    ASSERT_TRUE(desktop);
    HostWindow host;
    ASSERT_TRUE(host.start());
    platform::Workspace& workspace = desktop->workspace();
    TimedActivations activations;
    ASSERT_TRUE(activations.start());
    constexpr int rounds = 8;
    constexpr int every = 250;
    int tabRounds = 0;
    int backAtReturn = 0;
    QList<double> held;
    for (int round = 0; round < rounds; ++round) {
        // A tab the host opened is theirs to close: each round has a browser of its own.
        Chromium chromium;
        ASSERT_TRUE(chromium.start(round % 2 == 0 ? server->url() : server->chatUrl()));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        MeetEngine setup(SelectorStore::load(), desktop);
        ASSERT_TRUE(round % 2 == 0 ? chatBox(setup, pumpUntil) : chatBoxOfOpenPanel(setup));
        ASSERT_TRUE(giveKeyboardTo(workspace, host.pid())) << "round " << round;
        const int tabsBefore = tabsOf(chromium.pid());
        NoteTaker typist;
        ASSERT_TRUE(typist.start(every, QStringLiteral("^t")));
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + every * round / rounds));
        activations.take();

        MeetEngine engine(SelectorStore::load(), desktop);
        const qint64 began = QDateTime::currentMSecsSinceEpoch();
        const EngineResult result = sendThrough(engine, QStringLiteral("Round %1: back at :40").arg(round));
        const qint64 ended = QDateTime::currentMSecsSinceEpoch();
        const bool hostHasIt = holdsKeyboard(workspace, host.pid());
        // The host goes on pressing Ctrl+T for two more seconds.
        pumpUntil(2.5, [] { return false; });
        typist.stop();
        const bool callInFront = setup.connect() && setup.meetWindow();
        const int tabsOpened = tabsOf(chromium.pid()) - tabsBefore;

        // How long the browser had the keyboard, from the send's start on, and whether it got it
        // again after the send.
        double browserHeld = 0;
        qint64 since = -1;
        bool takenAgain = false;
        QStringList timeline;
        for (const auto& [ms, pid] : activations.take()) {
            if (pid == 0)
                continue;
            timeline << QStringLiteral("%1 ms %2")
                            .arg(ms - began)
                            .arg(pid == chromium.pid()  ? "browser"
                                    : pid == host.pid() ? "host"
                                                        : "other");
            if (pid == chromium.pid() && since < 0)
                since = ms;
            else if (pid != chromium.pid() && since >= 0) {
                browserHeld += (ms - since) / 1000.0;
                since = -1;
            }
            takenAgain = takenAgain || (pid == chromium.pid() && ms > ended);
        }
        if (since >= 0)
            browserHeld += (QDateTime::currentMSecsSinceEpoch() - since) / 1000.0;
        held << browserHeld;
        tabRounds += !callInFront || tabsOpened > 0 ? 1 : 0;
        backAtReturn += hostHasIt ? 1 : 0;
        const QString seen = QStringLiteral("round %1: %2 — send %3 s, the browser had the keyboard %4 s, "
                                            "%5 tabs opened; from the send's start: [%6]")
                                 .arg(round)
                                 .arg(result.message)
                                 .arg((ended - began) / 1000.0, 0, 'f', 2)
                                 .arg(browserHeld, 0, 'f', 2)
                                 .arg(tabsOpened)
                                 .arg(timeline.join(u", "));
        std::printf("[%s]\n", qPrintable(seen));
        SCOPED_TRACE(seen.toStdString());
        EXPECT_TRUE(hostHasIt) << "the keyboard was not back with the host as the send returned";
        EXPECT_FALSE(takenAgain) << "the browser had the keyboard again after the send";
        // A send that meets no tab has the keyboard for a fraction of a second; one that meets a
        // tab gives it back as soon as the tab is seen. Held for seconds, every press of theirs in
        // that time opens one more tab over the call.
        EXPECT_LE(browserHeld, 2.0);
    }
    std::sort(held.begin(), held.end());
    std::printf(
        "[measured] Wayland, the host pressing Ctrl+T every %d ms through %d sends: a tab opened over "
        "the call in %d; the keyboard back with the host as the send returned in %d; the browser had "
        "the keyboard per send: median %.2f s, longest %.2f s\n",
        every, rounds, tabRounds, backAtReturn, held.value(held.size() / 2), held.value(held.size() - 1));
    EXPECT_GT(tabRounds, 0) << "no Ctrl+T reached the browser during a send: nothing was tried";
}

// What one program puts on the compositor's clipboard another reads, formats and all, and it
// goes when the program that put it there does.
TEST(WaylandClipboard, SetReadSnapshotAndRestoreAcrossPrograms)
{
    auto host = platform::DataControlPasteboard::connect();
    auto larkspan = platform::DataControlPasteboard::connect();
    ASSERT_TRUE(host && larkspan);

    const QByteArray picture("\x89PNG\r\n\x1a\n not really", 22);
    host->restore({ { { QStringLiteral("text/plain;charset=utf-8"), QByteArray("the host’s notes") },
        { QStringLiteral("image/png"), picture } } });
    const platform::PasteboardSnapshot kept = larkspan->snapshot();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept.items.value(0),
        (QPair<QString, QByteArray>(QStringLiteral("text/plain;charset=utf-8"), "the host’s notes")));
    EXPECT_TRUE(kept.items.contains({ QStringLiteral("image/png"), picture }));

    const QString text = QStringLiteral("Ten-minute break — back at :40");
    ASSERT_TRUE(larkspan->setString(text));
    EXPECT_EQ(host->string(), text);
    EXPECT_EQ(larkspan->string(), text);

    larkspan->restore(kept);
    EXPECT_EQ(host->string(), QStringLiteral("the host’s notes"));
    EXPECT_TRUE(host->snapshot().items.contains({ QStringLiteral("image/png"), picture }));

    larkspan.reset();
    EXPECT_TRUE(pumpUntil(3, [&] { return host->string() == std::nullopt; }));
}

// A send from the command line borrows the compositor's clipboard for its paste and puts the
// host's copy back; that copy is still there once the command has exited.
TEST(WaylandClipboard, TheCommandLinesSendLeavesTheHostsClipboardAsItWas)
{
    Chromium chromium;
    ASSERT_TRUE(chromium.start());
    std::this_thread::sleep_for(std::chrono::seconds(2)); // the page reaches the bus after its frame
    auto host = platform::DataControlPasteboard::connect();
    ASSERT_TRUE(host);
    const QString copied = QStringLiteral("The host’s own copy — a link to the slides");
    ASSERT_TRUE(host->setString(copied));

    const QString text = QStringLiteral("Slides: café-notes.pdf — page 3");
    writePresets(text);
    const CliRun run = larkspanSend();
    EXPECT_EQ(run.out, QStringLiteral("Sent to Google Meet chat")) << run.err.toStdString();
    EXPECT_TRUE(pumpUntil(3, [&] { return server->posted().contains(text); }));
    EXPECT_EQ(host->string(), copied);
    // Another copy of the host's replaces it, and stays.
    ASSERT_TRUE(host->setString(QStringLiteral("Copied later")));
    EXPECT_EQ(host->string(), QStringLiteral("Copied later"));
}

// The whole application on the session, Chromium in front: Ctrl+Alt+S on the keyboard opens the
// Quick Panel through the desktop's portal, and its digit posts the message into the page.
// The panel at the screen's edge stays open after the digit, holding the keyboard: the send
// gives the browser the keyboard back through the compositor before it types.
TEST(WaylandApp, CtrlAltSOpensTheQuickPanelAndADigitPostsIntoThePage)
{
    Chromium chromium;
    ASSERT_TRUE(chromium.start());
    const QString text = QStringLiteral("Back in five — grab a coffee");
    const QJsonObject item { { QStringLiteral("id"), QStringLiteral("preset:break") },
        { QStringLiteral("visible"), true }, { QStringLiteral("panelKey"), QStringLiteral("1") },
        { QStringLiteral("globalKey"), QString() }, { QStringLiteral("globalModifiers"), QJsonArray() } };
    writePresets(text,
        { { QStringLiteral("onboarded"), true }, { QStringLiteral("quickItems"), QJsonArray { item } } });
    std::this_thread::sleep_for(std::chrono::seconds(2));

    platform::KWinKeyboardHolder* kwin = keyboardHolder();
    ASSERT_TRUE(kwin);
    QProcess app;
    app.setProcessEnvironment(realDesktop());
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(binaryPath(QStringLiteral("larkspan")), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    const auto panelHasKeyboard = [&] { return kwin->holder() == ax::ProcessId(app.processId()); };

    // The application binds its hotkeys a moment after it starts: the chord is pressed again until
    // the panel opens.
    bool opened = false;
    for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
        ASSERT_TRUE(pressKeys({ QStringLiteral("ctrl+alt+s") }));
        opened = pumpUntil(3, panelHasKeyboard);
    }
    ASSERT_TRUE(opened) << "the Quick Panel never took the keyboard";
    const auto start = Steady::now();
    ASSERT_TRUE(pressKeys({ QStringLiteral("1") }));
    EXPECT_TRUE(pumpUntil(20, [&] { return server->posted().contains(text); })) << [] {
        QFile log(home->dataHome() + QStringLiteral("/Larkspan/larkspan.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string("(no log)");
    }();
    std::printf("[measured] digit in the Quick Panel to the post: %.2f s\n", secondsSince(start));

    app.terminate();
    if (!app.waitForFinished(10000))
        app.kill();
}

// The host types in another program's window, opens the Quick Panel at the screen's edge with
// Ctrl+Alt+S and presses a digit: the message posts, and the keyboard goes back to the window they
// were typing in, so their next key lands there and never in the call's chat box.
TEST(WaylandApp, AfterAQuickPanelSendTheHostsNextKeyLandsWhereTheyWereTyping)
{
    Chromium chromium;
    ASSERT_TRUE(chromium.start());
    const QString text = QStringLiteral("Back in five");
    const QJsonObject item { { QStringLiteral("id"), QStringLiteral("preset:break") },
        { QStringLiteral("visible"), true }, { QStringLiteral("panelKey"), QStringLiteral("1") },
        { QStringLiteral("globalKey"), QString() }, { QStringLiteral("globalModifiers"), QJsonArray() } };
    // The same message ten times in a minute is meant here, not a repeat to confirm, and a send
    // is over quicker than a bounce is held back.
    writePresets(text,
        { { QStringLiteral("onboarded"), true }, { QStringLiteral("quickItems"), QJsonArray { item } },
            { QStringLiteral("duplicatePolicy"), QStringLiteral("allow") },
            { QStringLiteral("debounceSeconds"), 0 } });
    std::this_thread::sleep_for(std::chrono::seconds(2));

    QProcess draft;
    QProcessEnvironment environment = home->environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    draft.setProcessEnvironment(environment);
    draft.start(binaryPath(QStringLiteral("wayland_draft_window")), {});
    ASSERT_TRUE(draft.waitForStarted(10000));
    ASSERT_TRUE(pumpUntil(20, [&] { return draft.canReadLine() || draft.waitForReadyRead(50); }));
    ASSERT_EQ(draft.readLine().trimmed(), "ready");

    platform::KWinKeyboardHolder* kwin = keyboardHolder();
    ASSERT_TRUE(kwin);
    const auto draftHasKeyboard = [&] { return kwin->holder() == ax::ProcessId(draft.processId()); };
    // The host clicked into their window: the compositor may hold back a new window's own request,
    // and the window may reach it a moment after it printed.
    bool typing = false;
    for (int attempt = 0; attempt < 10 && !typing; ++attempt) {
        kwin->activate(ax::ProcessId(draft.processId()));
        typing = pumpUntil(1, draftHasKeyboard);
    }
    ASSERT_TRUE(typing) << "the host's window never had the keyboard";
    QProcess app;
    app.setProcessEnvironment(realDesktop());
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(binaryPath(QStringLiteral("larkspan")), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    const auto panelHasKeyboard = [&] { return kwin->holder() == ax::ProcessId(app.processId()); };

    constexpr int rounds = 10;
    int handedBack = 0;
    for (int round = 0; round < rounds; ++round) {
        // The application binds its hotkeys a moment after it starts: the chord is pressed again
        // until the panel has the keyboard.
        bool opened = false;
        for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
            ASSERT_TRUE(pressKeys({ QStringLiteral("ctrl+alt+s") }));
            opened = pumpUntil(3, panelHasKeyboard);
        }
        ASSERT_TRUE(opened) << "round " << round << ": the Quick Panel never took the keyboard";
        const qsizetype before = server->posted().size();
        ASSERT_TRUE(pressKeys({ QStringLiteral("1") }));
        EXPECT_TRUE(pumpUntil(20, [&] { return server->posted().size() > before; }))
            << "round " << round << [] {
                   QFile log(home->dataHome() + QStringLiteral("/Larkspan/larkspan.log"));
                   return log.open(QIODevice::ReadOnly) ? log.readAll().right(600).toStdString()
                                                        : std::string("(no log)");
               }();
        if (pumpUntil(5, draftHasKeyboard))
            ++handedBack;
        // The host's next key.
        ASSERT_TRUE(pressKeys({ QStringLiteral("x") }));
    }
    std::printf(
        "[measured] the keyboard handed back after a Quick Panel send: %d of %d\n", handedBack, rounds);
    EXPECT_EQ(handedBack, rounds);
    draft.closeWriteChannel();
    ASSERT_TRUE(pumpUntil(10, [&] { return draft.state() == QProcess::NotRunning; }));
    EXPECT_EQ(draft.readAllStandardOutput().trimmed(), "My draft" + QByteArray(rounds, 'x'));
    EXPECT_EQ(server->posted().count(text), rounds);
    for (const QString& posted : server->posted())
        EXPECT_FALSE(posted.contains(u'x')) << posted.toStdString();

    app.terminate();
    if (!app.waitForFinished(10000))
        app.kill();
}

} // namespace larkspan::testing

int main(int argc, char** argv)
{
    namespace lt = larkspan::testing;
    ::testing::InitGoogleTest(&argc, argv);
    // Where the session or the browser is missing the checks skip, except on CI, which installs
    // everything they need: there a missing piece is a fault.
    const auto skip = [](const char* reason) {
        const bool ci = !qEnvironmentVariableIsEmpty("CI");
        std::fprintf(stderr, "wayland tests: %s, %s\n", ci ? "failed on CI" : "skipped", reason);
        return ci ? 1 : 77;
    };
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return skip("not inside scripts/wayland-session");
    if (lt::chromiumPath().isEmpty())
        return skip("Chromium is not installed (scripts/install-deps)");
    // The test home moves the runtime folder: the compositor's socket is named by its full path.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!qEnvironmentVariable("WAYLAND_DISPLAY").startsWith(u'/'))
        qputenv("WAYLAND_DISPLAY", (runtime + u'/' + qEnvironmentVariable("WAYLAND_DISPLAY")).toUtf8());
    lt::home = std::make_unique<lt::TempHome>();
    lt::home->install();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);

    lt::MeetPageServer pageServer;
    if (!pageServer.listen())
        return 1;
    lt::server = &pageServer;
    return RUN_ALL_TESTS();
}
