/*
 * Takes a snapshot of one process's accessibility tree through blocking D-Bus calls and hands it
 * back as plain BusNode values. The reading starts at the registry, picks the application whose
 * bus connection belongs to the wanted pid, and descends recursively, bounded by a depth and a
 * shared node budget. When the wanted process is this one, its own main event loop has to answer
 * those calls, so the reading runs on a worker thread while the main thread keeps processing
 * events. A failed call becomes an empty value, not an error.
 */
#include "bus_tree.h"

#include <atomic>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>
#include <thread>

namespace larkspan::testing {

namespace {

const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

struct Reference {
    QString bus;
    QString path;
};

// The session's accessibility bus, on a connection of this thread's own.
QDBusConnection accessibilityBus()
{
    // The thread id in the name keeps two threads off one connection; a later call on the same
    // thread finds the open one again.
    const QString connectionName = QStringLiteral("walk-%1").arg(quintptr(QThread::currentThreadId()));
    QDBusConnection existing(connectionName);
    if (existing.isConnected())
        return existing;
    QString address = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
    if (address.isEmpty()) {
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
            QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage answer = QDBusConnection::sessionBus().call(ask, QDBus::Block, 5000);
        if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty())
            address = answer.arguments().first().toString();
    }
    return QDBusConnection::connectToBus(address, connectionName);
}

// An error reply, a timeout after 5 seconds and a reply without arguments all come back as an
// empty list, so callers test isEmpty() before they use first().
QList<QVariant> call(QDBusConnection& bus, const Reference& at, const QString& interface,
    const QString& method, const QList<QVariant>& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(at.bus, at.path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage answer = bus.call(message, QDBus::Block, 5000);
    return answer.type() == QDBusMessage::ReplyMessage ? answer.arguments() : QList<QVariant> {};
}

QString stringProperty(QDBusConnection& bus, const Reference& at, const QString& name)
{
    const QList<QVariant> answer = call(bus, at, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), { accessible, name });
    if (answer.isEmpty())
        return {};
    return answer.first().value<QDBusVariant>().variant().toString();
}

QList<Reference> childrenOf(QDBusConnection& bus, const Reference& at)
{
    const QList<QVariant> answer = call(bus, at, accessible, QStringLiteral("GetChildren"));
    QList<Reference> children;
    if (answer.isEmpty())
        return children;
    // The reply is an array of (bus name, object path) structures, taken apart by hand; each begin
    // needs its matching end in this order.
    const QDBusArgument argument = answer.first().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        Reference child;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> child.bus >> path;
        argument.endStructure();
        child.path = path.path();
        // An application names its own objects by an empty or well-known bus name.
        if (!child.bus.startsWith(u':'))
            child.bus = at.bus;
        children << child;
    }
    argument.endArray();
    return children;
}

quint64 statesOf(QDBusConnection& bus, const Reference& at)
{
    const QList<QVariant> answer = call(bus, at, accessible, QStringLiteral("GetState"));
    if (answer.isEmpty())
        return 0;
    QList<quint32> words;
    const QDBusArgument argument = answer.first().value<QDBusArgument>();
    argument >> words;
    // Low word first: bit 25 (showing) sits in words[0], while bit 41 (checkable) is bit 9 of
    // words[1]. A shorter answer gives 0, so the node counts as not showing.
    return words.size() < 2 ? 0 : (quint64(words[1]) << 32) | words[0];
}

// `depth` limits one branch, while `budget` is a single counter shared by the whole recursion. A
// node reached at depth 0 still has its own fields filled, but no children.
BusNode read(QDBusConnection& bus, const Reference& at, int depth, int& budget)
{
    BusNode node;
    const QList<QVariant> role = call(bus, at, accessible, QStringLiteral("GetRole"));
    node.role = role.isEmpty() ? 0 : role.first().toUInt();
    const QList<QVariant> roleName = call(bus, at, accessible, QStringLiteral("GetRoleName"));
    node.roleName = roleName.isEmpty() ? QString() : roleName.first().toString();
    node.name = stringProperty(bus, at, QStringLiteral("Name"));
    node.description = stringProperty(bus, at, QStringLiteral("Description"));
    node.states = statesOf(bus, at);
    if (depth <= 0)
        return node;
    for (const Reference& child : childrenOf(bus, at)) {
        // Counted before the read: a budget of 2 reads two descendants and stops at the third. The
        // counter is then negative, which ends the loops further up as well.
        if (--budget < 0)
            break;
        node.children << read(bus, child, depth - 1, budget);
    }
    return node;
}

} // namespace

void BusNode::visit(const std::function<void(const BusNode&)>& f) const
{
    f(*this);
    for (const BusNode& child : children)
        child.visit(f);
}

const BusNode* BusNode::find(quint32 roleNumber, const QString& withName) const
{
    // A node that is not showing ends the search of its whole branch. A pointer returned from here
    // leads into this tree and is valid only as long as the tree is.
    if (!has(busState::showing))
        return nullptr;
    if (role == roleNumber && name == withName)
        return this;
    for (const BusNode& child : children) {
        if (const BusNode* found = child.find(roleNumber, withName))
            return found;
    }
    return nullptr;
}

bool isInteractiveRole(quint32 role)
{
    // check box, check menu item, combo box, list item, menu item, page tab, password text,
    // push button, radio button, radio menu item, slider, spin button, toggle button, entry,
    // link, push button menu.
    static const QList<quint32> roles { 7, 8, 11, 32, 35, 37, 40, 43, 44, 45, 51, 52, 62, 79, 88, 129 };
    return roles.contains(role);
}

QList<BusNode> readWindowsOf(qint64 pid)
{
    QDBusConnection bus = accessibilityBus();
    if (!bus.isConnected())
        return {};
    const Reference registry { QStringLiteral("org.a11y.atspi.Registry"), rootPath };
    for (Reference application : childrenOf(bus, registry)) {
        // A failed pid lookup yields 0, which matches no real process.
        if (bus.interface()->servicePid(application.bus).value() != quint32(pid))
            continue;
        int budget = 20000;
        application.path = rootPath;
        return read(bus, application, 60, budget).children;
    }
    return {};
}

void runOffMain(const std::function<void()>& work)
{
    std::atomic<bool> done { false };
    std::thread worker([&] {
        work();
        done = true;
    });
    // Joining straight away would block the event loop that has to answer the worker's bus calls.
    // Once `done` is set the join returns promptly, and it also keeps `work` and `done` alive
    // until the worker has finished with them.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
}

QList<BusNode> readOwnWindows(double seconds)
{
    QList<BusNode> windows;
    QDeadlineTimer deadline(qint64(seconds * 1000));
    // The first attempt is made even when `seconds` is 0; later ones give the application time to
    // appear on the bus.
    do {
        runOffMain([&] { windows = readWindowsOf(QCoreApplication::applicationPid()); });
        if (!windows.isEmpty())
            return windows;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    } while (!deadline.hasExpired());
    return windows;
}

} // namespace larkspan::testing
