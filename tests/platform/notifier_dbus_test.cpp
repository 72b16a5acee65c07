/*
 * Checks the arguments and hints that a notification turns into, without any bus: both come from
 * static functions that take the notification alone. One failure serves as the common sample, and
 * a quieter copy of it shows how the hints change. The last test posts on a connection name that
 * was never opened and passes if the call simply returns.
 */
#include "platform/linux/notifier_dbus.h"

#include <gtest/gtest.h>

using namespace larkspan::platform;

namespace {

Notification failure()
{
    return { QStringLiteral("6F1C2B9E-0000-4000-8000-000000000001"),
        QStringLiteral("Hello didn't go through"), QStringLiteral("No active Zoom meeting detected"),
        QStringLiteral("failure"), true, true };
}

} // namespace

TEST(DBusNotifier, NotifyCarriesTitleBodyAndHints)
{
    EXPECT_EQ(DBusNotifier::service, QStringLiteral("org.freedesktop.Notifications"));
    EXPECT_EQ(DBusNotifier::objectPath, QStringLiteral("/org/freedesktop/Notifications"));
    EXPECT_EQ(DBusNotifier::method, QStringLiteral("Notify"));
    const QVariantList args = DBusNotifier::notifyArguments(failure());
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args.at(0).toString(), QStringLiteral("Larkspan"));
    // A replaces-id of 0 asks for a new notification instead of an update to an earlier one.
    EXPECT_EQ(args.at(1).toUInt(), 0u);
    EXPECT_EQ(args.at(3).toString(), QStringLiteral("Hello didn't go through"));
    EXPECT_EQ(args.at(4).toString(), QStringLiteral("No active Zoom meeting detected"));
    // A timeout of -1 leaves it to the notification server how long the message stays up.
    EXPECT_EQ(args.at(7).toInt(), -1);
}

TEST(DBusNotifier, UrgencyAndSoundFollowTheKindOfOutcome)
{
    const QVariantMap loud = DBusNotifier::hints(failure());
    // Urgency 2 is critical in the notification standard; 1, expected below for the quiet copy, is
    // normal.
    EXPECT_EQ(loud.value(QStringLiteral("urgency")).value<uchar>(), 2);
    EXPECT_EQ(loud.value(QStringLiteral("category")).toString(), QStringLiteral("x-larkspan.failure"));
    EXPECT_TRUE(loud.contains(QStringLiteral("sound-name")));
    EXPECT_FALSE(loud.contains(QStringLiteral("suppress-sound")));

    // With sound off, suppress-sound takes the place of sound-name.
    Notification quiet = failure();
    quiet.category = QStringLiteral("ok");
    quiet.sound = false;
    quiet.timeSensitive = false;
    const QVariantMap h = DBusNotifier::hints(quiet);
    EXPECT_EQ(h.value(QStringLiteral("urgency")).value<uchar>(), 1);
    EXPECT_EQ(h.value(QStringLiteral("category")).toString(), QStringLiteral("x-larkspan.ok"));
    EXPECT_TRUE(h.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_FALSE(h.contains(QStringLiteral("sound-name")));
}

TEST(DBusNotifier, NoBusIsNotAnError)
{
    DBusNotifier notifier(QStringLiteral("larkspan-no-such-connection"));
    notifier.post(failure()); // nothing to see, nothing to fail
    SUCCEED();
}
