#include "platform/linux/notifier_dbus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QThread>

namespace larkspan::platform {

namespace {

// The urgency levels of the notification protocol.
constexpr uchar urgencyNormal = 1;
constexpr uchar urgencyCritical = 2;

// The connection of that name; the session bus when the name is empty.
QDBusConnection busNamed(const QString& name)
{
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

} // namespace

// Receives the server's signals on the main thread and keeps id → category.
class NotificationSignals : public QObject {
    Q_OBJECT
public:
    std::function<void(const QString&)> activate;
    QHash<uint, QString> categories;

public Q_SLOTS:
    void actionInvoked(uint id, const QString&)
    {
        // Which action the host chose is not looked at: any response to one of ours counts.
        const auto found = categories.constFind(id);
        if (found != categories.constEnd() && activate)
            activate(*found);
    }
    void notificationClosed(uint id, uint) { categories.remove(id); }
};

DBusNotifier::DBusNotifier(QString connectionName)
    : connectionName_(std::move(connectionName))
    , signals_(std::make_unique<NotificationSignals>())
{
    signals_->activate = [this](const QString& category) { activated(category); };
    QDBusConnection connection = busNamed(connectionName_);
    if (!connection.isConnected())
        return;
    connection.connect(service, objectPath, service, QStringLiteral("ActionInvoked"), signals_.get(),
        SLOT(actionInvoked(uint, QString)));
    connection.connect(service, objectPath, service, QStringLiteral("NotificationClosed"), signals_.get(),
        SLOT(notificationClosed(uint, uint)));
}

DBusNotifier::~DBusNotifier() = default;

int DBusNotifier::tracked() const
{
    return int(signals_->categories.size());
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
    // "default" is the protocol's key for a click on the notification itself.
    return { QStringLiteral("Larkspan"), uint(0), QString(), n.title, n.body,
        QStringList { QStringLiteral("default"), QStringLiteral("Open") }, hints(n), int(-1) };
}

void DBusNotifier::post(const Notification& notification)
{
    if (!QCoreApplication::instance())
        return;
    if (QThread::currentThread() != signals_->thread()) {
        // Dropped with the notifier should it be gone before the main thread gets to it.
        QMetaObject::invokeMethod(
            signals_.get(), [this, notification] { postHere(notification); }, Qt::QueuedConnection);
        return;
    }
    postHere(notification);
}

void DBusNotifier::postHere(const Notification& notification)
{
    const QDBusConnection connection = busNamed(connectionName_);
    if (!connection.isConnected())
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, service, method);
    message.setArguments(notifyArguments(notification));
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(message), signals_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, signals_.get(),
        [this, watcher, category = notification.category] {
            const QDBusPendingReply<uint> reply = *watcher;
            if (reply.isValid())
                signals_->categories.insert(reply.value(), category);
            watcher->deleteLater();
        });
}

std::shared_ptr<Notifier> makeDesktopNotifier()
{
    return std::make_shared<DBusNotifier>();
}

} // namespace larkspan::platform

#include "notifier_dbus.moc"
