#include "platform/clock.h"
#include "platform/linux/notifier_dbus.h"
#include "private_bus_fixture.h"

#include <gtest/gtest.h>
#include <mutex>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QProcess>

using namespace larkspan;
using namespace larkspan::platform;
using larkspan::testing::PrivateBus;

namespace {

// Stands in for the desktop's notification service and keeps every Notify it gets.
class FakeNotificationService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // False leaves any other call to Qt, which answers it with an error; true claims the call, so
    // the reply has to be sent here.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != u"Notify")
            return false;
        {
            std::lock_guard lock(mutex);
            received << message.arguments();
        }
        // The lock is already released here, and uint gives the reply the unsigned type that
        // Notify's id has on the bus.
        connection.send(message.createReply(QVariantList { uint(7) }));
        return true;
    }
    int count()
    {
        std::lock_guard lock(mutex);
        return int(received.size());
    }
    std::mutex mutex;
    QList<QVariantList> received;
};

bool pumpUntil(const std::function<bool()>& test)
{
    // Service and client share this process, so events have to run before each check for the call
    // to get through.
    return waitUntil(steadyClock(), 5, 0.01, [&] {
        QCoreApplication::processEvents();
        return test();
    });
}

} // namespace

TEST(DBusNotifierOnABus, ANotificationReachesTheService)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection serviceSide
        = QDBusConnection::connectToBus(bus.address(), QStringLiteral("larkspan-service"));
    ASSERT_TRUE(serviceSide.isConnected());
    FakeNotificationService service;
    ASSERT_TRUE(serviceSide.registerVirtualObject(DBusNotifier::objectPath, &service));
    ASSERT_TRUE(serviceSide.registerService(DBusNotifier::service));

    QDBusConnection clientSide
        = QDBusConnection::connectToBus(bus.address(), QStringLiteral("larkspan-client"));
    DBusNotifier notifier(clientSide.name());
    notifier.post({ QStringLiteral("id-1"), QStringLiteral("✓ Hello"), QStringLiteral("Message sent"),
        QStringLiteral("ok"), false, false });
    ASSERT_TRUE(pumpUntil([&] { return service.count() == 1; }));
    // Arguments 3 and 4 of Notify are the summary and the body.
    EXPECT_EQ(service.received.first().at(3).toString(), QStringLiteral("✓ Hello"));
    EXPECT_EQ(service.received.first().at(4).toString(), QStringLiteral("Message sent"));

    // The service object is destroyed before serviceSide, which was declared earlier, so it is
    // taken off the connection first.
    serviceSide.unregisterObject(DBusNotifier::objectPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("larkspan-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("larkspan-client"));
}

TEST(DBusNotifierOnABus, AMissingServiceIsNotAnError)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection clientSide
        = QDBusConnection::connectToBus(bus.address(), QStringLiteral("larkspan-lonely"));
    ASSERT_TRUE(clientSide.isConnected());
    DBusNotifier notifier(clientSide.name());
    notifier.post({ QStringLiteral("id-2"), QStringLiteral("That didn't go through"), QStringLiteral("x"),
        QStringLiteral("failure"), true, true });
    QCoreApplication::processEvents();
    EXPECT_TRUE(clientSide.isConnected());
    QDBusConnection::disconnectFromBus(QStringLiteral("larkspan-lonely"));
}
