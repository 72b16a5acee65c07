/*
 * Learns which window has the keyboard, and moves it, by handing small scripts to KWin over D-Bus.
 * A long-lived script calls back into Active, which stores the process and window under a mutex
 * for holder() and holderWindow() to read. Requests to activate or raise a window each run a
 * one-off script that is unloaded straight after. Those calls block the caller and change no
 * stored state; the effect shows up through the next report.
 */
#include "platform/linux/kwin_keyboard_holder.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

namespace larkspan::platform {

namespace {

const QString kwin = QStringLiteral("org.kde.KWin");

QDBusMessage scripting(const QString& method)
{
    return QDBusMessage::createMethodCall(
        kwin, QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"), method);
}

// Loads a script under `pluginName` and runs it; false when KWin refused either step.
bool runScript(const QDBusConnection& bus, const QString& path, const QString& pluginName)
{
    // Loading and running are separate calls: the first answers with the script's number, negative
    // when refused, and the second starts that script. Each waits at most 3 seconds.
    QDBusMessage load = scripting(QStringLiteral("loadScript"));
    load << path << pluginName;
    const QDBusMessage loaded = bus.call(load, QDBus::Block, 3000);
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().value(0).toInt() < 0)
        return false;
    const int id = loaded.arguments().value(0).toInt();
    const QDBusMessage ran = bus.call(QDBusMessage::createMethodCall(kwin, QStringLiteral("/%1").arg(id),
                                          QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run")),
        QDBus::Block, 3000);
    return ran.type() == QDBusMessage::ReplyMessage;
}

// The answer is dropped, so a name KWin does not know does no harm here. The wait is still up to 2
// seconds.
void unloadScript(const QDBusConnection& bus, const QString& pluginName)
{
    QDBusMessage unload = scripting(QStringLiteral("unloadScript"));
    unload << pluginName;
    bus.call(unload, QDBus::Block, 2000);
}

// Runs a script once and unloads it; false when KWin did not run it.
bool runOnce(const QDBusConnection& bus, const QString& script)
{
    // The process id and this counter keep plugin names distinct between processes and between
    // calls, as in larkspan-once-4321-1 and then larkspan-once-4321-2. It is atomic because
    // callers may be on different threads.
    static std::atomic<int> runs { 0 };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("once.js"));
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0)
        return false;
    // Closing flushes the text to disk before KWin is told to read the path. The folder is deleted
    // on return, so it has to outlive the calls below.
    file.close();
    const QString pluginName
        = QStringLiteral("larkspan-once-%1-%2").arg(QCoreApplication::applicationPid()).arg(++runs);
    const bool ran = runScript(bus, path, pluginName);
    // Done even when the run failed, since the script may have been loaded by then. In all a call
    // can block for 3 + 3 + 2 = 8 seconds.
    unloadScript(bus, pluginName);
    return ran;
}

// The lines a one-off script starts with: every window KWin has, and how to activate one.
const QString windowsAndActivate = QStringLiteral(
    "var all = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
    "function activate(w) {\n"
    "    if (workspace.activeWindow !== undefined) workspace.activeWindow = w;\n"
    "    else workspace.activeClient = w;\n"
    "}\n"
    "var active = workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;\n");

} // namespace

KWinKeyboardHolder::KWinKeyboardHolder(QDBusConnection bus)
    : bus_(std::move(bus))
{
}

KWinKeyboardHolder::~KWinKeyboardHolder()
{
    // The name is empty when start() gave up before loading. Unloading comes first so that KWin
    // stops reporting before the object leaves the bus.
    if (!pluginName_.isEmpty())
        unloadScript(bus_, pluginName_);
    bus_.unregisterObject(objectPath);
}

QString KWinKeyboardHolder::script(const QString& service)
{
    // KWin 5 names the active window a client, KWin 6 a window.
    return QStringLiteral(
        "function active() { return workspace.activeWindow !== undefined ? workspace.activeWindow"
        " : workspace.activeClient; }\n"
        "function report() { var w = active();"
        " callDBus('%1', '%2', 'org.larkspan.KeyboardHolder', 'Active', w ? w.pid : 0,"
        " w ? String(w.internalId) : ''); }\n"
        "(workspace.windowActivated || workspace.clientActivated).connect(report);\n"
        "report();\n")
        .arg(service, objectPath);
}

QString KWinKeyboardHolder::activationScript(ax::ProcessId pid)
{
    // A window of the application that has the keyboard keeps it: it may be the one the
    // application was just brought forward in.
    return windowsAndActivate
        + QStringLiteral("for (var i = 0; i < all.length && !(active && active.pid == %1); ++i) {\n"
                         "    var w = all[i];\n"
                         "    if (w.pid != %1 || !w.normalWindow || w.minimized) continue;\n"
                         "    activate(w);\n"
                         "    break;\n"
                         "}\n")
              .arg(pid);
}

