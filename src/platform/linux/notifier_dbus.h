#pragma once

#include "platform/notifier.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace larkspan::platform {

// Sends Notify to org.freedesktop.Notifications without waiting for the answer. A bus or a
// service that is missing is not an error: the message goes nowhere. QtDBus stays inside the
// platform library, so this header names the bus by its connection name only.
class DBusNotifier : public Notifier {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString method = QStringLiteral("Notify");

    // `connectionName` names a connection opened with QDBusConnection::connectToBus; empty means
    // the session bus.
    explicit DBusNotifier(QString connectionName = {});
    void post(const Notification& notification) override;

    // The arguments of the Notify call for one notification: application name, no replacement,
    // no icon, title, body, no actions, hints, the server's default time-out.
    static QVariantList notifyArguments(const Notification& notification);
    static QVariantMap hints(const Notification& notification);

private:
    QString connectionName_;
};

} // namespace larkspan::platform
