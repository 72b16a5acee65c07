/*
 * Runs the Zoom engine against a simulated desktop and checks how it connects, finds windows and
 * menu items, searches element trees and reads values, positions and word lists. A ZoomSim owns
 * the fake world and its clock, and an engine taken from it sees later changes to that world, so
 * tests alter a title or a frame and ask the same engine again. Tests that look for Zoom's own
 * windows connect first. The static searches and readers need no connection, which lets other
 * tests use a small hand-built tree in a world without Zoom.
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

// Applies one change to default options, so a test names just the fields it departs from. The
// function is called unchecked, and an empty std::function would throw here.
sim::ZoomMeetingOptions options(const std::function<void(sim::ZoomMeetingOptions&)>& change)
{
    sim::ZoomMeetingOptions o;
    change(o);
    return o;
}

} // namespace

// Each block makes a different check decide the result: access, then a running Zoom, then a live
// meeting, and last a connection that succeeds. connect() hands back a failure or nothing, so an
// empty result means connected.
TEST(ZoomEngineConnect, ReportsPermissionZoomAndMeetingInThatOrder)
{
    {
        ZoomSim sim(selectors());
        // Only access is taken away; the rest of the sim keeps its defaults, so the failure has a
        // single cause.
        sim.world().setTrusted(false);
        const auto failed = sim.engine().connect();
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->code, 10);
        EXPECT_EQ(failed->message,
            QStringLiteral("Larkspan needs accessibility access — fix it from Larkspan's Home tab (tray "
                           "icon → Settings)"));
    }
    {
        auto sim = ZoomSim::withoutZoom(selectors());
        // Some process is running, so "not running" has to come from looking for Zoom and not from
        // an empty process list.
        sim->world().addProcess(QStringLiteral("com.example.other"));
        auto engine = sim->engine();
        EXPECT_EQ(engine.connect(),
            EngineResult::failure(ResultCode::notRunning, QStringLiteral("Zoom is not running")));
        // After a failed connect the engine can still be asked: it reports itself unavailable and
        // gives an empty chat list.
        EXPECT_FALSE(engine.isAvailable());
        EXPECT_TRUE(engine.chatTextsIfOpen().isEmpty());
    }
    {
        ZoomSim sim(selectors(), options([](auto& o) { o.meetingLive = false; }));
        EXPECT_EQ(sim.engine().connect(),
            EngineResult::failure(ResultCode::noMeeting, QStringLiteral("No active Zoom meeting detected")));
    }
    {
        // No meeting menu, but a window title that names the meeting.
        ZoomSim sim(selectors(), options([](auto& o) { o.meetingMenu = false; }));
        auto engine = sim.engine();
        EXPECT_FALSE(engine.connect());
        EXPECT_TRUE(engine.isAvailable());
        EXPECT_EQ(engine.zoomApplication()->pid, sim.zoom().pid());
    }
}

TEST(ZoomEngineConnect, MeetingMenuTitleMustMatchExactlyAndMessagingTimeoutIsSetEveryTime)
{
    // The menu bar says "meeting" in other capitals and no window names the meeting: not live.
    ZoomSim sim(selectors(), options([](auto& o) { o.meetingMenu = true; }), [](SelectorPack& p) {
        // Differs from the menu's title in case alone: the same meeting is accepted below once the
        // word is "Meeting".
        p.zoom.meetingMenuTitles = { QStringLiteral("MEETING") };
        p.zoom.meetingWindowHints = { QStringLiteral("Zoom Meeting") }; // a capital never matches
    });
    auto engine = sim.engine();
    EXPECT_EQ(engine.connect()->code, 3);
    // The timeout is already set when connect() fails for want of a meeting, both system-wide and
    // on the application's element.
    EXPECT_DOUBLE_EQ(sim.world().systemTimeout(), 5.0);
    const auto app = sim.world().process(sim.zoom().pid())->application;
    EXPECT_DOUBLE_EQ(sim.world().node(app)->messagingTimeout, 5.0);

    // A value other than 5.0 is planted first, so reading 5.0 afterwards proves that the second
    // connect() wrote it again.
    sim.world().setSystemTimeout(6.0);
    sim.pack().zoom.meetingMenuTitles = { QStringLiteral("Meeting") };
    auto second = sim.engine();
    EXPECT_FALSE(second.connect());
    EXPECT_DOUBLE_EQ(sim.world().systemTimeout(), 5.0);
}

TEST(ZoomEngineConnect, TakesTheFirstZoomInTheWorkspaceOrder)
{
    auto sim = ZoomSim::withoutZoom(selectors());
    // Both processes carry the same bundle identifier, so only their order can decide between
    // them.
    const auto first = sim->world().addProcess(QStringLiteral("us.zoom.xos"));
    sim->world().addProcess(QStringLiteral("us.zoom.xos"));
    auto engine = sim->engine();
    // The result is ignored because neither process was given a meeting; the application found is
    // checked by itself.
    engine.connect();
    ASSERT_TRUE(engine.zoomApplication());
    EXPECT_EQ(engine.zoomApplication()->pid, first);
}

TEST(ZoomEngineFinders, WindowsAndMenuItemsMatchTheirWordsTheirOwnWay)
{
    ZoomSim sim(selectors(), options([](auto& o) { o.chatOpen = true; }));
    auto engine = sim.engine();
    ASSERT_FALSE(engine.connect());
    // Comparing with the tagged element proves that the right window came back, not merely some
    // window.
    EXPECT_EQ(engine.meetingWindow(), sim.tagged(QStringLiteral("zoom.meetingWindow")));
    EXPECT_EQ(engine.chatWindow(), sim.tagged(QStringLiteral("zoom.chatWindow")));
    EXPECT_EQ(
        engine.meetingMenuItem(QStringLiteral("chat")), sim.tagged(QStringLiteral("zoom.showChatItem")));
    EXPECT_FALSE(engine.meetingMenuItem(QStringLiteral("about"))) << "only the meeting menu is searched";

    // Prefixes are case-sensitive; the chat word is looked for in the lower-cased title.
    sim.world().setTitle(
        *sim.world().byTag(QStringLiteral("zoom.meetingWindow")), QStringLiteral("zoom meeting"));
    // "GROUP CHAT" becomes "group chat", which contains "chat". Both titles change after
    // connect(), so the finders have to read them afresh.
    sim.world().setTitle(*sim.world().byTag(QStringLiteral("zoom.chatWindow")), QStringLiteral("GROUP CHAT"));
    EXPECT_FALSE(engine.meetingWindow());
    EXPECT_EQ(engine.chatWindow(), sim.tagged(QStringLiteral("zoom.chatWindow")));
}

TEST(ZoomEngineFinders, SharingNowByMenuItemOrShareToolbar)
{
    {
        ZoomSim sim(selectors());
        auto engine = sim.engine();
        ASSERT_FALSE(engine.connect());
        EXPECT_FALSE(engine.sharingNow());
    }
    // With false the menu item is missing while the share goes on, so only the toolbar can give
    // the answer.
    for (bool menuItem : { true, false }) {
        ZoomSim sim(selectors(), options([&](auto& o) {
            o.sharing = true;
            o.stopShareMenuItem = menuItem;
        }));
        auto engine = sim.engine();
        ASSERT_FALSE(engine.connect());
        EXPECT_TRUE(engine.sharingNow()) << menuItem;
    }
}

// A tree of our own for the search rules:
//   window
//     group(depth 1)            description "", title "Alpha"
//       button(depth 2)         description "Go", title "Stop"
//         text(depth 3)         title "Deep"
//           button(depth 4)     title "Deeper"
//     button(depth 1)           title "Go"
struct SearchTree : ::testing::Test {
    // Parents are added before their children, since add() takes the parent's id. The group goes
    // in before the outer button, and the pre-order expectations rest on that sibling order.
    SearchTree()
    {
        auto& w = sim->world();
        const auto pid = w.addProcess(QStringLiteral("com.example.tree"));
        const auto window = w.addWindow(pid, sim::NodeSpec().withTitle(QStringLiteral("Tree")));
        const auto group
            = w.add(window, sim::NodeSpec::of(QStringLiteral("AXGroup")).withTitle(QStringLiteral("Alpha")));
        const auto inner = w.add(group,
            sim::NodeSpec::of(QStringLiteral("AXButton"))
                .withDescription(QStringLiteral("Go"))
                .withTitle(QStringLiteral("Stop"))
                .withTag(QStringLiteral("inner")));
        const auto text = w.add(
            inner, sim::NodeSpec::of(QStringLiteral("AXStaticText")).withTitle(QStringLiteral("Deep")));
        w.add(text,
            sim::NodeSpec::of(QStringLiteral("AXButton"))
                .withTitle(QStringLiteral("Deeper"))
                .withTag(QStringLiteral("deeper")));
        w.add(window,
            sim::NodeSpec::of(QStringLiteral("AXButton"))
                .withTitle(QStringLiteral("Go"))
                .withTag(QStringLiteral("outer")));
        // The window is the start of the searches, so its direct children are at depth 1.
        root = sim->element(window);
    }
    // Initialised before the constructor body runs, which uses it at once. Being declared before
    // root, it is also destroyed after it.
    std::unique_ptr<ZoomSim> sim = ZoomSim::withoutZoom(selectors());
    ax::Element root;
};

TEST_F(SearchTree, DepthFirstPreOrderLabelByDescriptionThenTitle)
{
    // Builds a predicate that ignores the role. The wanted text is captured by value because the
    // predicate outlives the reference it was made from.
    auto labelIs = [](const QString& want) {
        return [want](const QString&, const QString& label) { return label == want; };
    };
    // "Go" is the inner button's description (found first, in pre-order) and the outer's title.
    EXPECT_EQ(ZoomEngine::firstElement(root, 1, 5, labelIs(QStringLiteral("Go"))),
        sim->tagged(QStringLiteral("inner")));
    // The two numbers are the depth of the start's children and the deepest level tested. With 1
    // and 1 only the group and the outer button qualify; the inner button at depth 2 is out of
    // reach.
    EXPECT_EQ(ZoomEngine::firstElement(root, 1, 1, labelIs(QStringLiteral("Go"))),
        sim->tagged(QStringLiteral("outer")));
    EXPECT_FALSE(ZoomEngine::firstElement(root, 1, 5, labelIs(QStringLiteral("Stop"))))
        << "a title behind a description is no label";
    EXPECT_FALSE(ZoomEngine::firstElement(root, 1, 5, labelIs(QStringLiteral("Tree"))))
        << "the start is never tested";
    // Limit N includes depth N and nothing deeper.
    EXPECT_FALSE(ZoomEngine::firstElement(root, 1, 3, labelIs(QStringLiteral("Deeper"))));
    // "Deeper" is reached through group 1, inner button 2 and text 3, so it needs a limit of 4; 3
    // stops at the text.
    EXPECT_EQ(ZoomEngine::firstElement(root, 1, 4, labelIs(QStringLiteral("Deeper"))),
        sim->tagged(QStringLiteral("deeper")));
    // A start without children gives nothing, whatever the limit.
    EXPECT_FALSE(ZoomEngine::firstElement(sim->tagged(QStringLiteral("deeper")), 1, 9, labelIs(QString())));

    // huntTitle reads the title only.
    EXPECT_EQ(ZoomEngine::huntTitle(root, 1, 5, QStringLiteral("AXButton"), QStringLiteral("St")),
        sim->tagged(QStringLiteral("inner")));
    // The inner button's "Go" is a description and its title is "Stop", so the outer button wins
    // here although it comes later.
    EXPECT_EQ(ZoomEngine::huntTitle(root, 1, 5, QStringLiteral("AXButton"), QStringLiteral("Go")),
        sim->tagged(QStringLiteral("outer")));
    // Part of a title is enough, as "St" found "Stop" above, but its case has to agree.
    EXPECT_FALSE(ZoomEngine::huntTitle(root, 1, 5, QStringLiteral("AXButton"), QStringLiteral("st")));
}

TEST_F(SearchTree, UnreadableElementsCountAsAbsent)
{
    // Timing out every read hides the label "Go" that would otherwise make this button the first
    // match.
    sim->setFaults(QStringLiteral("inner"), [](sim::Faults& f) { f.everyReadTimesOut = true; });
    auto labelIs = [](const QString& want) {
        return [want](const QString&, const QString& label) { return label == want; };
    };
    // The inner button and everything below it cannot be read; the search goes on past it.
    EXPECT_EQ(ZoomEngine::firstElement(root, 1, 5, labelIs(QStringLiteral("Go"))),
        sim->tagged(QStringLiteral("outer")));
    // The two readers report a failed read differently: titleOf gives an empty string, valueStr
    // gives no value at all.
    EXPECT_EQ(ZoomEngine::titleOf(sim->tagged(QStringLiteral("inner"))), QString());
    EXPECT_FALSE(ZoomEngine::valueStr(sim->tagged(QStringLiteral("inner"))));
}

TEST(ZoomEngineReaders, ValueStrKeepsTheEmptyStringAndArraysSkipNonElements)
{
    auto sim = ZoomSim::withoutZoom(selectors());
    auto& w = sim->world();
    const auto pid = w.addProcess(QStringLiteral("com.example.tree"));
    const auto window = w.addWindow(pid, sim::NodeSpec().withTitle(QStringLiteral("T")));
    const auto empty
        = w.add(window, sim::NodeSpec::of(QStringLiteral("AXTextArea")).withValue(ax::Value(QString())));
    const auto number
        = w.add(window, sim::NodeSpec::of(QStringLiteral("AXCheckBox")).withValue(ax::Value(1)));
    // An empty text is still a value and must stay distinct from none; the number on the next line
    // is not text and yields none.
    EXPECT_EQ(ZoomEngine::valueStr(sim->element(empty)), QString());
    EXPECT_FALSE(ZoomEngine::valueStr(sim->element(number)));
    // The string in the middle is dropped and the two elements keep their order.
    EXPECT_EQ(ZoomEngine::axArray(ax::Value(std::vector<ax::Value> { ax::Value(sim->element(empty)),
                  ax::Value(QStringLiteral("x")), ax::Value(sim->element(number)) })),
        (std::vector<ax::Element> { sim->element(empty), sim->element(number) }));
    EXPECT_TRUE(ZoomEngine::axArray(ax::Value(QStringLiteral("not a list"))).empty());
}

TEST(ZoomEngineReaders, NormalizedDropsTrailingBreaksSpacesAndTabsOnly)
{
    // Pairs of input and expected text. In "a\rb\r\nc\r" a lone \r and a \r\n each become one \n
    // and the last break is cut, leaving "a\nb\nc". Leading spaces and a trailing no-break space
    // stay.
    const std::vector<std::pair<QString, QString>> cases {
        { QStringLiteral("Hello"), QStringLiteral("Hello") },
        { QStringLiteral("Hello \t\r\n\n \r\n"), QStringLiteral("Hello") },
        { QStringLiteral("a\rb\r\nc\r"), QStringLiteral("a\nb\nc") },
        { QStringLiteral("  lead\t"), QStringLiteral("  lead") },
        { QStringLiteral(" \n\t"), QString() },
        { QStringLiteral("ends with nbsp\u00A0"), QStringLiteral("ends with nbsp\u00A0") },
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(ZoomEngine::normalized(in), out) << in.toStdString();
        EXPECT_EQ(ZoomEngine::normalize(in), out);
    }
}

TEST(ZoomEngineReaders, IsOnScreenWantsEveryDifferenceBelowThreePointsOnZoomsOwnWindow)
{
    ZoomSim sim(selectors());
    auto engine = sim.engine();
    ASSERT_FALSE(engine.connect());
    const auto windowId = *sim.world().byTag(QStringLiteral("zoom.meetingWindow"));
    const auto window = sim.element(windowId);
    const QRectF frame = *sim.world().frame(windowId);
    // Moves only the frame shown on screen; the frame read above stays as the one to compare with.
    auto serverShows
        = [&](QRectF shown) { sim.world().update(windowId, [&](sim::Node& n) { n.screenFrame = shown; }); };

    // adjusted() shifts left and top by 2.9 and right and bottom by 5.8, so x, y, width and height
    // each differ by 2.9.
    serverShows(frame.adjusted(2.9, 2.9, 5.8, 5.8));
    EXPECT_TRUE(engine.isOnScreen(window));
    // Moves x by exactly 3 with the size unchanged: the limit itself is already too far.
    serverShows(frame.adjusted(3, 0, 3, 0));
    EXPECT_FALSE(engine.isOnScreen(window));
    // Position and width agree; a height smaller by 3 is enough to refuse.
    serverShows(frame.adjusted(0, 0, 0, -3));
    EXPECT_FALSE(engine.isOnScreen(window));

    // Restores a matching frame and confirms it, so the refusals that follow have another cause.
    serverShows(frame);
    EXPECT_TRUE(engine.isOnScreen(window));
    sim.world().update(windowId, [](sim::Node& n) { n.onScreen = false; });
    EXPECT_FALSE(engine.isOnScreen(window));
    // Shown again before the window list is made unreadable, so that the list alone is to blame.
    sim.world().update(windowId, [](sim::Node& n) { n.onScreen = true; });
    sim.world().setWindowListReadable(false);
    EXPECT_FALSE(engine.isOnScreen(window));

    // Another application's window in exactly the same place does not count.
    sim.world().setWindowListReadable(true);
    // Hides Zoom's window so that the twin is left to match the frame.
    sim.world().update(windowId, [](sim::Node& n) { n.onScreen = false; });
    const auto other = sim.world().addProcess(QStringLiteral("com.example.other"));
    sim.world().addWindow(other, sim::NodeSpec().withTitle(QStringLiteral("Twin")).withFrame(frame));
    EXPECT_FALSE(engine.isOnScreen(window));
}

TEST(ZoomEngineReaders, ClickCenterClicksTheMiddleAndNothingWithoutASize)
{
    ZoomSim sim(selectors());
    auto engine = sim.engine();
    ASSERT_FALSE(engine.connect());
    const auto mute = ZoomEngine::firstElement(
        engine.meetingWindow(), 1, 9, [](const QString& role, const QString& label) {
            return role == QLatin1String("AXButton") && label == QLatin1String("Mute");
        });
    ASSERT_TRUE(mute);
    // The clock is simulated, so the difference is the time clickCenter itself spends: 0.12 for
    // one click.
    const double before = sim.clock().now();
    engine.clickCenter(mute);
    EXPECT_EQ(sim.world().clicks().size(), 1u);
    EXPECT_NEAR(sim.clock().now() - before, 0.12, 1e-9);

    // Without a size there is no middle to work out, so the count of clicks has to stay at 1.
    sim.setFaults(QStringLiteral("zoom.shareButton"), [](sim::Faults& f) { f.noSize = true; });
    engine.clickCenter(sim.tagged(QStringLiteral("zoom.shareButton")));
    EXPECT_EQ(sim.world().clicks().size(), 1u);
}

TEST(ZoomEngineReaders, WordListsMatchExactPrefixOrLowerCasedContains)
{
    const QStringList entries { QStringLiteral("chat"), QStringLiteral("Zoom Meeting") };
    // The text becomes "meeting chat", which contains the entry "chat".
    EXPECT_TRUE(wordMatch::contains(QStringLiteral("Meeting CHAT"), entries));
    EXPECT_FALSE(wordMatch::contains(QStringLiteral("Zoom Meeting"), entries))
        << "entries are not lower-cased";
    EXPECT_TRUE(wordMatch::prefix(QStringLiteral("Zoom Meeting 2"), entries));
    // Unlike contains, prefix leaves the case of the text alone, so small letters miss the entry
    // "Zoom Meeting".
    EXPECT_FALSE(wordMatch::prefix(QStringLiteral("zoom meeting"), entries));
    EXPECT_TRUE(wordMatch::exact(QStringLiteral("chat"), entries));
    EXPECT_FALSE(wordMatch::exact(QStringLiteral("chat "), entries));
}
