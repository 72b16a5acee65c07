/*
 * Turns a portal call and its later Response signal into one callback, and converts shortcut lists
 * to and from their D-Bus form. Starting a request picks a fresh token, derives the object path
 * from it, subscribes there and only then sends the call. A Response, a failed call and a timeout
 * all end in the same finishing step, where the first to arrive wins and the rest are ignored.
 */
#include "platform/linux/portal_request.h"

#include <atomic>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

namespace larkspan::platform {

namespace portal {

QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Must read the fields in the order the writing operator puts them, id before properties, or the
// structure no longer matches.
const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void registerTypes()
{
    static const bool once = [] {
        qDBusRegisterMetaType<Shortcut>();
        qDBusRegisterMetaType<QList<Shortcut>>();
        return true;
    }();
    Q_UNUSED(once);
}

QList<Shortcut> shortcutsOf(const QVariant& value)
{
    registerTypes();
    // A list received from the bus is still a packed QDBusArgument and needs demarshalling; one
    // stored directly in the variant is taken as it is.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QList<Shortcut>>(value.value<QDBusArgument>());
    return value.value<QList<Shortcut>>();
}

namespace {

// The portal names its objects after the caller's unique bus name: ":1.42" becomes "1_42".
QString senderPart(const QDBusConnection& bus)
{
    return bus.baseService().mid(1).replace(u'.', u'_');
}

} // namespace

// For sender ":1.42" and token "larkspan3" the path ends in "/request/1_42/larkspan3".
QString requestPath(const QDBusConnection& bus, const QString& token)
{
    return objectPath + QStringLiteral("/request/") + senderPart(bus) + u'/' + token;
}

QString sessionPath(const QDBusConnection& bus, const QString& sessionToken)
{
    return objectPath + QStringLiteral("/session/") + senderPart(bus) + u'/' + sessionToken;
}

} // namespace portal

PortalRequest::PortalRequest(QDBusConnection bus, QString path, Done done)
    : bus_(std::move(bus))
    , path_(std::move(path))
    , done_(std::move(done))
{
}

void PortalRequest::start(QDBusConnection bus, QDBusMessage call, Done done, int timeoutMs)
{
    // Tokens only need to be unique among this connection's requests.
    static std::atomic<int> counter { 0 };
    const QString token = QStringLiteral("larkspan%1").arg(++counter);
    auto* request = new PortalRequest(bus, portal::requestPath(bus, token), std::move(done));
    if (!bus.isConnected()) {
        // Here the callback runs before start returns, so a caller about to wait in an event loop
        // must first check whether it was already answered.
        request->finish(2, {});
        return;
    }
    bus.connect(portal::service, request->path_, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Response"), request, SLOT(onResponse(uint, QVariantMap)));

    QVariantList arguments = call.arguments();
    // The last argument is removed, extended with the token and put back, so a call whose last
    // argument is not the options map would lose it.
    QVariantMap options = arguments.isEmpty() ? QVariantMap() : arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments << options;
    call.setArguments(arguments);

    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // A successful reply only means the call was accepted; the outcome still comes through
        // Response.
        if (w->isError())
            request->finish(2, {});
    });
    // A portal that takes the call but never responds (a dialog nobody answers) ends the wait.
    QTimer::singleShot(timeoutMs, request, [request] { request->finish(2, {}); });
}

void PortalRequest::onResponse(uint response, const QVariantMap& results)
{
    finish(response, results);
}

void PortalRequest::finish(uint response, const QVariantMap& results)
{
    if (finished_)
        return;
    finished_ = true;
    bus_.disconnect(portal::service, path_, QStringLiteral("org.freedesktop.portal.Request"),
        QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    // Moved to a local so the callable does not depend on this object's lifetime while it runs.
    const Done done = std::move(done_);
    deleteLater();
    if (done)
        done(response, results);
}

} // namespace larkspan::platform
