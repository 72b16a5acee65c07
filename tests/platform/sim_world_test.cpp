/*
 * Pins down how the simulated world answers accessibility reads, hit tests, clicks, keys, timed
 * changes, faults and requests to its processes. Tests build applications with makeApp, adjust
 * single nodes or processes through update and updateProcess, then act through the ax calls,
 * events, pasteboard, workspace and window list and compare the results with the world. Window
 * order, front process, focus and the clock are state these paths share, so the order of steps
 * within a test matters. Time is virtual: sleeps and timed-out reads advance it, and scheduled
 * changes run as it passes.
 */
#include "sim_fixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace larkspan;
using larkspan::sim::NodeId;
using larkspan::sim::NodeSpec;
using larkspan::testing::SimFixture;

namespace {

// Holds ids and not nodes, so it can be copied freely and outlives a removed node. An element made
// from such an id then reads as invalid.
struct SmallApp {
    sim::ProcessId pid = 0;
    NodeId window = 0;
    NodeId group = 0;
    NodeId button = 0;
    NodeId field = 0;
};

// One application with one window: a group holding a button and a text field.
SmallApp makeApp(sim::World& world, const QString& bundleId, QRectF frame)
{
    SmallApp app;
    app.pid = world.addProcess(bundleId);
    // The bundle id doubles as the window title, and the window is added to the front of the
    // application's list.
    app.window = world.addWindow(app.pid, NodeSpec().withTitle(bundleId).withFrame(frame));
    // Left without a frame, so its AXSize has no value and a click on bare background hits the
    // window, not the group. Its children can still be hit.
    app.group = world.add(app.window, NodeSpec::of(QStringLiteral("AXGroup")));
    // Placed relative to the window. For a window at (0, 0) the button covers x 10 to 90 and y 10
    // to 40, so its centre is (50, 25), a point the click tests use.
    app.button = world.add(app.group,
        NodeSpec::of(QStringLiteral("AXButton"))
            .withTitle(QStringLiteral("OK"))
            .withFrame(QRectF(frame.x() + 10, frame.y() + 10, 80, 30)));
    // Starts with an empty string and not with no value, which marks it as text for typing; the
    // button has no value and takes none. For a window at (0, 0) the field covers x 10 to 210 and
    // y 50 to 110.
    app.field = world.add(app.group,
        NodeSpec::of(QStringLiteral("AXTextArea"))
            .withValue(ax::Value(QString()))
            .withFrame(QRectF(frame.x() + 10, frame.y() + 50, 200, 60))
            .settable());
    return app;
}

TEST(SimWorld, AnswersReadsAsTheEnginesExpect)
{
    SimFixture sim;
    auto& world = sim.world();
    const auto app = makeApp(world, QStringLiteral("com.example.app"), QRectF(0, 0, 400, 300));
    // Carries both a title and a description, so label has to choose between them. The check below
    // expects the description to win.
    const NodeId titled = world.add(app.group,
        NodeSpec::of(QStringLiteral("AXButton"))
            .withTitle(QStringLiteral("Title"))
            .withDescription(QStringLiteral("Described")));

    const ax::Element appEl = ax::application(app.pid);
    const auto windows = SimFixture::elements(appEl, QStringLiteral("AXWindows"));
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0], sim.element(app.window));

    const auto children = SimFixture::elements(sim.element(app.group), QStringLiteral("AXChildren"));
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], sim.element(app.button));
    EXPECT_EQ(children[1], sim.element(app.field));
    EXPECT_EQ(SimFixture::label(children[0]), QStringLiteral("OK"));
    EXPECT_EQ(SimFixture::label(sim.element(titled)), QStringLiteral("Described"));

    EXPECT_EQ(ax::copyAttributeValue(sim.element(app.button), QStringLiteral("AXPosition")).value.point(),
        QPointF(10, 10));
    EXPECT_EQ(ax::copyAttributeValue(sim.element(app.button), QStringLiteral("AXSize")).value.size(),
        QSizeF(80, 30));
    // A group without a frame has neither position nor size; an unknown attribute is unsupported.
    EXPECT_EQ(
        ax::copyAttributeValue(sim.element(app.group), QStringLiteral("AXSize")).error, ax::Error::noValue);
    EXPECT_EQ(ax::copyAttributeValue(sim.element(app.group), QStringLiteral("AXBogus")).error,
        ax::Error::attributeUnsupported);
    // Two handles to one element are equal; a handle to a removed element reads as invalid.
    EXPECT_EQ(sim.element(app.button), sim.element(app.button));
    EXPECT_FALSE(sim.element(app.button) == sim.element(app.field));
    // The id can still be turned into a handle after this. The error comes only when the handle is
    // read, and the group drops from three children to two.
    world.remove(app.button);
    EXPECT_EQ(ax::copyAttributeValue(sim.element(app.button), QStringLiteral("AXRole")).error,
        ax::Error::invalidElement);
    EXPECT_EQ(SimFixture::elements(sim.element(app.group), QStringLiteral("AXChildren")).size(), 2u);
}

