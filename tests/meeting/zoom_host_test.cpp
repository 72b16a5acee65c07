/*
 * Sends host actions through the engine's perform() to a simulated Zoom meeting and checks the
 * result it returns together with what it leaves behind: the meeting's state, open menus and the
 * application in front. Most tests loop over a table whose rows set meeting options, faults or
 * selector words, and each row gets its own ZoomSim, so no state leaks from one to the next.
 * perform() makes the connection itself, so no test here calls connect(). Time passes on the sim's
 * clock, and a delay of -1 means that the awaited change never comes.
 */
#include "zoom_sim_fixture.h"

#include "temp_home.h"

#include <gtest/gtest.h>

using namespace larkspan;
using larkspan::testing::ZoomSim;

namespace {

QString selectors()
{
    return larkspan::testing::fixturePath(QStringLiteral("sim/selectors.json"));
}

using Change = std::function<void(sim::ZoomMeetingOptions&)>;

// The tables write {} for a default meeting. Calling an empty std::function throws, hence the
// check before the call.
sim::ZoomMeetingOptions options(const Change& change = {})
{
    sim::ZoomMeetingOptions o;
    if (change)
        change(o);
    return o;
}

bool alive(ZoomSim& sim, const char* tag)
{
    // A tag can still be found after its element has closed, so both tests are needed. Where a
    // test asks byTag alone, it wants to know whether the element ever existed.
    const auto id = sim.world().byTag(QString::fromLatin1(tag));
    return id && sim.world().isAlive(*id);
}

bool hostToolsOpen(ZoomSim& sim)
{
    return alive(sim, "zoom.hostToolsPanel");
}

// Another application in front, as when the host presents from it.
sim::ProcessId slidesInFront(ZoomSim& sim)
{
    const auto pid = sim.world().addProcess(QStringLiteral("com.example.slides"));
    sim.world().activate(pid);
    return pid;
}

std::optional<sim::ProcessId> front(ZoomSim& sim)
{
    return sim.world().frontProcess();
}

void openHostToolsByHand(ZoomSim& sim)
{
    // Presses the button directly and not through the engine, so the engine later meets a menu
    // that it did not open itself.
    ax::performAction(sim.tagged(QStringLiteral("zoom.hostToolsButton")), QStringLiteral("AXPress"));
    // The menu opens after a delay on the simulated clock, so time has to pass before it can be
    // seen.
    sim.clock().advance(1.0);
    // A fatal assertion returns from this helper only, which is also why the helper must return
    // void.
    ASSERT_TRUE(hostToolsOpen(sim));
}

} // namespace

