#include "platform/linux/notifier_dbus.h"
#include "platform/notification_service.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>

namespace larkspan::platform {

namespace {

// A service that takes longer than this is as good as absent for the caption it decides.
constexpr int answerTimeoutMs = 3000;

} // namespace

void checkNotificationService(std::function<void(bool answered)> done, const QString& connectionName)
{
    const QDBusConnection connection
        = connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName);
    if (!connection.isConnected()) {
        // Answered on the next turn of the loop, like every other outcome.
        QTimer::singleShot(0, QCoreApplication::instance(), [done] { done(false); });
        return;
    }
    const QDBusMessage message = QDBusMessage::createMethodCall(DBusNotifier::service,
        DBusNotifier::objectPath, DBusNotifier::service, QStringLiteral("GetServerInformation"));
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(message, answerTimeoutMs));
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [done](QDBusPendingCallWatcher* call) {
            const bool answered = !call->isError() && call->reply().type() == QDBusMessage::ReplyMessage;
            call->deleteLater();
            done(answered);
        });
}

} // namespace larkspan::platform