QString KWinKeyboardHolder::raiseScript(ax::ProcessId pid, const QString& title)
{
    // The title comes from another program: it goes in as a string in JSON's notation, never as
    // script. KWin tells windows of one title apart with a " <2>" after it.
    const QByteArray quoted = QJsonDocument(QJsonArray { title }).toJson(QJsonDocument::Compact);
    // The title sits in a one-element array, hence the [0]. The pid is filled in first, so a "%1"
    // inside a title stays as it is. For "Inbox", the captions "Inbox" and "Inbox <2>" match, but
    // "Inbox - Mail" does not; the first match wins.
    return windowsAndActivate
        + QStringLiteral("var title = %2[0];\n"
                         "for (var i = 0; i < all.length; ++i) {\n"
                         "    var w = all[i];\n"
                         "    if (w.pid != %1 || !w.normalWindow) continue;\n"
                         "    if (w.caption != title && w.caption.indexOf(title + ' <') != 0) continue;\n"
                         "    if (w.minimized) w.minimized = false;\n"
                         "    activate(w);\n"
                         "    break;\n"
                         "}\n")
              .arg(pid)
              .arg(QString::fromUtf8(quoted));
}

QString KWinKeyboardHolder::windowActivationScript(const QString& window)
{
    // The name came back from KWin, but it goes in as a string in JSON's notation all the same.
    const QByteArray quoted = QJsonDocument(QJsonArray { window }).toJson(QJsonDocument::Compact);
    // The comparison uses String(w.internalId), the same form the reporting script sends, so a
    // name from holderWindow() can be passed back unchanged.
    return windowsAndActivate
        + QStringLiteral("var id = %1[0];\n"
                         "for (var i = 0; i < all.length; ++i) {\n"
                         "    var w = all[i];\n"
                         "    if (String(w.internalId) != id) continue;\n"
                         "    if (w.minimized) w.minimized = false;\n"
                         "    activate(w);\n"
                         "    break;\n"
                         "}\n")
              .arg(QString::fromUtf8(quoted));
}

bool KWinKeyboardHolder::activateWindow(const QString& window)
{
    return !window.isEmpty() && runOnce(bus_, windowActivationScript(window));
}

bool KWinKeyboardHolder::activate(ax::ProcessId pid)
{
    // A pid of 0 stands for no window in the reports, so it is turned away before KWin is asked.
    return pid > 0 && runOnce(bus_, activationScript(pid));
}

bool KWinKeyboardHolder::raiseWindow(const QDBusConnection& bus, ax::ProcessId pid, const QString& title)
{
    return pid > 0 && !title.isEmpty() && runOnce(bus, raiseScript(pid, title));
}

std::unique_ptr<KWinKeyboardHolder> KWinKeyboardHolder::start(QDBusConnection bus)
{
    if (!bus.isConnected() || !QCoreApplication::instance())
        return nullptr;
    std::unique_ptr<KWinKeyboardHolder> holder(new KWinKeyboardHolder(bus));
    // The unique name of the bus client that owns KWin's service. It has to be known before the
    // script runs, because Active compares each sender with it.
    holder->kwinOwner_ = bus.interface() ? bus.interface()->serviceOwner(kwin).value() : QString();
    if (holder->kwinOwner_.isEmpty())
        return nullptr;
    // Reports are calls into this object: they are served where the events are.
    holder->moveToThread(QCoreApplication::instance()->thread());
    // The object is registered before the script is loaded: the script reports as soon as it runs,
    // and that first call needs a receiver.
    if (!holder->folder_.isValid()
        || !bus.registerObject(objectPath, holder.get(), QDBusConnection::ExportScriptableSlots))
        return nullptr;
    const QString path = holder->folder_.filePath(QStringLiteral("keyboard-holder.js"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script(bus.baseService()).toUtf8()) < 0)
        return nullptr;
    file.close();

    // Set before the script is loaded, so that if the load or run fails, destroying the holder
    // still unloads it.
    holder->pluginName_
        = QStringLiteral("larkspan-keyboard-holder-%1").arg(QCoreApplication::applicationPid());
    if (!runScript(bus, path, holder->pluginName_))
        return nullptr;
    return holder;
}

std::optional<ax::ProcessId> KWinKeyboardHolder::holder() const
{
    // Active writes on the main thread while this may be read from another.
    std::lock_guard lock(mutex_);
    if (holder_ <= 0)
        return std::nullopt;
    return holder_;
}

QString KWinKeyboardHolder::holderWindow() const
{
    // A separate lock from holder(): a report can arrive between the two calls, so their results
    // may belong to different windows.
    std::lock_guard lock(mutex_);
    return holderWindow_;
}

void KWinKeyboardHolder::Active(int pid, const QString& window)
{
    // message() has meaning only during a D-Bus call, so that is tested first. A direct C++ call
    // skips the sender check.
    if (calledFromDBus() && message().service() != kwinOwner_)
        return;
    std::lock_guard lock(mutex_);
    // Both values change under one lock. With pid 0 the window name is cleared whatever was sent.
    holder_ = pid;
    holderWindow_ = pid > 0 ? window : QString();
}

} // namespace larkspan::platform
