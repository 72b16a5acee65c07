/*
 * Answers accessibility requests phrased in AX names by sending blocking D-Bus calls to
 * applications on the AT-SPI bus. Elements go out as numbers; the backend turns a number back into
 * a bus name and object path, then lets Impl do the work. Most messages pass through call(), which
 * picks the application's own socket or the bus, applies the timeout and forgets an application
 * that left. Pop-up menus hang from the application, so a watch notes them and they are joined to
 * their window's children. One mutex guards the shared tables and is released before a message
 * goes out.
 */
#include "platform/linux/atspi_backend.h"

#include "platform/events.h"
#include "platform/linux/atspi_popups.h"
#include "platform/linux/atspi_roles.h"
#include "platform/linux/atspi_typing.h"
#include "platform/linux/key_symbols.h"
#include "platform/linux/x11_session.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QRect>
#include <QSet>
#include <QThread>
#include <thread>

namespace larkspan::platform {

namespace {

const QString registryName = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString applicationInterface = QStringLiteral("org.a11y.atspi.Application");
const QString componentInterface = QStringLiteral("org.a11y.atspi.Component");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
// How long a selection made through the bus may take to show in the application, looked at this
// often.
constexpr qint64 selectionShowsMs = 1000;
constexpr unsigned long selectionPollMs = 10;
const QString editableTextInterface = QStringLiteral("org.a11y.atspi.EditableText");
const QString actionInterface = QStringLiteral("org.a11y.atspi.Action");
const QString valueInterface = QStringLiteral("org.a11y.atspi.Value");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString collectionInterface = QStringLiteral("org.a11y.atspi.Collection");

// Neither of these two numbers enters the table of handles, whose own numbers start at 3, so
// handleOf() finds nothing for them.
constexpr quint64 systemWideId = 1;
constexpr quint64 goneId = 2; // the element of an application that is not on the bus
constexpr int defaultTimeoutMs = 5000;
// Bounds the questions put to the bus, the registry probe and the process id lookup, whatever
// timeout an application was given.
constexpr int probeTimeoutMs = 2000;
constexpr int raiseTolerance = 3;
// How long a raised window may take to become active and take the keyboard.
constexpr std::chrono::milliseconds activationWait { 1500 };
// How long a press waits for its reply before taking the action as under way.
constexpr int actionReplyMs = 400;
// How long a pop-up menu sent Escape may take to close.
constexpr std::chrono::milliseconds popupCloseWait { 1000 };
constexpr quint32 screenCoordinates = 0;

// It takes both parts to name an object: the same path, such as the root's, exists in many
// applications at once.
struct Handle {
    QString bus; // the application's unique name on the accessibility bus
    QString path;
};

// The outcome of one message: its reply's arguments, or what went wrong.
struct Answer {
    ax::Error error = ax::Error::success;
    QList<QVariant> arguments;
    bool ok() const { return error == ax::Error::success; }
    // A reply without arguments gives an invalid QVariant here, which then reads as an empty
    // string, 0 or false.
    QVariant first() const { return arguments.value(0); }
};

// Tells errorFor() how to report a method or interface the application does not know: as a missing
// attribute or as a missing action.
enum class Unsupported { attribute, action };

// Numbers the connections of backends and of probes alike. Qt keeps connections by name for the
// whole process, so two with the same name would share one connection.
std::atomic<int> backendCount { 0 };

// Unpacks an array of structures, each a bus name and an object path. Reading moves the argument's
// position, so the begin and end calls must follow the layout of the reply exactly. An empty array
// gives an empty list.
QList<Handle> readReferences(const QVariant& value)
{
    QList<Handle> out;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString bus;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> bus >> path;
        argument.endStructure();
        out.append({ bus, path.path() });
    }
    argument.endArray();
    return out;
}

std::optional<Handle> readReference(const QVariant& value)
{
    // A plain value holds no structure to open, so it counts as no reference.
    if (!value.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString bus;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> bus >> path;
    argument.endStructure();
    return Handle { bus, path.path() };
}

// The rule of a Collection search: here only "any of these roles"; the empty state, attribute and
// interface sets with "all" match everything.
struct MatchRule {
    QList<qint32> roles; // a bit set, bit n of word n / 32 for role n
};

constexpr qint32 matchAll = 1;
constexpr qint32 matchAny = 2;
constexpr quint32 canonicalOrder = 1;

// Writes the fields in the order the Collection interface reads them: states, attributes, roles
// and interfaces, each followed by its way of matching, then the flag that inverts the rule. The
// types of the empty lists matter too, because the D-Bus signature of the message is built from
// them.
QDBusArgument& operator<<(QDBusArgument& argument, const MatchRule& rule)
{
    argument.beginStructure();
    argument << QList<qint32>() << matchAll << QMap<QString, QString>() << matchAll << rule.roles << matchAny
             << QStringList() << matchAll << false;
    argument.endStructure();
    return argument;
}

// qDBusRegisterMetaType() needs an operator for both directions, so this one has to exist.
const QDBusArgument& operator>>(const QDBusArgument& argument, MatchRule&)
{
    return argument; // only ever sent
}

} // namespace
} // namespace larkspan::platform

// This must stand outside the namespaces and before the first QVariant made from a MatchRule,
// which is why the namespace is closed above and opened again below.
Q_DECLARE_METATYPE(larkspan::platform::MatchRule)

namespace larkspan::platform {

// The handles and ids tables mirror each other and must change together: an entry in one without
// its partner would give an object a second number, or a number that finds nothing. The bus and
// the pop-up watch are set once, in make(), before anyone else holds the backend.
struct AtspiBackend::Impl {
    AtspiBackend* owner = nullptr;
    // May be null. Closing a pop-up is then unsupported, and raising a window depends on the
    // raiser alone.
    std::shared_ptr<X11Session> x11;
    AtspiBackend::WindowRaiser raiser;
    // The name Qt keeps the bus connection under, and the first part of the name of each
    // application socket.
    QString connectionName;
    // None when the accessibility bus could not be reached; call() then answers invalidElement
    // without sending anything.
    std::optional<QDBusConnection> bus;
    std::unique_ptr<AtspiPopupWatch> popups;
    AtspiTypingWatch::Registration typing;

    // Guards the tables below together with nextId, defaultTimeout and withoutCollection. It is
    // not recursive: code that holds it must not call a helper that takes it, such as idFor() or
    // forget().
    std::mutex mutex;
    QHash<quint64, Handle> handles;
    QHash<QString, quint64> ids; // "bus path" → id
    quint64 nextId = 3;
    int defaultTimeout = defaultTimeoutMs;
    QHash<QString, int> timeouts; // per application
    // Kept by unique bus name until forget() drops the entry, so the bus is asked once per
    // application.
    QHash<QString, ax::ProcessId> pids;
    // Each application's own socket, once asked for: none when it offers none.
    QHash<QString, std::optional<QString>> peers;
    // Pop-up menus seen so far ("bus path"), each with the window it belongs to.
    QHash<QString, Handle> popupWindows;

