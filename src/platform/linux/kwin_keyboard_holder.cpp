#include "platform/linux/kwin_keyboard_holder.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QThread>

namespace larkspan::platform {

namespace {

const QString kwin = QStringLiteral("org.kde.KWin");

QDBusMessage scripting(const QString& method)
{
    return QDBusMessage::createMethodCall(
        kwin, QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"), method);
}

} // namespace

KWinKeyboardHolder::KWinKeyboardHolder(QDBusConnection bus)
    : bus_(std::move(bus))
{
}

KWinKeyboardHolder::~KWinKeyboardHolder()
{
    if (!pluginName_.isEmpty()) {
        QDBusMessage unload = scripting(QStringLiteral("unloadScript"));
        unload << pluginName_;
        bus_.call(unload, QDBus::Block, 2000);
    }
    bus_.unregisterObject(objectPath);
}

QString KWinKeyboardHolder::script(const QString& service)
{
    // KWin 5 names the active window a client, KWin 6 a window.
    return QStringLiteral(
        "function active() { return workspace.activeWindow !== undefined ? workspace.activeWindow"
        " : workspace.activeClient; }\n"
        "function report() { var w = active();"
        " callDBus('%1', '%2', 'org.larkspan.KeyboardHolder', 'Active', w ? w.pid : 0); }\n"
        "(workspace.windowActivated || workspace.clientActivated).connect(report);\n"
        "report();\n")
        .arg(service, objectPath);
}

std::unique_ptr<KWinKeyboardHolder> KWinKeyboardHolder::start(QDBusConnection bus)
{
    if (!bus.isConnected() || !QCoreApplication::instance())
        return nullptr;
    std::unique_ptr<KWinKeyboardHolder> holder(new KWinKeyboardHolder(bus));
    holder->kwinOwner_ = bus.interface() ? bus.interface()->serviceOwner(kwin).value() : QString();
    if (holder->kwinOwner_.isEmpty())
        return nullptr;
    // Reports are calls into this object: they are served where the events are.
    holder->moveToThread(QCoreApplication::instance()->thread());
    if (!holder->folder_.isValid()
        || !bus.registerObject(objectPath, holder.get(), QDBusConnection::ExportScriptableSlots))
        return nullptr;
    const QString path = holder->folder_.filePath(QStringLiteral("keyboard-holder.js"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script(bus.baseService()).toUtf8()) < 0)
        return nullptr;
    file.close();

    holder->pluginName_
        = QStringLiteral("larkspan-keyboard-holder-%1").arg(QCoreApplication::applicationPid());
    QDBusMessage load = scripting(QStringLiteral("loadScript"));
    load << path << holder->pluginName_;
    const QDBusMessage loaded = bus.call(load, QDBus::Block, 3000);
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().value(0).toInt() < 0) {
        holder->pluginName_.clear();
        return nullptr;
    }
    const int id = loaded.arguments().value(0).toInt();
    const QDBusMessage ran = bus.call(QDBusMessage::createMethodCall(kwin, QStringLiteral("/%1").arg(id),
                                          QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run")),
        QDBus::Block, 3000);
    if (ran.type() != QDBusMessage::ReplyMessage)
        return nullptr;
    return holder;
}

std::optional<ax::ProcessId> KWinKeyboardHolder::holder() const
{
    const ax::ProcessId pid = holder_.load();
    if (pid <= 0)
        return std::nullopt;
    return pid;
}

void KWinKeyboardHolder::Active(int pid)
{
    if (calledFromDBus() && message().service() != kwinOwner_)
        return;
    holder_.store(pid);
}

} // namespace larkspan::platform
