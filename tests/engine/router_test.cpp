/*
 * Tests which meeting engine the router picks for a preference, the reason text that goes with the
 * choice, and which engines it asks on the way. Desktop permission is checked first, then Zoom,
 * then Google Meet, and the search ends at the first live engine. Each test puts the trust flag
 * and the engines' availability in place through FakeEngines before it calls the router. The
 * status line and the resolve reason share their wording when nothing is found.
 */
#include "runner_fixture.h"

#include <gtest/gtest.h>

using namespace larkspan;
using namespace larkspan::testing;

namespace {

// Compared as a whole string, so a change to the router's wording, down to the dash and arrow, has
// to be made here too.
const QString permission = QStringLiteral(
    "Larkspan needs accessibility access — fix it from Larkspan's Home tab (tray icon → Settings)");

} // namespace

TEST(PlatformRouter, ResolvesByPreferenceInZoomThenMeetOrder)
{
    struct Case {
        const char* name;
        bool trusted;
        bool zoomLive;
        bool meetLive;
        PlatformPreference preference;
        QString chosen; // engine id, or empty
        QString reason;
        // How often each engine should be asked whether it is live. The counts prove what the
        // chosen engine alone can't: with both live, automatic asks Zoom once and Meet not at all,
        // and a preference for one engine leaves the other alone.
        int zoomAsks;
        int meetAsks;
    };
    const QList<Case> cases {
        { "auto prefers zoom", true, true, true, PlatformPreference::automatic, "zoom", "Zoom", 1, 0 },
        { "auto falls to meet", true, false, true, PlatformPreference::automatic, "meet", "Google Meet", 1,
            1 },
        { "auto nothing", true, false, false, PlatformPreference::automatic, "",
            "No active meeting detected in Zoom or Google Meet", 1, 1 },
        { "meet only", true, true, false, PlatformPreference::meet, "",
            "No active Google Meet meeting detected", 0, 1 },
        { "zoom only", true, false, true, PlatformPreference::zoom, "", "No active Zoom meeting detected", 1,
            0 },
        { "zoom live", true, true, true, PlatformPreference::zoom, "zoom", "Zoom", 1, 0 },
        { "untrusted auto", false, true, true, PlatformPreference::automatic, "", permission, 0, 0 },
        { "untrusted meet", false, true, true, PlatformPreference::meet, "", permission, 0, 0 },
    };
    for (const Case& c : cases) {
        // A new set for each case keeps the ask counts from adding up across the table.
        FakeEngines engines;
        engines.trusted->store(c.trusted);
        engines.zoom->setAvailable(c.zoomLive);
        engines.meet->setAvailable(c.meetLive);
        const auto r = platformRouter::resolve(c.preference);
        // A null QString compares equal to an empty one, so cases where no engine is chosen can
        // list "" as their id.
        EXPECT_EQ(r.platform ? r.platform->id() : QString(), c.chosen) << c.name;
        EXPECT_EQ(r.reason, c.reason) << c.name;
        EXPECT_EQ(engines.zoom->availabilityAsks(), c.zoomAsks) << c.name;
        EXPECT_EQ(engines.meet->availabilityAsks(), c.meetAsks) << c.name;
    }
}

TEST(PlatformRouter, StatusLine)
{
    FakeEngines engines;
    engines.zoom->setAvailable(true);
    EXPECT_EQ(platformRouter::status(PlatformPreference::automatic), QStringLiteral("Zoom meeting detected"));
    engines.zoom->setAvailable(false);
    EXPECT_EQ(platformRouter::status(PlatformPreference::automatic),
        QStringLiteral("No active meeting detected in Zoom or Google Meet"));
    // Without trust the problem is reported as an optional holding the text, the same text that
    // resolve gives as its reason.
    engines.trusted->store(false);
    EXPECT_EQ(platformRouter::permissionProblem(), std::optional<QString>(permission));
}

TEST(PlatformRouter, WithoutEnginesNothingIsEverAvailable)
{
    // The build before the engines are registered: the desktop is trusted, no engine exists.
    platformRouter::resetForTests();
    // With no engines to ask, the answers have to match those for engines that are present but not
    // live, so callers need no separate case.
    EXPECT_TRUE(platformRouter::all().isEmpty());
    EXPECT_EQ(platformRouter::status(PlatformPreference::automatic),
        QStringLiteral("No active meeting detected in Zoom or Google Meet"));
    EXPECT_EQ(platformRouter::resolve(PlatformPreference::meet).reason,
        QStringLiteral("No active Google Meet meeting detected"));
    EXPECT_EQ(platformRouter::resolve(PlatformPreference::zoom).reason,
        QStringLiteral("No active Zoom meeting detected"));
}

TEST(PlatformRouter, ABrowserWithClosedPagesIsNamedOnASecondLine)
{
    FakeEngines engines;
    // Works on a copy of the factory already in place, so that only the hook for unreadable pages
    // changes and the fake engines stay in use once it is installed again.
    auto factory = platformRouter::factory();
    const QString cause
        = QStringLiteral("A browser is running, but it shows Larkspan none of its pages: start it so.");
    factory.meetUnreadablePages = [&] { return cause; };
    platformRouter::installFactory(factory);

    // Automatic includes Google Meet, so the cause is added here as well, after a line break that
    // callers showing the text have to allow for.
    EXPECT_EQ(platformRouter::status(PlatformPreference::automatic),
        QStringLiteral("No active meeting detected in Zoom or Google Meet\n") + cause);
    EXPECT_EQ(platformRouter::resolve(PlatformPreference::meet).reason,
        QStringLiteral("No active Google Meet meeting detected\n") + cause);
    // Only where Google Meet was asked for.
    EXPECT_EQ(platformRouter::resolve(PlatformPreference::zoom).reason,
        QStringLiteral("No active Zoom meeting detected"));
    // A live meeting needs no reason.
    engines.meet->setAvailable(true);
    EXPECT_EQ(platformRouter::resolve(PlatformPreference::meet).reason, QStringLiteral("Google Meet"));
}