TEST(SimWorld, AClickHitsTheDeepestElementOfTheTopmostWindowAndAMisAimedOneMisses)
{
    SimFixture sim;
    auto& world = sim.world();
    const auto back = makeApp(world, QStringLiteral("com.example.back"), QRectF(0, 0, 400, 300));
    // Made second, so its window lies on top without being activated. The windows overlap from x
    // 200 to 400. The front button's centre (250, 25) is inside that overlap, and the back
    // button's centre (50, 25) is clear of it.
    const auto front = makeApp(world, QStringLiteral("com.example.front"), QRectF(200, 0, 400, 300));
    int backPresses = 0;
    int frontPresses = 0;
    world.update(back.button, [&](sim::Node& n) { n.action = [&] { ++backPresses; }; });
    world.update(front.button, [&](sim::Node& n) { n.action = [&] { ++frontPresses; }; });

    struct Case {
        QPointF point;
        std::optional<NodeId> hit;
    };
    const std::vector<Case> cases {
        { QPointF(50, 25), back.button }, // only the back window is there
        { QPointF(250, 25), front.button }, // the front window covers the back one
        { QPointF(150, 200), back.window }, // window background: the window itself, which does nothing
        { QPointF(250, 200), front.window }, // over the back window's field, but the front window is on top
        { QPointF(900, 900), std::nullopt }, // off every window
    };
    // Asks which element a point belongs to without sending a click, so window order and press
    // counts stay as they are.
    for (const auto& c : cases)
        EXPECT_EQ(world.hitTest(c.point), c.hit) << c.point.x() << "," << c.point.y();

    // The front button goes first, while its window is still on top. Clicking the back button then
    // raises the other window over it.
    EXPECT_TRUE(sim.clickCenter(sim.element(front.button)));
    EXPECT_TRUE(sim.clickCenter(sim.element(back.button)));
    EXPECT_EQ(backPresses, 1);
    EXPECT_EQ(frontPresses, 1);
    // The click brought the clicked application forward: its window now covers the other's
    // button, so aiming at that button lands on the back window's background instead.
    EXPECT_EQ(world.frontProcess(), back.pid);
    EXPECT_EQ(world.hitTest(QPointF(250, 25)), back.window);
    // clickCenter returns true although the button is covered: it reports that a click was sent to
    // that point, not that the button received it. The press count therefore stays at 1.
    EXPECT_TRUE(sim.clickCenter(sim.element(front.button)));
    EXPECT_EQ(frontPresses, 1);
    // Raises the front application's window again, so that (250, 25) is back on its button before
    // the next press is posted.
    world.activate(front.pid);

    // Down on one element and up on another is no click.
    world.postMouse(platform::MouseEvent::leftDown, QPointF(50, 25));
    world.postMouse(platform::MouseEvent::leftUp, QPointF(250, 25));
    EXPECT_EQ(backPresses, 1);
    EXPECT_EQ(frontPresses, 1);

    // An element whose window is off screen cannot be clicked.
    world.update(front.window, [](sim::Node& n) { n.onScreen = false; });
    EXPECT_EQ(world.hitTest(QPointF(250, 25)), back.window);
}

