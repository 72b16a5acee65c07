#pragma once

#include "platform/notifier.h"

#include <memory>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace larkspan::platform {

class NotificationSignals;

// Sends Notify to org.freedesktop.Notifications and keeps the server's id of each notification
// with its category until the server says it closed; a click (ActionInvoked, any action) on one
// of ours is reported as an activation with its category. The call is made on the main thread
// without waiting for its answer (a post from another thread hops there first), so a slow or
// absent service never holds anything up. A bus or a service that is missing is not an error:
// the message goes nowhere. QtDBus stays inside the platform library, so this header names the
// bus by its connection name only. Made on the main thread.
class DBusNotifier : public Notifier {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString method = QStringLiteral("Notify");

    // `connectionName` names a connection opened with QDBusConnection::connectToBus; empty means
    // the session bus.
    explicit DBusNotifier(QString connectionName = {});
    ~DBusNotifier() override;
    void post(const Notification& notification) override;

    // The arguments of the Notify call for one notification: application name, no replacement,
    // no icon, title, body, the "default" action (a click on the notification), hints, the
    // server's default time-out.
    static QVariantList notifyArguments(const Notification& notification);
    static QVariantMap hints(const Notification& notification);

    // How many notifications the server still shows, as far as we know (tests).
    int tracked() const;

private:
    void postHere(const Notification& notification);

    QString connectionName_;
    std::unique_ptr<NotificationSignals> signals_;
};

} // namespace larkspan::platform
