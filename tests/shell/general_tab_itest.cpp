/*
 * Drives the settings tab through a real D-Bus round trip on a private bus. The tab first asks
 * while nobody owns the notification name, then a second connection registers a test service and
 * an emitted activation signal makes the tab ask again. Answers are counted, so the test waits for
 * replies to arrive instead of guessing how long they take.
 */
#include "../platform/private_bus_fixture.h"
#include "platform/clock.h"
#include "platform/notification_service.h"
#include "runner_fixture.h"
#include "shell/general_tab.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

namespace larkspan {
namespace {

// Stands in for the desktop's notification service: answers GetServerInformation.
class StandInNotificationService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false tells Qt the call was not handled here, so other methods get no made-up
        // answer.
        if (message.member() != u"GetServerInformation")
            return false;
        connection.send(message.createReply(QVariantList { "stand-in", "larkspan", "1.0", "1.2" }));
        return true;
    }
};

bool pumpUntil(const std::function<bool()>& test, double seconds = 10)
{
    // Events are handled before each look at the condition, because the D-Bus replies arrive
    // through the event loop.
    return waitUntil(steadyClock(), seconds, 0.01, [&] {
        QApplication::processEvents();
        return test();
    });
}

TEST(GeneralTabOnABus, TheCaptionShowsWithoutAServiceAndGoesAtTheNextActivation)
{
    testing::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const QString clientName = "larkspan-general-client";
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), clientName);
    ASSERT_TRUE(client.isConnected());

    testing::RunnerHarness h;
    GeneralTab::Services services = GeneralTab::defaultServices();
    int answers = 0;
    services.model.checkNotifications = [&](std::function<void(bool)> done) {
        platform::checkNotificationService(
            [&answers, done](bool answered) {
                ++answers;
                done(answered);
            },
            clientName);
    };
    GeneralTab tab(*h.runner, services);
    tab.show();
    ASSERT_TRUE(pumpUntil([&] { return answers >= 1; }));
    EXPECT_FALSE(tab.notificationsCaption()->isHidden());
    // Showing the window may have made the application active too: let every ask come back.
    pumpUntil([] { return false; }, 0.2);
    // Taken after the drain: a late "no" from an earlier ask would otherwise raise the count and
    // end the next wait too soon.
    const int asked = answers;

    QDBusConnection serviceSide = QDBusConnection::connectToBus(bus.address(), "larkspan-general-service");
    StandInNotificationService service;
    // The object goes up before the name, so a caller that sees the name owned also finds
    // something there to answer.
    ASSERT_TRUE(serviceSide.registerVirtualObject("/org/freedesktop/Notifications", &service));
    ASSERT_TRUE(serviceSide.registerService("org.freedesktop.Notifications"));

    // Still open, never reopened: the next activation asks again.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(pumpUntil([&] { return answers > asked; }));
    EXPECT_TRUE(tab.notificationsCaption()->isHidden());

    // Withdrawn while the local service object still exists. Named connections stay open in Qt
    // until they are disconnected by name.
    serviceSide.unregisterObject("/org/freedesktop/Notifications");
    QDBusConnection::disconnectFromBus("larkspan-general-service");
    QDBusConnection::disconnectFromBus(clientName);
}

} // namespace
} // namespace larkspan