TEST(ZoomHost, EachOfTheElevenSucceedsAndChangesTheMeeting)
{
    // One row: the action, how the meeting starts, the message expected, and a check on the
    // meeting itself, so a right message without the effect still fails.
    struct Case {
        HostAction action;
        Change start;
        QString message;
        std::function<bool(sim::ZoomMeeting&)> done;
    };
    // Fourteen rows for eleven actions. The toggle runs from both states, computer audio is found
    // in two places of the picker, and a share is stopped by the menu item and by the toolbar.
    // Actions with a target state start from the opposite one, or they would report that nothing
    // had to change.
    const std::vector<Case> cases {
        { HostAction::waitingRoomOn, {}, QStringLiteral("Waiting room: on"),
            [](auto& z) { return z.waitingRoom(); } },
        { HostAction::waitingRoomOff, [](auto& o) { o.waitingRoom = true; },
            QStringLiteral("Waiting room: off"), [](auto& z) { return !z.waitingRoom(); } },
        { HostAction::waitingRoomToggle, {}, QStringLiteral("Waiting room: on"),
            [](auto& z) { return z.waitingRoom(); } },
        { HostAction::waitingRoomToggle, [](auto& o) { o.waitingRoom = true; },
            QStringLiteral("Waiting room: off"), [](auto& z) { return !z.waitingRoom(); } },
        { HostAction::lockOn, [](auto& o) { o.checkboxValues = QStringLiteral("boolean"); },
            QStringLiteral("Lock meeting: on"), [](auto& z) { return z.locked(); } },
        { HostAction::lockOff,
            [](auto& o) {
                o.locked = true;
                // The checkbox gives its value as text here and as a boolean in the row above, so
                // the state has to be understood in either form.
                o.checkboxValues = QStringLiteral("string");
            },
            QStringLiteral("Lock meeting: off"), [](auto& z) { return !z.locked(); } },
        { HostAction::shareAudio, {}, QStringLiteral("Sharing computer audio"),
            [](auto& z) { return z.sharingAudio(); } },
        { HostAction::shareAudio, [](auto& o) { o.audioTileTab = QStringLiteral("advanced"); },
            QStringLiteral("Sharing computer audio"), [](auto& z) { return z.sharingAudio(); } },
        { HostAction::stopShare, [](auto& o) { o.sharing = true; }, QStringLiteral("Share stopped"),
            [](auto& z) { return !z.sharing(); } },
        { HostAction::stopShare,
            [](auto& o) {
                o.sharing = true;
                o.stopShareMenuItem = false; // only the share toolbar's button
            },
            QStringLiteral("Share stopped"), [](auto& z) { return !z.sharing(); } },
        { HostAction::shareHostOnly, {}, QStringLiteral("Who can share: Host only"),
            [](auto& z) { return z.whoCanShare() == QLatin1String("Host only"); } },
        { HostAction::shareEveryone, [](auto& o) { o.whoCanShare = QStringLiteral("Host only"); },
            QStringLiteral("Who can share: All participants"),
            [](auto& z) { return z.whoCanShare() == QLatin1String("All participants"); } },
        { HostAction::polls, {}, QStringLiteral("Polls window open"), [](auto& z) { return z.pollsOpen(); } },
        { HostAction::livestream, {}, QStringLiteral("Custom livestream setup opening in your browser"),
            [](auto& z) { return z.livestreamStarted(); } },
    };
    for (const auto& c : cases) {
        const std::string name = hostAction::rawValue(c.action).toStdString();
        ZoomSim sim(selectors(), options(c.start));
        // Comparing whole results checks success and wording together.
        EXPECT_EQ(sim.engine().perform(c.action), EngineResult::success(c.message)) << name;
        EXPECT_TRUE(c.done(sim.zoom())) << name;
        // The menu was closed at the start, so the action has to close whatever it opened.
        EXPECT_FALSE(hostToolsOpen(sim)) << name << ": the Host tools menu is closed again";
        EXPECT_FALSE(alive(sim, "zoom.picker")) << name;
    }
}

TEST(ZoomHost, TargetStatesThatAlreadyHoldAreSuccesses)
{
    struct Case {
        HostAction action;
        Change start;
        QString message;
    };
    // Each meeting starts in the state that is asked for. The expected text differs from that of a
    // real change, so it also shows that the engine read the state first. Stopping a share when
    // none is running counts as success too.
    const std::vector<Case> cases {
        { HostAction::waitingRoomOn, [](auto& o) { o.waitingRoom = true; },
            QStringLiteral("Waiting room was already on") },
        { HostAction::waitingRoomOff, {}, QStringLiteral("Waiting room was already off") },
        { HostAction::lockOn, [](auto& o) { o.locked = true; },
            QStringLiteral("Lock meeting was already on") },
        { HostAction::lockOff, {}, QStringLiteral("Lock meeting was already off") },
        { HostAction::shareEveryone, {}, QStringLiteral("Who can share was already \"All participants\"") },
        { HostAction::shareHostOnly, [](auto& o) { o.whoCanShare = QStringLiteral("Host only"); },
            QStringLiteral("Who can share was already \"Host only\"") },
        { HostAction::stopShare, {}, QStringLiteral("Nothing is being shared") },
    };
    for (const auto& c : cases) {
        ZoomSim sim(selectors(), options(c.start));
        EXPECT_EQ(sim.engine().perform(c.action), EngineResult::success(c.message))
            << hostAction::rawValue(c.action).toStdString();
        EXPECT_FALSE(hostToolsOpen(sim));
    }
}