TEST(SimWorld, KeysReachOnlyTheFocusedElementOfTheFrontProcess)
{
    SimFixture sim;
    auto& world = sim.world();
    auto& events = sim.desktop().events();
    const auto a = makeApp(world, QStringLiteral("com.example.a"), QRectF(0, 0, 400, 300));
    const auto b = makeApp(world, QStringLiteral("com.example.b"), QRectF(500, 0, 400, 300));
    // Each process keeps its own focused element, so setting b's does not clear a's. Which of the
    // two gets the keys depends on the front process alone.
    world.setFocus(a.field);
    world.setFocus(b.field);
    world.activate(a.pid);
    QStringList returned;
    world.update(a.field, [&](sim::Node& n) { n.onReturn = [&] { returned << QStringLiteral("a"); }; });

    // Sends press and release with the same text. If the release typed as well, "Hi" would come
    // out as "HHii".
    auto key = [&](quint16 code, platform::KeyFlags flags = {}, const QString& text = {}) {
        events.postKey(code, true, flags, text);
        events.postKey(code, false, flags, text);
    };
    auto value
        = [&](NodeId id) { return world.node(id)->spec.value.string().value_or(QStringLiteral("<none>")); };

    key(platform::keys::a, {}, QStringLiteral("H"));
    key(platform::keys::a, {}, QStringLiteral("i"));
    // Shift-Return adds a line break to the text and does not run onReturn. The list checked
    // further down holds a single "a", from the plain Return.
    key(platform::keys::returnKey, { .command = false, .shift = true });
    key(platform::keys::a, {}, QStringLiteral("!"));
    EXPECT_EQ(value(a.field), QStringLiteral("Hi\n!"));
    EXPECT_EQ(value(b.field), QString());

    // Without a selection, delete takes one character off the end. After Command-A it clears the
    // whole text.
    key(platform::keys::deleteKey);
    EXPECT_EQ(value(a.field), QStringLiteral("Hi\n"));
    key(platform::keys::a, { .command = true });
    key(platform::keys::deleteKey);
    EXPECT_EQ(value(a.field), QString());

    sim.desktop().pasteboard().setString(QStringLiteral("pasted"));
    key(platform::keys::v, { .command = true });
    EXPECT_EQ(value(a.field), QStringLiteral("pasted"));
    // The same text is pasted a second time over the selection, so a lost selection would show up
    // as doubled text.
    key(platform::keys::a, { .command = true });
    key(platform::keys::v, { .command = true });
    EXPECT_EQ(value(a.field), QStringLiteral("pasted")) << "select-all then paste replaces";

    key(platform::keys::returnKey);
    EXPECT_EQ(returned, QStringList { QStringLiteral("a") });

    // After activating b, keys go to b's focused field and a's stays as it was.
    world.activate(b.pid);
    key(platform::keys::a, {}, QStringLiteral("x"));
    EXPECT_EQ(value(a.field), QStringLiteral("pasted"));
    EXPECT_EQ(value(b.field), QStringLiteral("x"));

    // A focused element that is not text takes no typing.
    world.setFocus(b.button);
    key(platform::keys::a, {}, QStringLiteral("y"));
    EXPECT_EQ(value(b.field), QStringLiteral("x"));
    EXPECT_TRUE(world.node(b.button)->spec.value.isNone());
}

TEST(SimWorld, EscapeDismissesTheFrontProcessesMenuWindow)
{
    SimFixture sim;
    auto& world = sim.world();
    const auto app = makeApp(world, QStringLiteral("com.example.app"), QRectF(0, 0, 400, 300));
    const NodeId menu = world.addWindow(
        app.pid, NodeSpec().withTitle(QStringLiteral("menu")).withFrame(QRectF(10, 10, 100, 100)));
    // The flag is what lets Escape close a window. The application's main window does not have it
    // and must survive. Only the key press is posted, so closing does not wait for a release.
    world.update(menu, [](sim::Node& n) { n.dismissOnEscape = true; });
    sim.desktop().events().postKey(platform::keys::escape, true, {}, {});
    EXPECT_FALSE(world.isAlive(menu));
    EXPECT_TRUE(world.isAlive(app.window));
}

