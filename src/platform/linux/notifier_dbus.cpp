#include "platform/linux/notifier_dbus.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace larkspan::platform {

namespace {

// The urgency levels of the notification protocol.
constexpr uchar urgencyNormal = 1;
constexpr uchar urgencyCritical = 2;

} // namespace

DBusNotifier::DBusNotifier(QString connectionName)
    : connectionName_(std::move(connectionName))
{
}

QVariantMap DBusNotifier::hints(const Notification& n)
{
    QVariantMap h;
    // Categories outside the protocol's own list carry a vendor prefix.
    h.insert(QStringLiteral("category"), QStringLiteral("x-larkspan.") + n.category);
    h.insert(QStringLiteral("urgency"),
        QVariant::fromValue<uchar>(n.timeSensitive ? urgencyCritical : urgencyNormal));
    if (n.sound)
        h.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        h.insert(QStringLiteral("suppress-sound"), true);
    h.insert(QStringLiteral("x-larkspan-id"), n.identifier);
    return h;
}

QVariantList DBusNotifier::notifyArguments(const Notification& n)
{
    return { QStringLiteral("Larkspan"), uint(0), QString(), n.title, n.body, QStringList(), hints(n),
        int(-1) };
}

void DBusNotifier::post(const Notification& notification)
{
    const QDBusConnection connection
        = connectionName_.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName_);
    if (!connection.isConnected())
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, service, method);
    message.setArguments(notifyArguments(notification));
    // send() does not wait for the answer, so a slow or absent service never holds up the
    // engine queue that finishes most operations.
    connection.send(message);
}

std::shared_ptr<Notifier> makeDesktopNotifier()
{
    return std::make_shared<DBusNotifier>();
}

} // namespace larkspan::platform