TEST(ZoomHost, CheckboxesLeaveAHostToolsMenuOpenThatWasOpenBefore)
{
    // The default meeting is unlocked with its waiting room off, so lockOff finds nothing to do
    // while the other two change a checkbox. The menu must survive both paths.
    for (auto action : { HostAction::lockOn, HostAction::lockOff, HostAction::waitingRoomToggle }) {
        ZoomSim sim(selectors());
        openHostToolsByHand(sim);
        EXPECT_TRUE(sim.engine().perform(action).ok);
        EXPECT_TRUE(hostToolsOpen(sim)) << hostAction::rawValue(action).toStdString();
    }
}

TEST(ZoomHost, CheckboxValuesReadAsNumbersOrTheTextsTrueAnd1)
{
    struct Case {
        ax::Value value;
        bool on;
    };
    // Any number but zero counts as on, as 2.0 shows. Of the texts only "1" and "true" do, so
    // "yes" reads as off.
    for (const auto& c :
        { Case { ax::Value(QStringLiteral("1")), true }, Case { ax::Value(QStringLiteral("true")), true },
            Case { ax::Value(QStringLiteral("yes")), false }, Case { ax::Value(2.0), true },
            Case { ax::Value(0.0), false } }) {
        ZoomSim sim(selectors());
        openHostToolsByHand(sim);
        // The menu was opened first so that the checkbox exists and its tag can be looked up.
        sim.world().setValue(*sim.world().byTag(QStringLiteral("zoom.lockCheckbox")), c.value);
        // lockOn reveals how the value was read. A value taken as on gives "already on"; "yes" is
        // taken as off, so the box is pressed and the message is "Lock meeting: on".
        const auto result = sim.engine().perform(HostAction::lockOn);
        EXPECT_EQ(result.message,
            c.on ? QStringLiteral("Lock meeting was already on") : QStringLiteral("Lock meeting: on"));
    }
}

TEST(ZoomHost, CheckboxFailuresCloseTheMenuTheyOpened)
{
    // start shapes the meeting before it is built; fault is applied to the finished sim and may be
    // empty.
    struct Case {
        const char* name;
        Change start;
        std::function<void(ZoomSim&)> fault;
        EngineResult expected;
    };
    // The rows stop the action at successive points: no button, no menu, no readable value, no
    // change after the press. The first three are notFound, and only the last, where the control
    // was there to press, is nothingChanged.
    const std::vector<Case> cases {
        { "not the host", [](auto& o) { o.host = false; }, {},
            EngineResult::failure(
                ResultCode::notFound, QStringLiteral("Host tools button not found (are you the host?)")) },
        { "menu never opens", [](auto& o) { o.hostToolsDelay = -1; }, {},
            EngineResult::failure(
                ResultCode::notFound, QStringLiteral("Waiting room control not found (are you the host?)")) },
        { "value unreadable", {},
            [](ZoomSim& sim) {
                // Only the read of AXValue times out. The checkbox is there, but without a state
                // it is reported just like a missing control.
                sim.setFaults(QStringLiteral("zoom.waitingRoomCheckbox"),
                    [](sim::Faults& f) { f.timeoutAttributes.insert(QStringLiteral("AXValue")); });
            },
            EngineResult::failure(
                ResultCode::notFound, QStringLiteral("Waiting room control not found (are you the host?)")) },
        { "never changes", [](auto& o) { o.checkboxDelay = -1; }, {},
            EngineResult::failure(
                ResultCode::nothingChanged, QStringLiteral("Waiting room state did not change")) },
    };
    for (const auto& c : cases) {
        ZoomSim sim(selectors(), options(c.start));
        if (c.fault)
            c.fault(sim);
        EXPECT_EQ(sim.engine().perform(HostAction::waitingRoomOn), c.expected) << c.name;
        // Lets anything still pending on the clock finish, so the check sees the settled state of
        // the menu.
        sim.clock().advance(1.0);
        EXPECT_FALSE(hostToolsOpen(sim)) << c.name;
    }
}

