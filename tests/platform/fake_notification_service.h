#pragma once

#include "platform/linux/notifier_dbus.h"
#include "private_bus_fixture.h"

#include <mutex>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

namespace larkspan::testing {

// Stands in for the desktop's notification service on a private bus: keeps every Notify it
// gets, answers each with a new id (1, 2, …), and sends the signals a click and a close send.
class FakeNotificationService : public QDBusVirtualObject {
public:
    explicit FakeNotificationService(const QString& address)
        : connection_(QDBusConnection::connectToBus(address, QStringLiteral("larkspan-service")))
    {
        connection_.registerVirtualObject(platform::DBusNotifier::objectPath, this);
        connection_.registerService(platform::DBusNotifier::service);
    }
    ~FakeNotificationService() override
    {
        connection_.unregisterObject(platform::DBusNotifier::objectPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("larkspan-service"));
    }

    bool ready() const { return connection_.isConnected(); }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != u"Notify")
            return false;
        uint id = 0;
        {
            std::lock_guard lock(mutex_);
            received_ << message.arguments();
            id = uint(received_.size());
        }
        connection.send(message.createReply(QVariantList { id }));
        return true;
    }

    // The host clicks notification `id` (any action key; "default" is a click on its body).
    void click(uint id, const QString& action = QStringLiteral("default"))
    {
        emitSignal(QStringLiteral("ActionInvoked"), { id, action });
    }
    // The server closed notification `id` (reason 2: dismissed by the user).
    void close(uint id) { emitSignal(QStringLiteral("NotificationClosed"), { id, uint(2) }); }

    int count()
    {
        std::lock_guard lock(mutex_);
        return int(received_.size());
    }
    QList<QVariantList> received()
    {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    void emitSignal(const QString& name, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            platform::DBusNotifier::objectPath, platform::DBusNotifier::service, name);
        signal.setArguments(arguments);
        connection_.send(signal);
    }

    QDBusConnection connection_;
    std::mutex mutex_;
    QList<QVariantList> received_;
};

} // namespace larkspan::testing