    ~Impl()
    {
        // The watch goes first, while the connection it was started on is still open. Sockets and
        // bus are then closed by name, because Qt holds named connections itself and would keep
        // them open after the objects here are gone.
        popups.reset();
        for (auto it = peers.cbegin(); it != peers.cend(); ++it) {
            if (it.value())
                QDBusConnection::disconnectFromPeer(*it.value());
        }
        if (bus)
            QDBusConnection::disconnectFromBus(connectionName);
    }

    // --- the table of handles

    quint64 idFor(const Handle& handle)
    {
        // The same object keeps its number until its application is forgotten: the first one met
        // gets 3, the next 4, and meeting the first again gives 3. Numbers are not reused, so one
        // held from before a forget() finds nothing instead of some other element.
        std::lock_guard lock(mutex);
        // Neither a bus name nor an object path can contain a space, so two different handles
        // cannot produce the same key.
        const QString key = handle.bus + u' ' + handle.path;
        if (const auto found = ids.constFind(key); found != ids.cend())
            return *found;
        const quint64 id = nextId++;
        ids.insert(key, id);
        handles.insert(id, handle);
        return id;
    }

    std::optional<Handle> handleOf(quint64 id)
    {
        // The answer is a copy, so it stays usable after the lock is gone, even when another
        // thread forgets the application meanwhile.
        std::lock_guard lock(mutex);
        const auto found = handles.constFind(id);
        if (found == handles.cend())
            return std::nullopt;
        return *found;
    }

    // An application that left the bus: its elements are gone, and so is its socket.
    void forget(const QString& application)
    {
        // The socket's name is carried out of the locked block, so that closing the connection
        // does not happen under the mutex.
        std::optional<QString> peer;
        {
            std::lock_guard lock(mutex);
            for (auto it = handles.begin(); it != handles.end();) {
                if (it->bus == application) {
                    // The key is built from the handle, so it must be removed from ids before
                    // erase() destroys that handle. erase() then gives the next entry, which is
                    // why the loop advances by hand in the other branch.
                    ids.remove(it->bus + u' ' + it->path);
                    it = handles.erase(it);
                } else {
                    ++it;
                }
            }
            timeouts.remove(application);
            pids.remove(application);
            popupWindows.removeIf([&](const auto& entry) { return entry.value().bus == application; });
            // take() removes the entry and returns it. An application never asked for a socket
            // gives none, the same as one that offers none, and there is nothing to close.
            peer = peers.take(application);
        }
        if (peer)
            QDBusConnection::disconnectFromPeer(*peer);
    }

    int timeoutFor(const QString& application)
    {
        std::lock_guard lock(mutex);
        // An application without a timeout of its own follows the default as it is now, so a later
        // change of the default reaches it too.
        return timeouts.value(application, defaultTimeout);
    }

    // --- messages