TEST(ZoomHost, NoMeetingWindow)
{
    // No window title starts with "Nope", yet the meeting still counts as live. The failure
    // therefore concerns the window and is not the "no meeting" result of connecting.
    ZoomSim sim(selectors(), options(),
        [](SelectorPack& p) { p.zoom.meetingWindowPrefixes = { QStringLiteral("Nope") }; });
    // The checkbox action explains that it needs the main window; the two sharing actions below
    // give the shorter message.
    EXPECT_EQ(sim.engine().perform(HostAction::lockOn),
        EngineResult::failure(ResultCode::notFound,
            QStringLiteral("Meeting window not found (host controls need the main meeting window)")));
    EXPECT_EQ(sim.engine().perform(HostAction::shareAudio),
        EngineResult::failure(ResultCode::notFound, QStringLiteral("Meeting window not found")));
    EXPECT_EQ(sim.engine().perform(HostAction::shareHostOnly),
        EngineResult::failure(ResultCode::notFound, QStringLiteral("Meeting window not found")));
    EXPECT_EQ(sim.engine().perform(HostAction::polls).code, 4);
}

TEST(ZoomHost, ConnectionFailuresComeBackUnchanged)
{
    ZoomSim sim(selectors(), options([](auto& o) { o.meetingLive = false; }));
    EXPECT_EQ(sim.engine().perform(HostAction::lockOn).code, 3);
    // The meeting is still not live, yet the code changes from 3 to 10: access is checked before
    // the meeting.
    sim.world().setTrusted(false);
    EXPECT_EQ(sim.engine().perform(HostAction::polls).code, 10);
    // With no Zoom process at all the code is 2.
    auto none = ZoomSim::withoutZoom(selectors());
    EXPECT_EQ(none->engine().perform(HostAction::stopShare).code, 2);
}

TEST(ZoomHost, ShareAudioFailures)
{
    // start changes what the simulated Zoom does; adjust changes the words the engine looks for,
    // which is how a button that exists can be made impossible to find.
    struct Case {
        const char* name;
        Change start;
        std::function<void(SelectorPack&)> adjust;
        EngineResult expected;
    };
    // The rows follow the action step by step: no share running, share button, picker, audio tile,
    // confirm button, start of the share. Each one lets the earlier steps succeed and breaks the
    // next. Only the last is notConfirmed, because by then everything has been pressed and just
    // the outcome is missing.
    const std::vector<Case> cases {
        { "already sharing", [](auto& o) { o.sharing = true; }, {},
            EngineResult::failure(ResultCode::nothingChanged,
                QStringLiteral("Already sharing — stop the current share first")) },
        { "no share button", {},
            [](SelectorPack& p) { p.share.shareButtonLabels = { QStringLiteral("Nope") }; },
            EngineResult::failure(ResultCode::notFound, QStringLiteral("Share button not found")) },
        { "picker never opens", [](auto& o) { o.pickerDelay = -1; }, {},
            EngineResult::failure(ResultCode::notFound, QStringLiteral("Zoom's share window didn't open")) },
        { "no audio tile", [](auto& o) { o.audioTileTab = QStringLiteral("none"); }, {},
            EngineResult::failure(ResultCode::notFound,
                QStringLiteral("Couldn't find \"Computer audio\" in Zoom's share window")) },
        { "no confirm button", [](auto& o) { o.confirmDelay = -1; }, {},
            EngineResult::failure(ResultCode::notFound,
                QStringLiteral("Zoom's share window didn't offer computer audio — nothing shared")) },
        { "share never starts", [](auto& o) { o.shareStartDelay = -1; }, {},
            EngineResult::failure(ResultCode::notConfirmed, QStringLiteral("Share did not start")) },
    };
    for (const auto& c : cases) {
        ZoomSim sim(selectors(), options(c.start), c.adjust);
        EXPECT_EQ(sim.engine().perform(HostAction::shareAudio), c.expected) << c.name;
        EXPECT_FALSE(alive(sim, "zoom.picker")) << c.name << ": the picker is closed again";
        // Wrapped in QByteArray to compare the characters; two plain char pointers would compare
        // addresses.
        if (QByteArray(c.name) == "already sharing") {
            // Stricter than the check above: a picker that was opened and closed would still be
            // found by its tag.
            EXPECT_FALSE(sim.world().byTag(QStringLiteral("zoom.picker"))) << "no window was touched";
        }
    }
}

