#include "fake_shortcuts_portal.h"
#include "platform/clock.h"
#include "platform/linux/portal_hotkeys.h"
#include "private_bus_fixture.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

using namespace larkspan;
using namespace larkspan::platform;
using larkspan::testing::FakeShortcutsPortal;
using larkspan::testing::PrivateBus;
using Status = HotkeyOutcome::Status;

namespace {

bool pumpUntil(const std::function<bool()>& test)
{
    return waitUntil(steadyClock(), 5, 0.01, [&] {
        QCoreApplication::processEvents();
        return test();
    });
}

// Ctrl+Alt+S for the panel, Ctrl+Alt+K for the ask bar, Super+Shift+J for an item.
QList<HotkeyBinding> set(std::uint32_t firstId)
{
    return {
        { firstId, QStringLiteral("panel"), QStringLiteral("Open the Quick Panel"), 1, 0x900,
            QStringLiteral("s") },
        { firstId + 1, QStringLiteral("ask-bar"), QStringLiteral("Open the ask bar"), 40, 0x900,
            QStringLiteral("k") },
        { firstId + 2, QStringLiteral("item:preset:hello"), QStringLiteral("Send"), 38, 0x1200,
            QStringLiteral("j") },
    };
}

struct PortalHotkeysTest : ::testing::Test {
    PortalHotkeysTest()
        : portal(bus.address())
        , app(QDBusConnection::connectToBus(bus.address(), QStringLiteral("larkspan-app")))
    {
    }
    ~PortalHotkeysTest() override { QDBusConnection::disconnectFromBus(QStringLiteral("larkspan-app")); }

    // Commits `bindings` and waits for the portal's answer.
    QList<HotkeyOutcome> commit(PortalHotkeyBackend& backend, const QList<HotkeyBinding>& bindings)
    {
        QList<HotkeyOutcome> answer;
        bool answered = false;
        auto c = QObject::connect(&backend, &HotkeyBackend::settled, [&](const QList<HotkeyOutcome>& o) {
            answer = o;
            answered = true;
        });
        const QList<HotkeyOutcome> first = backend.commit(bindings);
        if (!first.isEmpty() && first.first().status == Status::unavailable)
            answer = first;
        else
            EXPECT_TRUE(pumpUntil([&] { return answered; }));
        QObject::disconnect(c);
        return answer;
    }