    static ax::Error errorFor(const QString& name, Unsupported unsupported)
    {
        // The error names fall into three groups: no answer in time, the target no longer there,
        // and a request the target does not know. A name in none of them becomes a plain failure.
        static const QStringList unanswered { QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
            QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
            QStringLiteral("org.freedesktop.DBus.Error.TimedOut") };
        static const QStringList gone { QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
            QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
            QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
            QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner") };
        static const QStringList unknown { QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
            QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
            QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
            QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
            QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly") };
        if (unanswered.contains(name))
            return ax::Error::cannotComplete;
        if (gone.contains(name))
            return ax::Error::invalidElement;
        if (unknown.contains(name))
            return unsupported == Unsupported::action ? ax::Error::actionUnsupported
                                                      : ax::Error::attributeUnsupported;
        return ax::Error::failure;
    }

    // Narrower than the list of gone names above: UnknownObject is left out, because one vanished
    // element must not make call() forget an application that still runs.
    static bool leftTheBus(const QString& name)
    {
        return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            || name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")
            || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
    }

    // One blocking message on the connection given, without the socket lookup and the forgetting
    // that call() adds. peerOf() depends on that: it runs inside call(), and asking for the socket
    // address through call() would recurse without end.
    Answer send(QDBusConnection connection, const QDBusMessage& message, int timeout,
        Unsupported unsupported = Unsupported::attribute)
    {
        ++owner->busCalls_;
        const QDBusMessage reply = connection.call(message, QDBus::Block, timeout);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return { ax::Error::success, reply.arguments() };
        if (reply.type() == QDBusMessage::ErrorMessage)
            return { errorFor(reply.errorName(), unsupported), {} };
        return { ax::Error::failure, {} };
    }

    // The application's own socket when it offers one: calls through it skip the bus daemon.
    std::optional<QDBusConnection> peerOf(const QString& application)
    {
        {
            // The table knows three cases: no entry means the application was not asked yet, an
            // entry without a name means it has no usable socket, and an entry with a name is an
            // open connection. The first alone leads to the question below.
            std::lock_guard lock(mutex);
            if (const auto found = peers.constFind(application); found != peers.cend())
                return *found ? std::optional(QDBusConnection(**found)) : std::nullopt;
        }
        const Answer address = send(*bus,
            QDBusMessage::createMethodCall(
                application, rootPath, applicationInterface, QStringLiteral("GetApplicationBusAddress")),
            timeoutFor(application));
        // An application too slow to answer may answer next time; one without a socket never will.
        if (address.error == ax::Error::cannotComplete)
            return std::nullopt;
        std::optional<QString> name;
        const QString location = address.first().toString();
        if (address.ok() && !location.isEmpty()) {
            // Carries both the backend's name and the application's, for example
            // "larkspan-atspi-1@:1.42", so two backends in one process do not share or close each
            // other's sockets.
            const QString candidate = connectionName + u'@' + application;
            // A failed attempt still leaves its name registered with Qt, so the name is removed
            // again. The application is then recorded as having no socket, and later calls use the
            // bus without trying once more.
            if (QDBusConnection::connectToPeer(location, candidate).isConnected())
                name = candidate;
            else
                QDBusConnection::disconnectFromPeer(candidate);
        }
        std::lock_guard lock(mutex);
        peers.insert(application, name);
        return name ? std::optional(QDBusConnection(*name)) : std::nullopt;
    }

    // The usual way to an application's object: check that there is a bus, choose socket or bus,
    // send, and turn the reply into an Answer. It blocks until the reply or the timeout, and it
    // may drop the application's entries on the way, so a caller should keep its Handle by value
    // and not point into the table.
    Answer call(const Handle& handle, const QString& interface, const QString& method,
        const QList<QVariant>& arguments = {}, Unsupported unsupported = Unsupported::attribute,
        int shorterTimeout = 0)
    {
        if (!bus || handle.bus.isEmpty())
            return { ax::Error::invalidElement, {} };
        // The extra limit can shorten the application's timeout but not stretch it: 400 against
        // 5000 gives 400, while 400 against 250 stays 250.
        const int timeout
            = shorterTimeout > 0 ? qMin(shorterTimeout, timeoutFor(handle.bus)) : timeoutFor(handle.bus);
        // The registry is not an application with a socket to offer, so it is reached over the bus
        // directly.
        const std::optional<QDBusConnection> peer
            = handle.bus == registryName ? std::nullopt : peerOf(handle.bus);
        // On a direct socket there is no daemon to route the message, so it carries no destination
        // name.
        QDBusMessage message
            = QDBusMessage::createMethodCall(peer ? QString() : handle.bus, handle.path, interface, method);
        message.setArguments(arguments);
        ++owner->busCalls_;
        const QDBusMessage reply = (peer ? *peer : *bus).call(message, QDBus::Block, timeout);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return { ax::Error::success, reply.arguments() };
        if (reply.type() != QDBusMessage::ErrorMessage)
            return { ax::Error::failure, {} };
        // A socket that closed means the application quit; the bus daemon says so by name.
        if (leftTheBus(reply.errorName()) || (peer && !peer->isConnected()))
            forget(handle.bus);
        return { errorFor(reply.errorName(), unsupported), {} };
    }

    // The Get reply wraps the property in a variant. It is unwrapped here, so first() gives
    // callers the value itself, just as a method's reply does. A failed answer passes through with
    // its error.
    Answer property(const Handle& handle, const QString& interface, const QString& name)
    {
        Answer answer = call(handle, propertiesInterface, QStringLiteral("Get"), { interface, name });
        if (answer.ok())
            answer.arguments = { answer.first().value<QDBusVariant>().variant() };
        return answer;
    }

    // --- what elements are

    std::optional<quint32> roleOf(const Handle& handle, ax::Error* error = nullptr)
    {
        const Answer answer = call(handle, accessibleInterface, QStringLiteral("GetRole"));
        if (error)
            *error = answer.error;
        if (!answer.ok())
            return std::nullopt;
        return answer.first().toUInt();
    }

    std::optional<atspi::States> statesOf(const Handle& handle, ax::Error* error = nullptr)
    {
        const Answer answer = call(handle, accessibleInterface, QStringLiteral("GetState"));
        if (error)
            *error = answer.error;
        if (!answer.ok())
            return std::nullopt;
        // States arrive as two 32-bit words. A word the reply leaves out counts as zero, which
        // means none of its states is set.
        const auto words = qdbus_cast<QList<quint32>>(answer.first());
        return atspi::States { words.value(0), words.value(1) };
    }

    std::optional<QList<Handle>> childrenOf(const Handle& handle, ax::Error* error = nullptr)
    {
        const Answer answer = call(handle, accessibleInterface, QStringLiteral("GetChildren"));
        if (error)
            *error = answer.error;
        if (!answer.ok())
            return std::nullopt;
        QList<Handle> children = readReferences(answer.first());
        // Over an application's own socket it may name itself without a bus name.
        for (Handle& child : children) {
            // Unique bus names start with a colon. A reference with any other name, the registry's
            // apart, is taken to belong to the application that was asked: an empty name in an
            // answer from ":1.42" becomes ":1.42". Without this, call() would reject the child as
            // having no bus.
            if (!child.bus.startsWith(u':') && child.bus != registryName)
                child.bus = handle.bus;
        }
        return children;
    }

    // The children a person can see. A widget the application hides is still published, only
    // without SHOWING and VISIBLE, and is no child in the engines' view; a node merely scrolled
    // out of view (VISIBLE, not SHOWING: a browser's long chat) stays, as does a closed menu,
    // which the menu bar's walk reads as a person would open it.
    std::optional<QList<Handle>> shownChildrenOf(const Handle& handle, ax::Error* error = nullptr)
    {
        auto children = childrenOf(handle, error);
        if (!children)
            return children;
        // Each child is asked for its states, and a hidden one for its role as well, so this costs
        // at least one more message per child than childrenOf().
        children->removeIf([&](const Handle& child) { return !shown(child); });
        return children;
    }

    bool shown(const Handle& child)
    {
        const auto states = statesOf(child);
        // An element whose states cannot be read counts as shown, so a call that fails hides
        // nothing. The role is asked for only when the states say hidden, which saves a message
        // for the others.
        if (!states || atspi::isShown(*states))
            return true;
        const auto role = roleOf(child);
        return role && atspi::isMenuRole(*role);
    }

    std::optional<Handle> parentOf(const Handle& handle, ax::Error* error = nullptr)
    {
        const Answer parent = property(handle, accessibleInterface, QStringLiteral("Parent"));
        if (error)
            *error = parent.error;
        if (!parent.ok())
            return std::nullopt;
        const auto reference = readReference(parent.first());
        // The null path is how AT-SPI says "no parent". It is reported as noValue, so a caller can
        // tell the top of a tree from a call that failed.
        if (!reference || reference->path == QLatin1String("/org/a11y/atspi/null")) {
            if (error)
                *error = ax::Error::noValue;
            return std::nullopt;
        }
        Handle up = *reference;
        // The same repair as for children: a parent named without a unique bus name lives in the
        // application that was asked.
        if (!up.bus.startsWith(u':') && up.bus != registryName)
            up.bus = handle.bus;
        return up;
    }

    ax::Value elements(const QList<Handle>& list)
    {
        // The elements keep the list's order, and a handle not seen before gets its number here.
        std::vector<ax::Value> items;
        items.reserve(size_t(list.size()));
        for (const Handle& h : list)
            items.emplace_back(owner->makeElement(idFor(h)));
        return ax::Value(std::move(items));
    }

    // Unlike in the helpers above, `error` is written without a check, so it must not be null.
    std::optional<QRect> extentsOf(const Handle& handle, ax::Error* error)
    {
        const Answer answer = call(handle, componentInterface, QStringLiteral("GetExtents"),
            { QVariant::fromValue(screenCoordinates) });
        *error = answer.error;
        if (!answer.ok())
            return std::nullopt;
        const QDBusArgument argument = answer.first().value<QDBusArgument>();
        qint32 x = 0, y = 0, width = 0, height = 0;
        argument.beginStructure();
        argument >> x >> y >> width >> height;
        argument.endStructure();
        return QRect(x, y, width, height);
    }

    std::optional<ax::ProcessId> pidOf(const QString& application)
    {
        {
            // The bus daemon is asked and not the application, so one that hangs can still be
            // identified. A failed lookup is not stored and is tried again next time.
            std::lock_guard lock(mutex);
            if (const auto found = pids.constFind(application); found != pids.cend())
                return *found;
        }
        const Answer answer = send(*bus,
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("GetConnectionUnixProcessID"))
                << application,
            probeTimeoutMs);
        if (!answer.ok())
            return std::nullopt;
        const auto pid = ax::ProcessId(answer.first().toUInt());
        std::lock_guard lock(mutex);
        pids.insert(application, pid);
        return pid;
    }

    // The registry's applications; entries of any that left are dropped on the way.
    QList<Handle> applications()
    {
        const auto listed = childrenOf({ registryName, rootPath });
        // When the registry does not answer, the method stops before the clean-up. An unreadable
        // list would otherwise look like an empty one, and all known applications would be
        // forgotten.
        if (!listed)
            return {};
        QSet<QString> present;
        for (const Handle& application : *listed)
            present.insert(application.bus);
        // The names are collected under the lock and forgotten after it, because forget() takes
        // the same mutex and changes the tables being walked.
        QSet<QString> known;
        {
            std::lock_guard lock(mutex);
            for (const Handle& h : std::as_const(handles))
                known.insert(h.bus);
            for (auto it = pids.cbegin(); it != pids.cend(); ++it)
                known.insert(it.key());
        }
        for (const QString& application : std::as_const(known)) {
            // The registry does not count as one of its own applications, so its absence from the
            // list is no sign that it left.
            if (!present.contains(application) && application != registryName)
                forget(application);
        }
        return *listed;
    }

    // Every child of an application's root is one of its top-level windows, whatever its role:
    // a Qt program's secondary window made of a plain widget says "filler".
    QList<Handle> windowsOf(const Handle& application, ax::Error* error)
    {
        // The list is empty both for an application without windows and after a failure; only
        // `error` tells the two apart.
        return childrenOf(application, error).value_or(QList<Handle>());
    }

    // A menu bar among the children or grandchildren of `in`.
    std::optional<Handle> menuBarUnder(const Handle& in, int levels)
    {
        const auto children = childrenOf(in);
        if (!children)
            return std::nullopt;
        // All children are looked at before any of them is entered, so a menu bar directly in the
        // window wins over one nested deeper. With `levels` 2 the search ends at the
        // grandchildren.
        for (const Handle& child : *children) {
            if (roleOf(child) == atspi::role::menuBar)
                return child;
        }
        if (levels <= 1)
            return std::nullopt;
        for (const Handle& child : *children) {
            if (auto found = menuBarUnder(child, levels - 1))
                return found;
        }
        return std::nullopt;
    }

    // Applications that answered that they have no Collection interface.
    QSet<QString> withoutCollection;

    // None means that the element's application has no Collection interface, which is remembered
    // so that it is not asked again. An empty list means that nothing matched or that the call
    // failed in another way; such a failure is not remembered.
    std::optional<QList<Handle>> matches(const Handle& handle, const QList<quint32>& roles)
    {
        {
            std::lock_guard lock(mutex);
            if (withoutCollection.contains(handle.bus))
                return std::nullopt;
        }
        // A static's initializer runs once per process, even with several threads arriving
        // together. It must have run before the rule is put into a message, since QtDBus cannot
        // write a type it does not know.
        static const bool registered = [] {
            qDBusRegisterMetaType<MatchRule>();
            return true;
        }();
        Q_UNUSED(registered);
        MatchRule rule;
        // The list grows to the word a role needs. Role 33 gives word 33 / 32 = 1 and bit 33 % 32
        // = 1, so the rule becomes two words, 0 and 2.
        for (quint32 role : roles) {
            while (rule.roles.size() <= int(role / 32))
                rule.roles.append(0);
            rule.roles[int(role / 32)] |= qint32(1u << (role % 32));
        }
        // The rule is followed by the sort order and by the largest number of results, where 0
        // sets no limit.
        const Answer answer = call(handle, collectionInterface, QStringLiteral("GetMatches"),
            { QVariant::fromValue(rule), QVariant::fromValue(canonicalOrder), QVariant::fromValue(qint32(0)),
                QVariant::fromValue(true) });
        if (answer.error == ax::Error::attributeUnsupported) {
            std::lock_guard lock(mutex);
            withoutCollection.insert(handle.bus);
            return std::nullopt;
        }
        if (!answer.ok())
            return QList<Handle>();
        QList<Handle> found = readReferences(answer.first());
        for (Handle& h : found) {
            // Matches can come without a unique bus name just as children can, and get the
            // searched application's.
            if (!h.bus.startsWith(u':') && h.bus != registryName)
                h.bus = handle.bus;
        }
        return found;
    }

    // Whether the walk of shown children from `ancestor` meets `element` within `maxDepth` levels.
    bool reachable(const Handle& element, const Handle& ancestor, int maxDepth)
    {
        // Climbs from the element through its parents instead of searching down from the ancestor,
        // so the cost grows with the depth and not with the size of the tree. A `maxDepth` of 1
        // accepts a direct child and nothing deeper. An element is not its own ancestor here.
        Handle h = element;
        for (int depth = 1; depth <= maxDepth; ++depth) {
            const auto parent = parentOf(h);
            if (!parent)
                return false;
            // One hidden element on the way breaks the path, since shownChildrenOf() would have
            // left it out. What hangs directly from the application's root is exempt, because
            // AXChildren does not filter the root's children either.
            if (parent->path != rootPath && !shown(h))
                return false;
            if (parent->bus == ancestor.bus && parent->path == ancestor.path)
                return true;
            h = *parent;
        }
        return false;
    }

    // --- pop-up menus (atspi_popups.h)

    // The top-level window holding an element: its ancestor whose parent is the application.
    std::optional<Handle> windowHolding(const Handle& element)
    {
        Handle h = element;
        // The bound ends the climb when an application reports parents that form a loop. An
        // element nested deeper than that is answered as having no window.
        for (int depth = 0; depth < 64; ++depth) {
            const auto parent = parentOf(h);
            if (!parent)
                return std::nullopt;
            if (parent->path == rootPath)
                return h;
            h = *parent;
        }
        return std::nullopt;
    }

    // The window a noted element belongs to when it is a pop-up menu (one hanging from the
    // application instead of from a window); none, and forgotten, when it is anything else.
    std::optional<Handle> popupWindowOf(const Handle& menu, const QString& opener)
    {
        // A menu already placed is answered from the table without a message; the role and parent
        // below are read for a new one.
        const QString key = menu.bus + u' ' + menu.path;
        {
            std::lock_guard lock(mutex);
            if (const auto found = popupWindows.constFind(key); found != popupWindows.cend())
                return *found;
        }
        const auto role = roleOf(menu);
        const bool popup = role && (*role == atspi::role::popupMenu || *role == atspi::role::menu);
        const auto parent = popup ? parentOf(menu) : std::nullopt;
        // The window is found from the opener and not from the menu: climbing from the menu
        // reaches the application's root at once and would give the menu itself. The opener's path
        // is looked up in the menu's own application.
        const auto window
            = parent && parent->path == rootPath ? windowHolding({ menu.bus, opener }) : std::nullopt;
        if (!window) {
            popups->drop(menu.bus, menu.path);
            return std::nullopt;
        }
        std::lock_guard lock(mutex);
        popupWindows.insert(key, *window);
        return window;
    }

    // Needs `popups` to be set, which popupsOver() and popupOpenedBy() check before they come
    // here. A menu whose states cannot be read counts as closed, unlike in shown(), so one that
    // was destroyed is dropped from the watch.
    bool stillShowing(const Handle& menu)
    {
        const auto states = statesOf(menu);
        if (states && states->has(atspi::state::showing))
            return true;
        popups->drop(menu.bus, menu.path);
        return false;
    }

    // The pop-up menus open over a window: shown as its last children, where a person sees them.
    QList<Handle> popupsOver(const Handle& window)
    {
        QList<Handle> out;
        // The application's root needs no addition, because a pop-up menu already hangs from it
        // and is among its children.
        if (!popups || window.path == rootPath)
            return out;
        for (const AtspiPopupWatch::Shown& shown : popups->shownIn(window.bus)) {
            const Handle menu { window.bus, shown.path };
            const auto over = popupWindowOf(menu, shown.opener);
            // Comparing paths is enough, since the watch was asked for this window's application
            // alone. The menu's states are read last, for menus that belong to this window.
            if (over && over->path == window.path && stillShowing(menu))
                out.append(menu);
        }
        return out;
    }

    // The pop-up menu that pressing this element opened, while it shows.
    std::optional<Handle> popupOpenedBy(const Handle& opener)
    {
        if (!popups)
            return std::nullopt;
        for (const AtspiPopupWatch::Shown& shown : popups->shownIn(opener.bus)) {
            const Handle menu { opener.bus, shown.path };
            // The comparison that costs nothing comes first, so the bus is asked only about menus
            // this element opened.
            if (shown.opener == opener.path && popupWindowOf(menu, shown.opener) && stillShowing(menu))
                return menu;
        }
        return std::nullopt;
    }

    // Escape, sent to the pop-up's own X window (a menu of the same process, transient for one of
    // its windows) and to no other, then a bounded wait for the menu to go.
    ax::Error closePopup(const Handle& menu)
    {
        if (!x11)
            return ax::Error::actionUnsupported;
        ax::Error error = ax::Error::success;
        const auto extents = extentsOf(menu, &error);
        const auto pid = pidOf(menu.bus);
        const auto escape = keySymbols::forVirtualKey(keys::escape);
        // All three are needed: the extents and process id find the X window, and the symbol is
        // the key to send. Without one of them no key is sent at all, so Escape cannot end up in
        // another window.
        if (!extents || !pid || !escape)
            return ax::Error::failure;
        const auto window = x11->popupMatching(*pid, *extents, raiseTolerance);
        if (!window || !x11->sendKeyTo(*window, *escape))
            return ax::Error::failure;
        // A steady clock keeps the wait bounded when the system time is changed. The menu is
        // looked at before the first pause, so one that closes at once costs no delay, and
        // stillShowing() drops it from the watch when it is gone.
        const auto deadline = std::chrono::steady_clock::now() + popupCloseWait;
        while (stillShowing(menu)) {
            if (std::chrono::steady_clock::now() >= deadline)
                return ax::Error::failure;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return ax::Error::success;
    }

    ax::Reading attribute(const Handle& h, const QString& name);
    ax::Reading value(const Handle& h);
    ax::Error setValue(const Handle& h, const ax::Value& value);
    ax::Error press(const Handle& h);
    ax::Error raise(const Handle& h);
    ax::Error scrollToVisible(const Handle& h);
};

namespace {

// The conversion runs only for a successful answer; an error is passed on with an empty value.
ax::Reading fromAnswer(const Answer& answer, const std::function<ax::Value(const QVariant&)>& convert)
{
    if (!answer.ok())
        return { answer.error, {} };
    return { ax::Error::success, convert(answer.first()) };
}

ax::Value asString(const QVariant& v)
{
    return ax::Value(v.toString());
}

} // namespace

// The role decides where the value lives: the content for text fields, the name for static text, 0
// or 1 for toggles, and the Value interface for the rest. The role is therefore read first, and an
// unreadable one ends the reading with its error.
ax::Reading AtspiBackend::Impl::value(const Handle& h)
{
    ax::Error error = ax::Error::success;
    const auto role = roleOf(h, &error);
    if (!role)
        return { error, {} };
    if (atspi::isTextRole(*role)) {
        // From 0 to -1 is the whole text, whatever its length.
        return fromAnswer(
            call(h, textInterface, QStringLiteral("GetText"), { QVariant(qint32(0)), QVariant(qint32(-1)) }),
            asString);
    }
    if (atspi::isStaticTextRole(*role))
        return fromAnswer(property(h, accessibleInterface, QStringLiteral("Name")), asString);
    if (atspi::readsAsToggle(*role)) {
        const auto states = statesOf(h, &error);
        if (!states)
            return { error, {} };
        // Either state counts as on, so a control that reports only "pressed" also reads as 1.
        const bool on = states->has(atspi::state::checked) || states->has(atspi::state::pressed);
        return { ax::Error::success, ax::Value(on ? 1 : 0) };
    }
    // Whatever is left is tried as a number. An element without a Value interface answers
    // attributeUnsupported, through errorFor().
    const Answer current = property(h, valueInterface, QStringLiteral("CurrentValue"));
    if (!current.ok())
        return { current.error, {} };
    return { ax::Error::success, ax::Value(current.first().toDouble()) };
}

// Each reading asks the application anew; apart from handle numbers and placed pop-up menus
// nothing is kept, so two attributes read in a row may describe different moments. An unknown name
// ends at the bottom as attributeUnsupported.
ax::Reading AtspiBackend::Impl::attribute(const Handle& h, const QString& name)
{
    ax::Error error = ax::Error::success;
    if (name == u"AXRole") {
        const auto role = roleOf(h, &error);
        if (!role)
            return { error, {} };
        atspi::States states;
        // States and parent each cost further messages, so they are read only for the roles whose
        // AX name depends on them. Unreadable states fail the whole reading, since the role could
        // come out wrong.
        if (atspi::roleNeedsStates(*role)) {
            const auto read = statesOf(h, &error);
            if (!read)
                return { error, {} };
            states = *read;
        }
        quint32 parentRole = 0;
        if (atspi::roleNeedsParent(*role)) {
            // A parent that cannot be read leaves the parent's role at 0, and the element still
            // gets a role.
            if (const auto parent = parentOf(h))
                parentRole = roleOf(*parent).value_or(0);
        }
        return { ax::Error::success, ax::Value(atspi::axRole(*role, states, parentRole)) };
    }
    // A control's name is what a person reads on it, and what both of these stand for here.
    // The bus's Description is the tool tip (Qt) or a longer text: help, never the label.
    if (name == u"AXTitle" || name == u"AXDescription")
        return fromAnswer(property(h, accessibleInterface, QStringLiteral("Name")), asString);
    if (name == u"AXHelp")
        return fromAnswer(property(h, accessibleInterface, QStringLiteral("Description")), asString);
    if (name == u"AXValue")
        return value(h);
    if (name == u"AXChildren") {
        // The application's root lists its children unfiltered, as AXWindows does. Below it hidden
        // widgets are left out, and the pop-ups over a window are appended after its own children.
        auto children = h.path == rootPath ? childrenOf(h, &error) : shownChildrenOf(h, &error);
        if (!children)
            return { error, {} };
        *children += popupsOver(h);
        return { ax::Error::success, elements(*children) };
    }
    if (name == u"AXParent") {
        const auto up = parentOf(h, &error);
        if (!up)
            return { error, {} };
        return { ax::Error::success, ax::Value(owner->makeElement(idFor(*up))) };
    }
    if (name == u"AXWindows") {
        // Windows belong to the application's root alone; for any other element the attribute does
        // not exist.
        if (h.path != rootPath)
            return { ax::Error::attributeUnsupported, {} };
        const QList<Handle> windows = windowsOf(h, &error);
        if (error != ax::Error::success)
            return { error, {} };
        return { ax::Error::success, elements(windows) };
    }
    if (name == u"AXMenuBar") {
        // Asked of an application, the windows are searched in turn and the first menu bar found
        // is the answer. Asked of another element, that element alone is searched. An application
        // that cannot list its windows gives its error, not noValue.
        QList<Handle> windows;
        if (h.path == rootPath) {
            windows = windowsOf(h, &error);
            if (error != ax::Error::success)
                return { error, {} };
        } else {
            windows = { h };
        }
        for (const Handle& window : windows) {
            if (const auto bar = menuBarUnder(window, 2))
                return { ax::Error::success, ax::Value(owner->makeElement(idFor(*bar))) };
        }
        return { ax::Error::noValue, {} };
    }
    if (name == u"AXPosition" || name == u"AXSize") {
        // Position and size come from the same GetExtents reply. Extents of 10, 20, 300 and 40
        // give the position (10, 20) or the size (300, 40), and reading both attributes sends the
        // message twice.
        const auto extents = extentsOf(h, &error);
        if (!extents)
            return { error, {} };
        if (name == u"AXPosition")
            return { ax::Error::success, ax::Value(QPointF(extents->topLeft())) };
        return { ax::Error::success, ax::Value(QSizeF(extents->size())) };
    }
    if (name == u"AXFocused") {
        const auto states = statesOf(h, &error);
        if (!states)
            return { error, {} };
        return { ax::Error::success, ax::Value(states->has(atspi::state::focused)) };
    }
    return { ax::Error::attributeUnsupported, {} };
}

// Text is tried before numbers, and a value that is neither is turned down before anything is
// sent. A text replaces the whole content of the field.
ax::Error AtspiBackend::Impl::setValue(const Handle& h, const ax::Value& value)
{
    if (const auto text = value.string()) {
        const Answer answer = call(h, editableTextInterface, QStringLiteral("SetTextContents"), { *text });
        if (!answer.ok())
            return answer.error;
        // The message can succeed while the application answers false, meaning that it did not
        // take the text; that is a failure too.
        return answer.first().toBool() ? ax::Error::success : ax::Error::failure;
    }
    if (const auto number = value.number()) {
        // Set expects its value wrapped in a variant. It replies without a result, so the error is
        // all there is to report.
        const Answer answer = call(h, propertiesInterface, QStringLiteral("Set"),
            { valueInterface, QStringLiteral("CurrentValue"), QVariant::fromValue(QDBusVariant(*number)) });
        return answer.error;
    }
    return ax::Error::illegalArgument;
}

ax::Error AtspiBackend::Impl::press(const Handle& h)
{
    // A person who clicks the button whose menu is open closes the menu.
    if (const auto open = popupOpenedBy(h))
        return closePopup(*open);
    const Answer listed = call(h, actionInterface, QStringLiteral("GetActions"), {}, Unsupported::action);
    if (!listed.ok())
        return listed.error;
    QStringList names;
    const QDBusArgument argument = listed.first().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString actionName, description, keys;
        argument.beginStructure();
        // The description and keys are read to step over them, since a structure has to be read
        // field by field.
        argument >> actionName >> description >> keys;
        argument.endStructure();
        names.append(actionName);
    }
    argument.endArray();
    // The names keep the application's order, because DoAction takes the position in that list.
    // Leaving one out while reading would press something else.
    const int index = atspi::pressActionIndex(names);
    if (index < 0)
        return ax::Error::actionUnsupported;
    // The watch is told before DoAction goes out, because the menu can open while that call is
    // still waiting, and the watch needs the opener by then.
    if (popups)
        popups->pressing(h.bus, h.path);
    // A Qt button whose action shows a menu runs the menu's own event loop inside the call, and
    // its reply comes only once the menu closes. The press is sent and given a short while to
    // answer; no answer by then means the action is under way (a menu is open), and what it did
    // is read from the tree afterwards, as a person would look at the screen.
    const Answer done = call(h, actionInterface, QStringLiteral("DoAction"), { qint32(index) },
        Unsupported::action, actionReplyMs);
    if (done.error == ax::Error::cannotComplete)
        return ax::Error::success;
    if (!done.ok())
        return done.error;
    return done.first().toBool() ? ax::Error::success : ax::Error::failure;
}

ax::Error AtspiBackend::Impl::scrollToVisible(const Handle& h)
{
    // The page scrolls so that the element shows, wherever in its view it ends up.
    constexpr quint32 scrollAnywhere = 6;
    // An application without ScrollTo is reported as not supporting the action. A reply of false
    // means that the page did not scroll, and becomes a failure.
    const Answer answer = call(h, componentInterface, QStringLiteral("ScrollTo"),
        { QVariant::fromValue(scrollAnywhere) }, Unsupported::action);
    if (!answer.ok())
        return answer.error;
    return answer.first().toBool() ? ax::Error::success : ax::Error::failure;
}

// Finds the element's real window by process, extents and title, and activates it. It needs an X11
// session or a raiser; with neither, the action is unsupported and no message is sent.
ax::Error AtspiBackend::Impl::raise(const Handle& h)
{
    if (!x11 && !raiser)
        return ax::Error::actionUnsupported;
    ax::Error error = ax::Error::success;
    const auto extents = extentsOf(h, &error);
    // An element that has no extents cannot be matched to a window, so the missing attribute is
    // reported as a missing action. Other errors pass through unchanged.
    if (!extents)
        return error == ax::Error::attributeUnsupported ? ax::Error::actionUnsupported : error;
    const auto pid = pidOf(h.bus);
    if (!pid)
        return ax::Error::invalidElement;
    // A name that cannot be read becomes an empty title. The X11 search still runs with it, but
    // the raiser, which has only process and title to go by, is then not asked.
    const QString title = property(h, accessibleInterface, QStringLiteral("Name")).first().toString();
    // The window itself is activated, never "a window of that process": a browser with two
    // windows would otherwise take the keys in the other one.
    const auto window = x11 ? x11->windowMatching(*pid, *extents, raiseTolerance, title) : std::nullopt;
    // A window found by X11 settles the matter: when its activation fails, the raiser is not tried
    // as well.
    if (window)
        return x11->activateWindow(*window, activationWait) ? ax::Error::success : ax::Error::failure;
    // A window X11 does not show (a Wayland one) is found by the compositor, by its title.
    if (raiser && !title.isEmpty())
        return raiser(*pid, title) ? ax::Error::success : ax::Error::failure;
    return ax::Error::failure;
}

void AtspiBackend::setWindowRaiser(WindowRaiser raiser)
{
    d->raiser = std::move(raiser);
}

// --- the backend

AtspiBackend::AtspiBackend()
    : d(std::make_unique<Impl>())
{
    // Must be set before the first message, because Impl counts its calls in the owner and makes
    // elements through it.
    d->owner = this;
}

// Defined here, where Impl is a complete type, because the unique_ptr has to know it to delete it.
AtspiBackend::~AtspiBackend() = default;

namespace {

// The accessibility bus's address, from the session bus (or AT_SPI_BUS_ADDRESS when set).
std::optional<QString> accessibilityBusAddress()
{
    // An address in the environment wins, and the session bus is then not contacted at all.
    const QString given = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
    if (!given.isEmpty())
        return given;
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return std::nullopt;
    const QDBusMessage reply = session.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, probeTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    const QString address = reply.arguments().value(0).toString();
    if (address.isEmpty())
        return std::nullopt;
    return address;
}

// Sends on the connection it is given and needs no Impl, so a probe can use it as well as a full
// backend. An error reply counts as no answer, just like silence.
bool registryAnswers(QDBusConnection connection)
{
    const QDBusMessage reply = connection.call(QDBusMessage::createMethodCall(registryName, rootPath,
                                                   accessibleInterface, QStringLiteral("GetChildren")),
        QDBus::Block, probeTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

// Gives a backend even when the bus cannot be reached: `bus` and `popups` then stay empty,
// application() returns an element whose readings fail with invalidElement, and applicationPids()
// is empty. A later return of the bus is not noticed, since nothing here connects again.
std::shared_ptr<AtspiBackend> AtspiBackend::make(std::shared_ptr<X11Session> x11)
{
    std::shared_ptr<AtspiBackend> backend(new AtspiBackend());
    backend->d->x11 = std::move(x11);
    backend->d->connectionName = QStringLiteral("larkspan-atspi-%1").arg(++backendCount);
    if (const auto address = accessibilityBusAddress()) {
        QDBusConnection connection = QDBusConnection::connectToBus(*address, backend->d->connectionName);
        if (connection.isConnected()) {
            backend->d->bus = connection;
            // Early, so that an application has heard of the listener before a press opens a menu.
            backend->d->popups = AtspiPopupWatch::start(connection);
        } else {
            // Qt keeps the name of a failed connection too. It is removed here because ~Impl()
            // closes the bus connection only when `bus` is set.
            QDBusConnection::disconnectFromBus(backend->d->connectionName);
        }
    }
    return backend;
}

// Opens a connection of its own under a fresh name, asks the registry and closes it again, so it
// works before any backend exists and disturbs none that does.
bool AtspiBackend::busAnswers()
{
    const auto address = accessibilityBusAddress();
    if (!address)
        return false;
    const QString name = QStringLiteral("larkspan-atspi-probe-%1").arg(++backendCount);
    // The inner block ends the life of the connection object before its name is disconnected
    // below, as Qt wants no copy in use at that point.
    bool answers = false;
    {
        QDBusConnection connection = QDBusConnection::connectToBus(*address, name);
        answers = connection.isConnected() && registryAnswers(connection);
    }
    QDBusConnection::disconnectFromBus(name);
    return answers;
}

bool AtspiBackend::isProcessTrusted()
{
    ++elementCalls_;
    ++busCalls_;
    // Asks the registry each time and keeps no answer, so a bus that stops answering shows at the
    // next call. This can block for up to probeTimeoutMs.
    return d->bus && registryAnswers(*d->bus);
}

ax::Element AtspiBackend::systemWide()
{
    // A fixed number without a handle: no message is sent, and it works without a bus.
    return makeElement(systemWideId);
}

ax::Element AtspiBackend::application(ax::ProcessId pid)
{
    ++elementCalls_;
    if (!d->bus)
        return makeElement(goneId);
    // Walks the registry's list until a process id matches. Listing also drops applications that
    // left, so numbers of their elements stop working here. An application whose process id cannot
    // be read is passed over.
    for (const Handle& application : d->applications()) {
        if (d->pidOf(application.bus) == pid)
            return makeElement(d->idFor(application));
    }
    // The caller gets an element in any case; readings and actions on this one answer
    // invalidElement.
    return makeElement(goneId);
}

QList<ax::ProcessId> AtspiBackend::applicationPids()
{
    QList<ax::ProcessId> out;
    if (!d->bus)
        return out;
    for (const Handle& application : d->applications()) {
        // One process can have several connections on the bus, so its id is added only once. The
        // order is the registry's.
        if (const auto pid = d->pidOf(application.bus); pid && !out.contains(*pid))
            out.append(*pid);
    }
    return out;
}

// Seconds become whole milliseconds: 0.25 gives 250, and 0.0004 would be cut to 0 but is raised to
// 1. Zero goes back to the built-in default, and a negative number is turned down.
ax::Error AtspiBackend::setMessagingTimeout(quint64 element, double seconds)
{
    ++elementCalls_;
    if (seconds < 0)
        return ax::Error::illegalArgument;
    // Zero asks for the default.
    const int timeout = seconds == 0 ? defaultTimeoutMs : qMax(1, int(seconds * 1000));
    // The system-wide element sets the default for all applications without a timeout of their
    // own; those already stored stay as they are.
    if (element == systemWideId) {
        std::lock_guard lock(d->mutex);
        d->defaultTimeout = timeout;
        return ax::Error::success;
    }
    const auto handle = d->handleOf(element);
    if (!handle)
        return ax::Error::invalidElement;
    std::lock_guard lock(d->mutex);
    // Stored by application, so setting it on one element changes it for all elements of the same
    // application.
    d->timeouts.insert(handle->bus, timeout);
    return ax::Error::success;
}

// None is answered for an unknown element and for an application without Collection; an empty list
// says that the search gave no element.
std::optional<std::vector<ax::Element>> AtspiBackend::descendantsWithRole(
    quint64 element, const QStringList& roles)
{
    ++elementCalls_;
    const auto handle = d->handleOf(element);
    if (!handle)
        return std::nullopt;
    QList<quint32> wanted;
    // One AX role can stand for several AT-SPI roles, so their numbers are gathered into one list
    // and sent as a single search.
    for (const QString& role : roles)
        wanted += atspi::rolesReadingAs(role);
    const auto found = d->matches(*handle, wanted);
    if (!found)
        return std::nullopt;
    std::vector<ax::Element> out;
    out.reserve(size_t(found->size()));
    for (const Handle& h : *found)
        out.push_back(makeElement(d->idFor(h)));
    return out;
}

bool AtspiBackend::reachableWithin(quint64 element, quint64 ancestor, int maxDepth)
{
    ++elementCalls_;
    const auto handle = d->handleOf(element);
    const auto above = d->handleOf(ancestor);
    // An unknown number on either side gives false before any message is sent.
    return handle && above && d->reachable(*handle, *above, maxDepth);
}

ax::Reading AtspiBackend::copyAttributeValue(quint64 element, const QString& attribute)
{
    ++elementCalls_;
    // Checked before the lookup, which would find no handle and answer invalidElement, as if the
    // element had gone.
    if (element == systemWideId)
        return { ax::Error::attributeUnsupported, {} };
    const auto handle = d->handleOf(element);
    if (!handle)
        return { ax::Error::invalidElement, {} };
    return d->attribute(*handle, attribute);
}

ax::Error AtspiBackend::setAttributeValue(quint64 element, const QString& attribute, const ax::Value& value)
{
    ++elementCalls_;
    if (element == systemWideId)
        return ax::Error::attributeUnsupported;
    const auto handle = d->handleOf(element);
    if (!handle)
        return ax::Error::invalidElement;
    // Two attributes can be set: the value and the focus. Any other name is unsupported.
    if (attribute == u"AXValue")
        return d->setValue(*handle, value);
    if (attribute == u"AXFocused") {
        // Focus can be given but not taken away, so false is turned down, and so is a value that
        // is no boolean.
        if (value.boolean() != true)
            return ax::Error::illegalArgument;
        const Answer answer = d->call(*handle, componentInterface, QStringLiteral("GrabFocus"));
        if (!answer.ok())
            return answer.error;
        return answer.first().toBool() ? ax::Error::success : ax::Error::failure;
    }
    return ax::Error::attributeUnsupported;
}

// Takes offsets into the UTF-16 text, turns them into the character counts the Text interface
// uses, sets the caret or the selection, and returns once the application shows it. The whole text
// is read first, because the conversion and the check of the end both need it.
ax::Error AtspiBackend::selectText(quint64 element, qsizetype start, qsizetype end)
{
    ++elementCalls_;
    const auto handle = d->handleOf(element);
    if (!handle)
        return ax::Error::invalidElement;
    const Answer read = d->call(
        *handle, textInterface, QStringLiteral("GetText"), { QVariant(qint32(0)), QVariant(qint32(-1)) });
    if (!read.ok())
        return read.error;
    const QString text = read.first().toString();
    if (end > text.size())
        return ax::Error::illegalArgument;
    // The interface counts characters: a pair of UTF-16 halves is one.
    auto characters = [&](qsizetype upTo) { return qint32(text.left(upTo).toUcs4().size()); };
    // Equal offsets place the caret. For a letter, an emoji made of two halves and another letter,
    // offsets 1 to 3 become characters 1 to 2, which selects the emoji alone. Sent unconverted,
    // they would take in the last letter as well.
    const Answer done = start == end
        ? d->call(*handle, textInterface, QStringLiteral("SetCaretOffset"), { QVariant(characters(start)) })
        : d->call(*handle, textInterface, QStringLiteral("SetSelection"),
            { QVariant(qint32(0)), QVariant(characters(start)), QVariant(characters(end)) });
    if (!done.ok())
        return done.error;
    if (!done.first().toBool())
        return ax::Error::failure;
    // A browser answers before its page has the selection: a key pressed now would find none. It
    // is read back until it shows.
    const qint32 from = characters(start);
    // Both ends are converted from the text read at the start, so the reading back compares with
    // the numbers that were sent.
    const qint32 to = characters(end);
    auto shows = [&] {
        if (start == end) {
            const Answer caret = d->property(*handle, textInterface, QStringLiteral("CaretOffset"));
            return caret.ok() && caret.first().toInt() == from;
        }
        // GetSelection replies with the start and the end as two separate arguments. Both must
        // match, so an older selection that shares one end is not taken for the new one.
        const Answer selection
            = d->call(*handle, textInterface, QStringLiteral("GetSelection"), { QVariant(qint32(0)) });
        return selection.ok() && selection.arguments.value(0).toInt() == from
            && selection.arguments.value(1).toInt() == to;
    };
    QElapsedTimer waited;
    waited.start();
    // Looks before it waits, so an application that shows the selection at once costs no pause.
    // After the time limit the answer is cannotComplete, although the application accepted the
    // request and may still show it later.
    while (!shows()) {
        if (waited.elapsed() > selectionShowsMs)
            return ax::Error::cannotComplete;
        QThread::msleep(selectionPollMs);
    }
    return ax::Error::success;
}

std::unique_ptr<ax::TypingWatch> AtspiBackend::watchTyping(quint64 element)
{
    ++elementCalls_;
    const auto handle = d->handleOf(element);
    // A null watch means that the element is unknown or that there is no bus to listen on.
    if (!handle || !d->bus)
        return nullptr;
    // The registration is shared by the watches of this backend, while the bus name and path say
    // which element this one follows.
    return AtspiTypingWatch::start(*d->bus, d->typing, handle->bus, handle->path);
}

// Routes the three supported actions to Impl. The number is looked up before the action's name is
// checked, so a vanished element answers invalidElement even for an action that does not exist.
ax::Error AtspiBackend::performAction(quint64 element, const QString& action)
{
    ++elementCalls_;
    if (element == systemWideId)
        return ax::Error::actionUnsupported;
    const auto handle = d->handleOf(element);
    if (!handle)
        return ax::Error::invalidElement;
    if (action == u"AXPress")
        return d->press(*handle);
    if (action == u"AXRaise")
        return d->raise(*handle);
    if (action == u"AXScrollToVisible")
        return d->scrollToVisible(*handle);
    return ax::Error::actionUnsupported;
}

} // namespace larkspan::platform