TEST(ZoomHost, StopShareThatNeverStops)
{
    ZoomSim sim(selectors(), options([](auto& o) {
        o.sharing = true;
        // The share goes on whichever control is pressed, so the engine has to work through all
        // its attempts.
        o.shareStopDelay = -1;
    }));
    // Measured on the simulated clock, so this is the time the engine spent waiting, not the
    // running time of the test.
    const double before = sim.clock().now();
    EXPECT_EQ(sim.engine().perform(HostAction::stopShare),
        EngineResult::failure(ResultCode::nothingChanged, QStringLiteral("Share did not stop")));
    EXPECT_GE(sim.clock().now() - before, 8.0) << "the menu item and then the toolbar button were tried";
}

TEST(ZoomHost, WhoCanShareBacksOutAndGivesTheFocusBack)
{
    {
        ZoomSim sim(selectors());
        // Put in front before the action, so the engine has an application to return to.
        const auto slides = slidesInFront(sim);
        EXPECT_TRUE(sim.engine().perform(HostAction::shareHostOnly).ok);
        EXPECT_EQ(front(sim), slides);
        EXPECT_FALSE(hostToolsOpen(sim));
    }
    {
        // Zoom was in front: it stays there.
        ZoomSim sim(selectors());
        // Zoom is made the front application explicitly, so handing the focus back must leave it
        // where it is.
        sim.world().activate(sim.zoom().pid());
        EXPECT_TRUE(sim.engine().perform(HostAction::shareHostOnly).ok);
        EXPECT_EQ(front(sim), sim.zoom().pid());
    }
    {
        // The Host tools menu was open on its first page: back to that page, the menu stays.
        ZoomSim sim(selectors());
        openHostToolsByHand(sim);
        EXPECT_TRUE(sim.engine().perform(HostAction::shareHostOnly).ok);
        EXPECT_TRUE(hostToolsOpen(sim));
        // The lock checkbox is on the first page and the sharing control on the next, so one
        // present and the other gone shows that the menu went back a page.
        EXPECT_TRUE(alive(sim, "zoom.lockCheckbox"));
        EXPECT_FALSE(alive(sim, "zoom.whoCanShare"));
    }
    {
        // Already showing: read where it is, no activation, no backing out; the focus still goes back.
        ZoomSim sim(selectors(), options([](auto& o) { o.whoCanShareShowing = true; }));
        const auto slides = slidesInFront(sim);
        EXPECT_EQ(sim.engine().perform(HostAction::shareEveryone).message,
            QStringLiteral("Who can share was already \"All participants\""));
        EXPECT_EQ(front(sim), slides);
        EXPECT_TRUE(alive(sim, "zoom.whoCanShare"));
        // An empty click log confirms that the setting was only read.
        EXPECT_TRUE(sim.world().clicks().empty());
    }
}

