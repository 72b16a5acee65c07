/*
 * Runs PortalAccessibilitySettings against a fake settings portal over a private D-Bus daemon. In
 * the first test the portal and the settings object have separate connections, so replies and
 * signals cross a real bus. They arrive through Qt's event loop, which is why the tests pump
 * events before they look at reduceMotion(). That value is the inverse of the portal's animations
 * key: animations false gives reduced motion true. The second test has no portal on the bus and
 * expects the default, false.
 */
#include "platform/clock.h"
#include "platform/linux/portal_accessibility_settings.h"
#include "private_bus_fixture.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVirtualObject>

using namespace larkspan;
using namespace larkspan::platform;
using larkspan::testing::PrivateBus;

namespace {

// Stands in for the desktop's settings portal: answers Read for the animations key with the
// value the test sets, wrapped twice as older portals do.
class FakePortal : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // False leaves the message unhandled, so Qt's D-Bus layer deals with methods other than
        // Read.
        if (message.member() != u"Read")
            return false;
        const QVariantList args = message.arguments();
        // value(n) gives an invalid QVariant for a missing argument, so a Read with too few
        // arguments ends in the NotFound reply too.
        if (args.value(0) != PortalAccessibilitySettings::nameSpace
            || args.value(1) != PortalAccessibilitySettings::key) {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), {}));
            return true;
        }
        // The bool goes into `inner`, and `inner` into a second variant, so the caller has to
        // unwrap twice. The signal sent by announce() wraps its value only once.
        const QDBusVariant inner(animations);
        connection.send(message.createReply(
            QVariantList { QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner))) }));
        return true;
    }
    bool animations = true;
};

bool pumpUntil(const std::function<bool()>& test)
{
    // Events are processed inside the predicate because nothing else runs the event loop while the
    // test waits.
    return waitUntil(steadyClock(), 5, 0.01, [&] {
        QCoreApplication::processEvents();
        return test();
    });
}

// Sends the portal's change signal with namespace, key and value, as a desktop would. The value
// stored in FakePortal stays as it was, so only the signal can bring the change across.
void announce(QDBusConnection& bus, const QString& key, bool value)
{
    QDBusMessage changed = QDBusMessage::createSignal(PortalAccessibilitySettings::objectPath,
        PortalAccessibilitySettings::interface, QStringLiteral("SettingChanged"));
    changed << PortalAccessibilitySettings::nameSpace << key << QVariant::fromValue(QDBusVariant(value));
    bus.send(changed);
}

} // namespace

TEST(PortalAccessibilitySettings, ReadsTheDesktopsAnimationsKeyAndFollowsItsChanges)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection portalSide
        = QDBusConnection::connectToBus(bus.address(), QStringLiteral("larkspan-portal"));
    FakePortal portal;
    portal.animations = false;
    // The object is registered before the service name is claimed, so a client that finds the name
    // finds the object behind it as well.
    ASSERT_TRUE(portalSide.registerVirtualObject(PortalAccessibilitySettings::objectPath, &portal));
    ASSERT_TRUE(portalSide.registerService(PortalAccessibilitySettings::service));

    QDBusConnection appSide = QDBusConnection::connectToBus(bus.address(), QStringLiteral("larkspan-app"));
    {
        // The inner scope destroys the settings object before its connection is closed by name
        // below.
        PortalAccessibilitySettings settings(appSide);
        EXPECT_FALSE(settings.reduceMotion()); // nothing known until the portal answers
        EXPECT_TRUE(pumpUntil([&] { return settings.reduceMotion(); }));

        // True under the animations key would clear reduceMotion(), so this value makes the key
        // the only reason for it to stay set.
        announce(portalSide, QStringLiteral("cursor-size"), true); // another key: no change
        QCoreApplication::processEvents();
        EXPECT_TRUE(settings.reduceMotion());
        announce(portalSide, PortalAccessibilitySettings::key, true); // animations back on
        EXPECT_TRUE(pumpUntil([&] { return !settings.reduceMotion(); }));
    }

    // `portal` is declared after `portalSide` and so is destroyed first; it is taken off the
    // connection while it still exists.
    portalSide.unregisterObject(PortalAccessibilitySettings::objectPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("larkspan-portal"));
    QDBusConnection::disconnectFromBus(QStringLiteral("larkspan-app"));
}

TEST(PortalAccessibilitySettings, NoPortalMeansMotionAsUsual)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection appSide = QDBusConnection::connectToBus(bus.address(), QStringLiteral("larkspan-alone"));
    {
        PortalAccessibilitySettings settings(appSide);
        // The bus daemon answers GetId itself, so this blocking round trip works with no other
        // service on the bus.
        QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("GetId"));
        appSide.call(ping); // the portal's missing-service error has come back by now
        QCoreApplication::processEvents();
        EXPECT_FALSE(settings.reduceMotion());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("larkspan-alone"));
}
