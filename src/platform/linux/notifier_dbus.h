#pragma once

#include "platform/notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace larkspan::platform {

// Sends Notify to org.freedesktop.Notifications without waiting for the answer. A bus or a
// service that is missing is not an error: the message goes nowhere.
class DBusNotifier : public Notifier {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

    explicit DBusNotifier(QDBusConnection connection = QDBusConnection::sessionBus());
    void post(const Notification& notification) override;

    // The Notify call for one notification: application name, no replacement, no icon, title,
    // body, no actions, hints, the server's default time-out.
    static QDBusMessage notifyMessage(const Notification& notification);
    static QVariantMap hints(const Notification& notification);

private:
    QDBusConnection connection_;
};

} // namespace larkspan::platform