TEST(ZoomHost, WhoCanShareFailures)
{
    struct Case {
        const char* name;
        Change start;
        std::function<void(SelectorPack&)> adjust;
        EngineResult expected;
    };
    // Three different stops: the control is missing, the control opens but lacks the wanted
    // option, and the option is chosen without effect.
    const std::vector<Case> cases {
        { "not the host", [](auto& o) { o.host = false; }, {},
            EngineResult::failure(ResultCode::notFound,
                QStringLiteral("\"Who can share?\" control not found (are you the host?)")) },
        { "option missing", {},
            [](SelectorPack& p) { p.hostTools.whoHostOnly = { QStringLiteral("Hosts and co-hosts") }; },
            EngineResult::failure(ResultCode::notFound,
                QStringLiteral("Option \"Hosts and co-hosts\" not found in the Who can share menu")) },
        { "never changes", [](auto& o) { o.whoCanShareDelay = -1; }, {},
            EngineResult::failure(
                ResultCode::nothingChanged, QStringLiteral("Who can share did not change")) },
    };
    for (const auto& c : cases) {
        ZoomSim sim(selectors(), options(c.start), c.adjust);
        // Every row starts from another application, because the focus has to be handed back after
        // a failure as well as after a success.
        const auto slides = slidesInFront(sim);
        EXPECT_EQ(sim.engine().perform(HostAction::shareHostOnly), c.expected) << c.name;
        EXPECT_EQ(front(sim), slides) << c.name;
        EXPECT_FALSE(hostToolsOpen(sim)) << c.name;
    }
    // With no option word in the data, "Host only" stands in.
    ZoomSim sim(selectors(), options(), [](SelectorPack& p) { p.hostTools.whoHostOnly.clear(); });
    // The action can only succeed if the substitute word matches the option that the simulated
    // menu offers.
    EXPECT_EQ(
        sim.engine().perform(HostAction::shareHostOnly).message, QStringLiteral("Who can share: Host only"));
}

TEST(ZoomPolls, OpenPollsLeavesZoomInFront)
{
    {
        ZoomSim sim(selectors());
        // With the slides in front at the start, Zoom in front at the end must be the action's
        // doing. Unlike the "Who can share" actions, this one does not hand the focus back, so the
        // polls window stays in view.
        slidesInFront(sim);
        EXPECT_TRUE(sim.engine().perform(HostAction::polls).ok);
        EXPECT_EQ(front(sim), sim.zoom().pid());
    }
    {
        ZoomSim sim(selectors(), options([](auto& o) { o.pollsOpen = true; }));
        EXPECT_EQ(sim.engine().perform(HostAction::polls),
            EngineResult::success(QStringLiteral("Polls are already open")));
        // Asks byTag and not alive(), since a menu opened and closed again would pass the weaker
        // check.
        EXPECT_FALSE(sim.world().byTag(QStringLiteral("zoom.moreMenu"))) << "the More menu was never opened";
    }
}

TEST(ZoomPolls, Failures)
{
    // Shared by three rows: a menu without the item, a missing More button and a menu that never
    // opens all end in the same message.
    const EngineResult noItem = EngineResult::failure(ResultCode::notFound,
        QStringLiteral("Couldn't find Polls in Zoom's More menu — you need to be the host, with polls turned "
                       "on for this meeting"));
    struct Case {
        const char* name;
        Change start;
        EngineResult expected;
    };
    const std::vector<Case> cases {
        { "no polls item", [](auto& o) { o.polls = false; }, noItem },
        { "no More button", [](auto& o) { o.moreMenu = false; }, noItem },
        { "More menu never opens", [](auto& o) { o.moreMenuDelay = -1; }, noItem },
        { "polls never come", [](auto& o) { o.pollsDelay = -1; },
            EngineResult::failure(
                ResultCode::nothingChanged, QStringLiteral("Polls window did not appear")) },
        { "open but off screen",
            [](auto& o) {
                // Polls that are open but off screen do not count as "already open". The action
                // goes on to wait for a visible window and fails when none comes.
                o.pollsOpen = true;
                o.pollsOnScreen = false;
            },
            EngineResult::failure(
                ResultCode::nothingChanged, QStringLiteral("Polls window did not appear")) },
    };
    for (const auto& c : cases) {
        ZoomSim sim(selectors(), options(c.start));
        EXPECT_EQ(sim.engine().perform(HostAction::polls), c.expected) << c.name;
        // Holds for rows where the menu never opened as well as for those where it had to be
        // closed again.
        EXPECT_FALSE(alive(sim, "zoom.moreMenu")) << c.name << ": no More menu left behind";
    }
}

