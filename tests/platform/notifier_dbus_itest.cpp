#include "fake_notification_service.h"
#include "platform/clock.h"
#include "platform/linux/notifier_dbus.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <thread>

using namespace larkspan;
using namespace larkspan::platform;
using larkspan::testing::FakeNotificationService;
using larkspan::testing::PrivateBus;

namespace {

bool pumpUntil(const std::function<bool()>& test)
{
    return waitUntil(steadyClock(), 5, 0.01, [&] {
        QCoreApplication::processEvents();
        return test();
    });
}

// A few turns of the event loop, for what should not happen.
void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

Notification notification(const QString& category)
{
    return { "id-" + category, "Title " + category, "Body", category, false, false };
}

struct DBusNotifierOnABus : ::testing::Test {
    PrivateBus bus;
    std::unique_ptr<FakeNotificationService> service;
    QStringList activations;

    void SetUp() override
    {
        ASSERT_FALSE(bus.address().isEmpty());
        service = std::make_unique<FakeNotificationService>(bus.address());
        ASSERT_TRUE(service->ready());
        ASSERT_TRUE(QDBusConnection::connectToBus(bus.address(), "larkspan-client").isConnected());
    }
    void TearDown() override
    {
        service.reset();
        QDBusConnection::disconnectFromBus("larkspan-client");
    }
};

TEST_F(DBusNotifierOnABus, ANotificationReachesTheServiceWithItsClickAction)
{
    DBusNotifier notifier("larkspan-client");
    notifier.post({ "id-1", "✓ Hello", "Message sent", "ok", false, false });
    ASSERT_TRUE(pumpUntil([&] { return service->count() == 1; }));
    const QVariantList args = service->received().first();
    EXPECT_EQ(args.at(3).toString(), "✓ Hello");
    EXPECT_EQ(args.at(4).toString(), "Message sent");
    EXPECT_EQ(args.at(5).toStringList(), QStringList({ "default", "Open" }));
}

TEST_F(DBusNotifierOnABus, AClickOnOneOfOursBringsItsCategoryUntilItIsClosed)
{
    DBusNotifier notifier("larkspan-client");
    notifier.onActivated([this](const QString& category) { activations << category; });
    notifier.post(notification("failure"));
    // Posted from the engine's thread: the call hops to the main thread first.
    std::thread engine([&] { notifier.post(notification("ok")); });
    engine.join();
    ASSERT_TRUE(pumpUntil([&] { return notifier.tracked() == 2; }));

    service->click(1);
    service->click(2, "some-other-action");
    service->click(99); // another application's notification
    ASSERT_TRUE(pumpUntil([&] { return activations.size() == 2; }));
    settle();
    EXPECT_EQ(activations, QStringList({ "failure", "ok" }));

    service->close(1);
    ASSERT_TRUE(pumpUntil([&] { return notifier.tracked() == 1; }));
    service->click(1);
    settle();
    EXPECT_EQ(activations.size(), 2);
}

TEST_F(DBusNotifierOnABus, AMissingServiceIsNotAnError)
{
    service.reset();
    DBusNotifier notifier("larkspan-client");
    notifier.post({ "id-2", "That didn't go through", "x", "failure", true, true });
    settle();
    EXPECT_EQ(notifier.tracked(), 0);
}

} // namespace