    PrivateBus bus;
    FakeShortcutsPortal portal;
    QDBusConnection app;
};

TEST_F(PortalHotkeysTest, TriggersAreWrittenInThePortalsNotationAndReadBackAsPeopleReadThem)
{
    EXPECT_EQ(PortalHotkeyBackend::preferredTrigger(set(1)[0]), "CTRL+ALT+s");
    EXPECT_EQ(PortalHotkeyBackend::preferredTrigger(set(1)[2]), "LOGO+SHIFT+j");
    const struct {
        const char* desktop;
        const char* readable;
    } cases[] = {
        { "CTRL+ALT+s", "Ctrl+Alt+S" },
        { "Ctrl+Alt+S", "Ctrl+Alt+S" },
        { "Meta+Shift+J", "Super+Shift+J" },
        { "Shift+Meta+J", "Super+Shift+J" },
        { "Ctrl+Shift+P, Meta+P", "Ctrl+Shift+P" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortalHotkeyBackend::readableTrigger(QString::fromUtf8(c.desktop)), c.readable)
            << c.desktop;
}

TEST_F(PortalHotkeysTest, OnPlasmaTheSessionBindsTheSetAndOnlyOurSessionsPressesCount)
{
    portal.taken = { QStringLiteral("CTRL+ALT+k") };
    portal.assigned = { { QStringLiteral("item:preset:hello"), QStringLiteral("Ctrl+Shift+P") } };
    PortalHotkeyBackend backend(app);
    QList<quint32> pressed;
    QObject::connect(&backend, &HotkeyBackend::pressed, [&](quint32 id) { pressed << id; });

    EXPECT_EQ(backend.commit(set(1)), QList<HotkeyOutcome>(3, HotkeyOutcome { Status::pending, {} }));
    bool answered = false;
    QList<HotkeyOutcome> outcomes;
    QObject::connect(&backend, &HotkeyBackend::settled, [&](const QList<HotkeyOutcome>& o) {
        outcomes = o;
        answered = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return answered; }));
    EXPECT_EQ(outcomes,
        (QList<HotkeyOutcome> { { Status::live, {} }, { Status::refused, {} },
            { Status::live, QStringLiteral("Ctrl+Shift+P") } }));
    // Everything was bound by the session itself: no settings dialog was asked for.
    EXPECT_TRUE(portal.read([&] { return portal.boundByBind; }).isEmpty());

    const QString ours = portal.read([&] { return portal.sessions.keys().value(0); });
    ASSERT_FALSE(ours.isEmpty());
    portal.activate(
        QStringLiteral("/org/freedesktop/portal/desktop/session/1_99/other"), QStringLiteral("panel"));
    portal.activate(ours, QStringLiteral("ask-bar")); // bound without keys: not ours to run
    portal.activate(ours, QStringLiteral("item:preset:hello"));
    portal.activate(ours, QStringLiteral("panel"));
    ASSERT_TRUE(pumpUntil([&] { return pressed.size() == 2; }));
    EXPECT_EQ(pressed, (QList<quint32> { 3, 1 }));

    // The next set replaces the session under the same token, so the desktop keeps one entry
    // for Larkspan; presses of the old ids stop.
    portal.taken.clear();
    const QList<HotkeyOutcome> again = commit(backend, set(4));
    EXPECT_EQ(again[1], (HotkeyOutcome { Status::live, {} }));
    EXPECT_EQ(portal.read([&] { return portal.sessionTokens; }),
        (QStringList { PortalHotkeyBackend::sessionToken, PortalHotkeyBackend::sessionToken }));
    // The path is closed before each session is asked for: before the first (nothing open there
    // yet) and, ending the old session, before the second.
    EXPECT_EQ(portal.read([&] { return portal.closed; }), (QStringList { ours, ours }));
    pressed.clear();
    portal.activate(ours, QStringLiteral("panel"));
    ASSERT_TRUE(pumpUntil([&] { return pressed.size() == 1; }));
    EXPECT_EQ(pressed, QList<quint32> { 4 });
}

// Closes the portal finishes late, as it may while it handles calls side by side: a session under
// our token is asked for only once every close of its path is answered, whether the same backend
// binds again or a new backend takes over from one that went away.
TEST_F(PortalHotkeysTest, ASessionIsMadeAgainOnlyOnceTheOldOneIsClosed)
{
    auto backend = std::make_unique<PortalHotkeyBackend>(app);
    ASSERT_EQ(commit(*backend, set(1))[0], (HotkeyOutcome { Status::live, {} }));
    const auto sessionsAsked = [&] { return portal.read([&] { return portal.sessionTokens.size(); }); };
    const auto closes
        = [&] { return portal.read([&] { return portal.calls.count(QStringLiteral("Close")); }); };
    portal.holdCloses = true;

    for (const bool newBackend : { false, true }) {
        SCOPED_TRACE(newBackend ? "a new backend" : "the same backend again");
        const qsizetype sessionsBefore = sessionsAsked();
        const qsizetype closesBefore = closes();
        if (newBackend)
            backend = std::make_unique<PortalHotkeyBackend>(app); // the old one's close is held too
        bool answered = false;
        QList<HotkeyOutcome> outcomes;
        QObject::connect(backend.get(), &HotkeyBackend::settled, [&](const QList<HotkeyOutcome>& o) {
            outcomes = o;
            answered = true;
        });
        backend->commit(set(4));
        ASSERT_TRUE(pumpUntil([&] { return closes() == closesBefore + (newBackend ? 2 : 1); }));
        // Time enough for a create sent at once to reach the portal.
        waitUntil(steadyClock(), 0.3, 0.01, [] {
            QCoreApplication::processEvents();
            return false;
        });
        EXPECT_EQ(sessionsAsked(), sessionsBefore) << "a session was asked for while its path was still open";
        portal.answerCloses();
        ASSERT_TRUE(pumpUntil([&] { return answered; }));
        EXPECT_EQ(outcomes[0], (HotkeyOutcome { Status::live, {} }));
        EXPECT_EQ(sessionsAsked(), sessionsBefore + 1);
    }
    portal.holdCloses = false;
}

TEST_F(PortalHotkeysTest, WhereTheSessionBindsNothingBindShortcutsIsAskedForTheRest)
{
    portal.plasma = false;
    PortalHotkeyBackend backend(app);
    const QList<HotkeyOutcome> outcomes = commit(backend, set(1));
    EXPECT_EQ(outcomes, QList<HotkeyOutcome>(3, HotkeyOutcome { Status::live, {} }));
    EXPECT_EQ(portal.read([&] { return portal.boundByBind; }),
        (QStringList {
            QStringLiteral("panel"), QStringLiteral("ask-bar"), QStringLiteral("item:preset:hello") }));
}

TEST_F(PortalHotkeysTest, ADesktopThatEndsTheSessionGetsTheSetAgain)
{
    PortalHotkeyBackend backend(app);
    commit(backend, set(1));
    const QString ours = portal.read([&] { return portal.sessions.keys().value(0); });
    bool answered = false;
    QObject::connect(
        &backend, &HotkeyBackend::settled, [&](const QList<HotkeyOutcome>&) { answered = true; });
    portal.end(ours);
    ASSERT_TRUE(pumpUntil([&] { return answered; }));
    EXPECT_EQ(portal.read([&] { return portal.sessionTokens.size(); }), 2);
}

TEST_F(PortalHotkeysTest, WithoutGlobalShortcutsEveryCombinationIsUnavailable)
{
    portal.offered = false;
    PortalHotkeyBackend backend(app);
    EXPECT_EQ(commit(backend, set(1)), QList<HotkeyOutcome>(3, HotkeyOutcome { Status::unavailable, {} }));
    // Known from then on, without asking again.
    EXPECT_EQ(backend.commit(set(4)), QList<HotkeyOutcome>(3, HotkeyOutcome { Status::unavailable, {} }));
    EXPECT_EQ(portal.read([&] { return portal.calls; }), QStringList { QStringLiteral("Get") });
}

} // namespace