TEST(SimWorld, ScheduledChangesFireAsVirtualTimePasses)
{
    SimFixture sim;
    auto& world = sim.world();
    const auto app = makeApp(world, QStringLiteral("com.example.app"), QRectF(0, 0, 400, 300));
    NodeId late = 0;
    // The chat window appears 400 ms after the menu press.
    world.update(app.button, [&](sim::Node& n) {
        n.action = [&] {
            // This callback runs later, from the clock, and captures by reference. The variables
            // it uses, late among them, must therefore outlive the wait below.
            world.after(
                0.4, [&] { late = world.addWindow(app.pid, NodeSpec().withTitle(QStringLiteral("Chat"))); });
        };
    });
    bool never = false;
    // A negative delay means never. The long sleep at the end of the test confirms that it does
    // not run late either.
    world.after(-1, [&] { never = true; });

    const double start = sim.clock().now();
    EXPECT_EQ(ax::performAction(sim.element(app.button), QStringLiteral("AXPress")), ax::Error::success);
    // The press returns before the window exists, because it has only scheduled the change. An id
    // of 0 stands for not yet created.
    EXPECT_EQ(late, 0u);
    // 0.36 s is still short of the 0.4 s delay. One more poll of 0.12 s brings the clock to 0.48
    // s, past the due time, and that is the elapsed time checked below.
    sim.clock().sleepFor(0.36);
    EXPECT_EQ(late, 0u);
    const bool appeared = waitUntil(sim.clock(), 5.0, 0.12, [&] { return late != 0; });
    EXPECT_TRUE(appeared);
    EXPECT_NEAR(sim.clock().now() - start, 0.48, 1e-9); // seen on the first poll after 400 ms
    // The newest window comes first in AXWindows, ahead of the one makeApp created.
    EXPECT_EQ(SimFixture::elements(ax::application(app.pid), QStringLiteral("AXWindows")).front(),
        sim.element(late));
    sim.clock().sleepFor(100);
    EXPECT_FALSE(never);
}

TEST(SimWorld, EveryFaultCanBeInjected)
{
    SimFixture sim;
    auto& world = sim.world();
    const auto app = makeApp(world, QStringLiteral("com.example.app"), QRectF(0, 0, 400, 300));
    const ax::Element button = sim.element(app.button);
    const ax::Element field = sim.element(app.field);
    int presses = 0;
    world.update(app.button, [&](sim::Node& n) { n.action = [&] { ++presses; }; });

    // A read that does not answer reports cannot-complete once the messaging time-out passes.
    ax::setMessagingTimeout(ax::systemWide(), 5.0);
    world.update(
        app.group, [](sim::Node& n) { n.faults.timeoutAttributes = { QStringLiteral("AXChildren") }; });
    double before = sim.clock().now();
    EXPECT_EQ(ax::copyAttributeValue(sim.element(app.group), QStringLiteral("AXChildren")).error,
        ax::Error::cannotComplete);
    EXPECT_DOUBLE_EQ(sim.clock().now() - before, 5.0);
    // Only the listed attribute times out. The role of the same group still answers.
    EXPECT_EQ(SimFixture::text(sim.element(app.group), QStringLiteral("AXRole")), QStringLiteral("AXGroup"));
    world.update(app.button, [](sim::Node& n) { n.faults.everyReadTimesOut = true; });
    // A time-out set on one element takes precedence over the system-wide one, so this failed read
    // costs 1.0 s and not 5.0 s.
    ax::setMessagingTimeout(button, 1.0);
    before = sim.clock().now();
    EXPECT_EQ(ax::copyAttributeValue(button, QStringLiteral("AXTitle")).error, ax::Error::cannotComplete);
    EXPECT_DOUBLE_EQ(sim.clock().now() - before, 1.0);
    // Cleared so that the press checks below depend on the press faults alone.
    world.update(app.button, [](sim::Node& n) { n.faults.everyReadTimesOut = false; });

    // A press that reports an error does nothing; an ignored press reports success and does nothing.
    world.update(app.button, [](sim::Node& n) { n.faults.pressError = ax::Error::cannotComplete; });
    EXPECT_EQ(ax::performAction(button, QStringLiteral("AXPress")), ax::Error::cannotComplete);
    world.update(app.button, [](sim::Node& n) {
        // The earlier error is removed first, so that the success reported below comes from
        // pressIgnored and nothing else.
        n.faults.pressError.reset();
        n.faults.pressIgnored = true;
    });
    EXPECT_EQ(ax::performAction(button, QStringLiteral("AXPress")), ax::Error::success);
    EXPECT_EQ(presses, 0);
    // A click still reaches the element when only its press misbehaves.
    sim.clickCenter(button);
    EXPECT_EQ(presses, 1);

    // Value sets: taken, ignored, altered, refused.
    struct Case {
        sim::Faults::ValueSet fault;
        ax::Error error;
        // The text found when the field is read back. Ignored and altered both report success, so
        // only reading back tells them from a normal set.
        QString lands;
    };
    const std::vector<Case> cases {
        { sim::Faults::ValueSet::normal, ax::Error::success, QStringLiteral("hello") },
        { sim::Faults::ValueSet::ignored, ax::Error::success, QString() },
        { sim::Faults::ValueSet::altered, ax::Error::success, QStringLiteral("hell") },
        { sim::Faults::ValueSet::refused, ax::Error::cannotComplete, QString() },
    };
    for (const auto& c : cases) {
        // Writes to the node directly, so it empties the field even though the previous case's
        // fault is still in place. Without it the "hell" left by altered would still be there when
        // refused is tested.
        world.setValue(app.field, ax::Value(QString()));
        world.update(app.field, [&](sim::Node& n) { n.faults.valueSet = c.fault; });
        EXPECT_EQ(ax::setAttributeValue(field, QStringLiteral("AXValue"), ax::Value(QStringLiteral("hello"))),
            c.error);
        EXPECT_EQ(SimFixture::text(field, QStringLiteral("AXValue")), c.lands);
    }

    // Paste that is ignored.
    world.update(app.field, [](sim::Node& n) { n.faults.pasteIgnored = true; });
    // The field must be focused in the front process, or the paste would not reach it and an empty
    // field would prove nothing.
    world.setFocus(app.field);
    world.activate(app.pid);
    sim.desktop().pasteboard().setString(QStringLiteral("x"));
    sim.desktop().events().postKey(platform::keys::v, true, { .command = true }, {});
    EXPECT_EQ(SimFixture::text(field, QStringLiteral("AXValue")), QString());

    // An element without a size cannot be clicked by its centre.
    world.update(app.button, [](sim::Node& n) { n.faults.noSize = true; });
    EXPECT_FALSE(ax::copyAttributeValue(button, QStringLiteral("AXSize")).value.size());
    EXPECT_FALSE(sim.clickCenter(button));

    // A hung application answers nothing.
    world.updateProcess(app.pid, [](sim::Process& p) { p.hung = true; });
    EXPECT_EQ(ax::copyAttributeValue(field, QStringLiteral("AXValue")).error, ax::Error::cannotComplete);
    // Cleared again so that the next errors come from the missing trust and not from a process
    // that does not answer.
    world.updateProcess(app.pid, [](sim::Process& p) { p.hung = false; });

    // An untrusted process is told so on every call.
    world.setTrusted(false);
    EXPECT_FALSE(ax::isProcessTrusted());
    EXPECT_EQ(ax::copyAttributeValue(field, QStringLiteral("AXValue")).error, ax::Error::apiDisabled);
    EXPECT_EQ(ax::performAction(button, QStringLiteral("AXPress")), ax::Error::apiDisabled);

    // The window server's list can be unreadable.
    world.setWindowListReadable(false);
    EXPECT_FALSE(sim.desktop().windowList().onScreenWindows().has_value());
}