TEST(ZoomLivestream, RetriesOnceAfterEscape)
{
    {
        // The submenu fails to appear once, so the first try is lost and the second gets through.
        // With two misses, in the next block, both tries are used up and the action gives up.
        ZoomSim sim(selectors(), options([](auto& o) { o.submenuMisses = 1; }));
        slidesInFront(sim);
        EXPECT_EQ(sim.engine().perform(HostAction::livestream),
            EngineResult::success(QStringLiteral("Custom livestream setup opening in your browser")));
        EXPECT_TRUE(sim.zoom().livestreamStarted());
        // As with polls, Zoom keeps the focus although the slides were in front before.
        EXPECT_EQ(front(sim), sim.zoom().pid());
    }
    {
        ZoomSim sim(selectors(), options([](auto& o) { o.submenuMisses = 2; }));
        EXPECT_EQ(sim.engine().perform(HostAction::livestream),
            EngineResult::failure(
                ResultCode::nothingChanged, QStringLiteral("Livestream menu did not appear")));
    }
}

TEST(ZoomLivestream, Failures)
{
    struct Case {
        const char* name;
        Change start;
        std::function<void(ZoomSim&)> fault;
        EngineResult expected;
    };
    // The rows break the path at the More menu's item, at the custom service in the submenu and at
    // the press itself. In the last one the submenu never closes after the press, which is
    // reported as a press that did not register.
    const std::vector<Case> cases {
        { "no livestream item", [](auto& o) { o.livestream = false; }, {},
            EngineResult::failure(ResultCode::notFound,
                QStringLiteral("Couldn't find Livestream in Zoom's More menu — you need to be the host, with "
                               "livestreaming turned on")) },
        { "no custom service", [](auto& o) { o.livestreamCustom = false; }, {},
            EngineResult::failure(ResultCode::notFound,
                QStringLiteral("Custom livestreaming isn't set up for this account — turn it on in Zoom's "
                               "web settings first")) },
        { "press never registers", [](auto& o) { o.liveCloseDelay = -1; }, {},
            EngineResult::failure(
                ResultCode::nothingChanged, QStringLiteral("Livestream option press did not register")) },
    };
    for (const auto& c : cases) {
        ZoomSim sim(selectors(), options(c.start));
        if (c.fault)
            c.fault(sim);
        EXPECT_EQ(sim.engine().perform(HostAction::livestream), c.expected) << c.name;
    }
    {
        // The submenu is dismissed with Escape when it offers no custom service.
        ZoomSim sim(selectors(), options([](auto& o) { o.livestreamCustom = false; }));
        // The result is left aside because the table above has checked it; this block is about the
        // menu left behind.
        sim.engine().perform(HostAction::livestream);
        EXPECT_FALSE(alive(sim, "zoom.livestreamMenu"));
    }
    {
        // A press that reports an error falls back to a click.
        ZoomSim sim(selectors());
        // Only the accessibility press on this item reports an error; the rest of the path works
        // as usual.
        sim.setFaults(QStringLiteral("zoom.livestreamCustom"),
            [](sim::Faults& f) { f.pressError = ax::Error::failure; });
        EXPECT_TRUE(sim.engine().perform(HostAction::livestream).ok);
        // The state of the meeting shows that the click did its work, beyond the action merely
        // reporting success.
        EXPECT_TRUE(sim.zoom().livestreamStarted());
    }
}