TEST(SimWorld, WorkspaceListsProcessesInOrderAndQuitsOnRequest)
{
    SimFixture sim;
    auto& world = sim.world();
    auto& workspace = sim.desktop().workspace();
    // Two processes share one bundle id, so only the pid tells them apart. Activating or
    // terminating one must leave the other alone.
    const auto first = world.addProcess(QStringLiteral("com.example.same"));
    const auto second = world.addProcess(QStringLiteral("com.example.same"));
    const auto slow = world.addProcess(QStringLiteral("com.example.slow"));
    const auto stubborn = world.addProcess(QStringLiteral("com.example.stubborn"));
    // quitDelay is the time in seconds between the request and the exit. Without a value, as for
    // stubborn, the process never quits. The first two keep the default, with which second leaves
    // at once.
    world.updateProcess(slow, [](sim::Process& p) { p.quitDelay = 2.0; });
    world.updateProcess(stubborn, [](sim::Process& p) { p.quitDelay.reset(); });

    auto pids = [&] {
        QList<ax::ProcessId> list;
        for (const auto& app : workspace.runningApplications())
            list << app.pid;
        return list;
    };
    EXPECT_EQ(pids(), (QList<ax::ProcessId> { first, second, slow, stubborn }));
    // The first process added is in front until another one is activated.
    EXPECT_EQ(workspace.frontmostApplication()->pid, first);
    EXPECT_TRUE(workspace.activate(second));
    EXPECT_EQ(workspace.frontmostApplication()->pid, second);

    EXPECT_TRUE(workspace.terminate(second));
    EXPECT_TRUE(workspace.terminate(slow));
    // Even the process that never quits answers true, because terminate reports that the request
    // was made and not its result.
    EXPECT_TRUE(workspace.terminate(stubborn));
    EXPECT_EQ(pids(), (QList<ax::ProcessId> { first, slow, stubborn }));
    // The process that just quit was the front one, and no other takes its place until it is
    // activated.
    EXPECT_FALSE(workspace.frontmostApplication().has_value());
    // Sleeping exactly the delay is enough, since a change due at the current time has already run
    // when the sleep returns.
    sim.clock().sleepFor(2.0);
    EXPECT_EQ(pids(), (QList<ax::ProcessId> { first, stubborn }));
    EXPECT_FALSE(workspace.activate(slow));

    // Installing ties a bundle id to a path without starting anything. Opening that path starts a
    // process with this id, which joins the end of the list.
    world.install(QStringLiteral("com.example.tool"), QStringLiteral("/Applications/Tool.app"));
    EXPECT_EQ(workspace.urlForApplication(QStringLiteral("com.example.tool")),
        QStringLiteral("/Applications/Tool.app"));
    EXPECT_FALSE(workspace.urlForApplication(QStringLiteral("com.example.missing")).has_value());
    EXPECT_TRUE(workspace.openApplication(QStringLiteral("/Applications/Tool.app")));
    EXPECT_EQ(workspace.runningApplications().last().bundleId, QStringLiteral("com.example.tool"));
    EXPECT_TRUE(workspace.openUrl(QUrl(QStringLiteral("https://example.com/"))));
    EXPECT_EQ(world.openedUrls(), QStringList { QStringLiteral("https://example.com/") });
}

TEST(SimWorld, WindowListReportsOnScreenWindowsWithOwnersAndBounds)
{
    SimFixture sim;
    auto& world = sim.world();
    const auto app = makeApp(world, QStringLiteral("com.example.app"), QRectF(10, 20, 300, 200));
    const NodeId hidden = world.addWindow(
        app.pid, NodeSpec().withTitle(QStringLiteral("hidden")).withFrame(QRectF(0, 0, 5, 5)));
    // An off-screen window is left out of the list altogether, which is why two entries are
    // expected from three windows.
    world.update(hidden, [](sim::Node& n) { n.onScreen = false; });
    const NodeId moved = world.addWindow(
        app.pid, NodeSpec().withTitle(QStringLiteral("moved")).withFrame(QRectF(0, 0, 50, 50)));
    // The window list reports screenFrame in place of the node's own frame, so X comes back as 3
    // although the window was created at 0.
    world.update(moved, [](sim::Node& n) { n.screenFrame = QRectF(3, 0, 50, 50); });

    const auto list = sim.desktop().windowList().onScreenWindows();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2);
    // Entries run from front to back, so the window added last is at index 0 and the one from
    // makeApp at index 1.
    EXPECT_EQ(list->at(0).ownerPid, app.pid);
    EXPECT_EQ(list->at(0).bounds.value(QStringLiteral("X")), 3.0);
    EXPECT_EQ(list->at(1).bounds.value(QStringLiteral("Y")), 20.0);
    EXPECT_EQ(list->at(1).bounds.value(QStringLiteral("Width")), 300.0);
    EXPECT_EQ(list->at(1).bounds.value(QStringLiteral("Height")), 200.0);
}

TEST(SimWorld, ReadersAndTimeOnOtherThreadsDoNotDeadlock)
{
    // The radar reads the chat on its own queue while an engine sleeps (and so runs scheduled
    // changes) on another.
    SimFixture sim;
    auto& world = sim.world();
    const auto app = makeApp(world, QStringLiteral("com.example.app"), QRectF(0, 0, 400, 300));
    // Shared by both threads, so it is atomic: the reader polls it between passes over the
    // children.
    std::atomic<bool> done = false;
    std::thread reader([&] {
        while (!done) {
            for (const auto& child :
                SimFixture::elements(sim.element(app.group), QStringLiteral("AXChildren")))
                SimFixture::text(child, QStringLiteral("AXRole"));
        }
    });
    for (int i = 0; i < 300; ++i) {
        // Due after 0.01 s, so the 0.02 s sleep that follows always runs it. Each turn adds one
        // child while the reader may be walking the same group.
        world.after(0.01, [&] { world.add(app.group, NodeSpec::of(QStringLiteral("AXStaticText"))); });
        sim.clock().sleepFor(0.02);
    }
    // Must come before join, or the reader would never leave its loop. A deadlock would show as a
    // test that hangs, not as a failed check.
    done = true;
    reader.join();
    // The button and the field from makeApp plus 300 added texts make 302, so no scheduled change
    // was lost or run twice.
    EXPECT_EQ(world.children(app.group).size(), 302u);
}

} // namespace
