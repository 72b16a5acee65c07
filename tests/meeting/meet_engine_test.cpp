/*
 * Runs the Meet engine against a simulated desktop and checks what it reports, how long it waits
 * and what it leaves untouched. Nearly every test builds its own MeetFixture, adjusts the
 * simulated call through options(), and reads elapsed time from the fixture's manual clock. Each
 * f.engine() call makes a new engine, so what carries over between calls is the simulated world
 * and the static set of warmed browsers. The last test loads a scenario file instead, so it
 * installs and removes the desktop itself.
 */
#include "meet_fixture.h"

#include "platform/sim/scenario.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

using namespace larkspan;
using larkspan::testing::MeetFixture;

namespace {

sim::MeetCallOptions options(const std::function<void(sim::MeetCallOptions&)>& change = {})
{
    sim::MeetCallOptions o;
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (change)
        change(o);
    return o;
}

// Both in-call markers (the leave button and the chat button) renamed, or given their names back.
void hideMarkers(MeetFixture& f, bool hidden)
{
    const QString leave = hidden ? QStringLiteral("Mute") : QStringLiteral("Leave call");
    const QString chat = hidden ? QStringLiteral("Raise hand") : QStringLiteral("Chat with everyone");
    // The buttons are looked up by tag, not by description, so a second call still finds them
    // after the first has renamed them.
    f.world().update(
        f.tagged(QStringLiteral("meet.leave")), [&](sim::Node& n) { n.spec.description = leave; });
    f.world().update(
        f.tagged(QStringLiteral("meet.chatToggle")), [&](sim::Node& n) { n.spec.description = chat; });
}

} // namespace

TEST(MeetEngine, ProtocolAnswersAndNoHostControls)
{
    MeetFixture f;
    auto engine = f.engine();
    EXPECT_EQ(engine.id(), QStringLiteral("meet"));
    EXPECT_EQ(engine.displayName(), QStringLiteral("Google Meet"));
    EXPECT_TRUE(engine.supportedActions().isEmpty());
    EXPECT_TRUE(engine.stealsFocusOnSend());
    EXPECT_EQ(engine.perform(HostAction::polls),
        EngineResult::failure(
            ResultCode::notFound, QStringLiteral("Open polls/quizzes works in Zoom only, for now")));
    // The expected code is the bare number 4, so renumbering the result codes fails here even if
    // the enumerators still agree.
    for (HostAction action : hostAction::allCases())
        EXPECT_EQ(engine.perform(action).code, 4);
    // Refusing an action must not have clicked anything in the page on the way.
    EXPECT_TRUE(f.world().clicks().empty());
}

// The first check has to wait out the 1.0 s delay before the markers show, and that success
// records the browser as warmed. Later checks trust that record and answer quickly, while a send
// still waits.
TEST(MeetEngine, AvailabilityWaitsForTheMarkerOnlyUntilTheBrowserHasShownItOnce)
{
    MeetFixture f(options([](auto& o) { o.inCallDelay = 1.0; }));
    const ax::ProcessId browser = f.call().pid();

    double start = f.clock().now();
    EXPECT_TRUE(f.engine().isAvailable());
    EXPECT_GE(f.clock().now() - start, 1.0);
    // The upper bound leaves room for the step between two looks, yet stays below the full wait
    // that a browser without markers costs.
    EXPECT_LT(f.clock().now() - start, 1.5);
    EXPECT_TRUE(MeetEngine::warmedBrowsers().contains(browser));

    hideMarkers(f, true);
    start = f.clock().now();
    // This is a new engine object, so the quick answer can only come from the static set, which
    // outlives the engine that filled it.
    EXPECT_FALSE(f.engine().isAvailable());
    EXPECT_DOUBLE_EQ(f.clock().now() - start, 0.25) << "only the pause after asking for the page's tree";

    // A send gives even a warmed browser the full wait: the markers come back within it.
    f.world().after(1.0, [&] { hideMarkers(f, false); });
    // The markers return only as the send's own waits move the simulated clock on. A send that
    // gave up after 0.25 s, as the check above did, would find none and fail.
    EXPECT_EQ(
        f.engine().send(QStringLiteral("Hi"), {}, false).message, QStringLiteral("Sent to Google Meet chat"));
}

TEST(MeetEngine, ABrowserThatNeverShowsTheMarkerCostsTheWaitEveryTime)
{
    // A delay of -1 means the markers never appear.
    MeetFixture f(options([](auto& o) { o.inCallDelay = -1; }));
    // The second round shows that a failed wait is not remembered: it costs as much as the first.
    for (int i = 0; i < 2; ++i) {
        const double start = f.clock().now();
        EXPECT_FALSE(f.engine().isAvailable());
        // The pause of 0.25 s after asking for the page's tree comes on top of the 1.5 s wait for
        // a marker, so each check takes at least 1.75 s.
        EXPECT_GE(f.clock().now() - start, 0.25 + 1.5);
    }
    EXPECT_TRUE(MeetEngine::warmedBrowsers().isEmpty());
}

TEST(MeetEngine, SearchesReachExactlyTheDataDepth)
{
    // The call's controls and its chat box sit four levels below the window.
    struct Case {
        qint64 maxDepth;
        int code;
    };
    // A depth of 3 stops one level short of the controls and the send fails with code 3; a depth
    // of 4 just reaches them and the send returns 0.
    for (const Case& c : { Case { 3, 3 }, Case { 4, 0 } }) {
        SCOPED_TRACE(c.maxDepth);
        MeetFixture f(options([](auto& o) { o.chatOpen = true; }));
        SelectorPack pack = f.pack();
        pack.meet.maxDepth = c.maxDepth;
        // The engine is built by hand because f.engine() would use the fixture's unchanged pack.
        // It still needs the fixture's clock, or its waits would not run on simulated time.
        MeetEngine engine(pack, {}, &f.clock());
        EXPECT_EQ(engine.send(QStringLiteral("Hi"), {}, false).code, c.code);
    }
}

TEST(MeetEngine, DiagnoseWithNoSupportedBrowser)
{
    // The call is there, but in a browser the compatibility data does not list, so the engine
    // never attaches. The whole report is compared, so it must also end at the meetWindow() line.
    MeetFixture f(options([](auto& o) { o.browser = QStringLiteral("org.mozilla.firefox"); }));
    EXPECT_EQ(f.engine().diagnose(),
        QStringLiteral("AX trusted: true\n"
                       "browsers running: none\n"
                       "connect(): false (attached: -)\n"
                       "windows seen: 0\n"
                       "title needles: Meet -  | meet.google.com\n"
                       "meetWindow(): none matched"));
}

TEST(MeetEngine, DiagnoseWalksToTheBrowserThatShowsTheCall)
{
    MeetFixture f(options([](auto& o) {
        o.browser = QStringLiteral("com.microsoft.edgemac");
        o.otherWindow = true;
        o.windowTitle = QStringLiteral(
            "Meet - Spring workshop: facilitation skills for remote teams (session 3 of 4) – Microsoft Edge");
    }));
    // Chrome comes first in the data but shows no call.
    const auto chrome = f.world().addProcess(QStringLiteral("com.google.Chrome"));
    // Chrome gets a window of its own, so the engine has to pass it over for its title and not for
    // having no windows.
    f.world().addWindow(
        chrome, sim::NodeSpec().withTitle(QStringLiteral("New Tab")).withFrame(QRectF(0, 0, 800, 600)));
    SelectorPack pack = f.pack();
    // The second marker matches "Chat with everyone" only if case is ignored and part of the
    // description is enough.
    pack.meet.inCallMarkers = { QStringLiteral("Leave call"), QStringLiteral("chat WITH") };
    MeetEngine engine(pack, {}, &f.clock());

    // Only the attached browser's windows are listed, so Chrome's "New Tab" is absent. The list
    // cuts titles to 70 characters, here just after the space following "(session", while the
    // meetWindow() line cuts the same title to 60, ending at "teams".
    EXPECT_EQ(engine.diagnose(),
        QStringLiteral("AX trusted: true\n"
                       "browsers running: com.google.Chrome, com.microsoft.edgemac\n"
                       "connect(): true (attached: com.microsoft.edgemac)\n"
                       "windows seen: 2\n"
                       "   [Inbox – Mail]\n"
                       "   [Meet - Spring workshop: facilitation skills for remote teams (session ]\n"
                       "title needles: Meet -  | meet.google.com\n"
                       "meetWindow(): [Meet - Spring workshop: facilitation skills for remote teams]\n"
                       "inCall markers: Leave call | chat WITH\n"
                       "in-call buttons found: Leave call, Chat with everyone\n"
                       "callIsLive(): true\n"
                       "composer: not found (chat panel closed?)\n"
                       "chat toggle: found\n"
                       "isAvailable(): true"));
    EXPECT_EQ(engine.browser()->pid, f.call().pid());
}

TEST(MeetEngine, DiagnoseOfACallWithoutItsMarker)
{
    MeetFixture f(options([](auto& o) { o.inCallDelay = -1; }));
    const QString report = f.engine().diagnose();
    // Only the end of the report is compared. The window is still matched by its title, but
    // without a marker the call does not count as live.
    EXPECT_TRUE(report.endsWith(QStringLiteral("in-call buttons found: NONE\n"
                                               "callIsLive(): false\n"
                                               "composer: not found (chat panel closed?)\n"
                                               "chat toggle: not found\n"
                                               "isAvailable(): false")))
        << report.toStdString();
}

// A dialog over the page, or the call's tab behind another: the send, the reason given when no
// meeting is seen, and the report all say what is in the way, and nothing is typed.
TEST(MeetEngine, WhatStandsInTheWayOfTheCallIsNamed)
{
    struct Case {
        const char* name;
        sim::MeetCallOptions options;
        QString sentence;
        QString reportLine;
    };
    const QString dialog = QStringLiteral("A dialog is open on the Meet page — close it, then try again");
    const QString tab = QStringLiteral("The Meet tab is not the front tab of its window — bring it forward");
    // A dialog leaves the meeting window matched, whereas a tab in front changes the window's
    // title, so the two reports differ in where the obstacle shows. The last case guards against
    // naming an obstacle when there is none.
    const Case cases[] = {
        { "a dialog of the page", options([](auto& o) { o.pageDialog = true; }), dialog,
            QStringLiteral("meetWindow(): [Meet - abc-defg-hij]") },
        { "the call's tab behind another", options([](auto& o) { o.behindAnotherTab = true; }), tab,
            QStringLiteral("windows seen: 1\n   [Inbox – Mail]") },
        { "nothing in the way", options(), QString(), QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeetFixture f(c.options);
        EXPECT_EQ(f.engine().inTheWaySentence(), c.sentence);
        const QString report = f.engine().diagnose();
        if (c.sentence.isEmpty()) {
            EXPECT_FALSE(report.contains(QStringLiteral("in the way"))) << report.toStdString();
            continue;
        }
        EXPECT_TRUE(report.contains(QStringLiteral("in the way: ") + c.sentence)) << report.toStdString();
        EXPECT_TRUE(report.contains(c.reportLine)) << report.toStdString();
        EXPECT_EQ(f.engine().send(QStringLiteral("Hello"), {}, false),
            EngineResult::failure(ResultCode::noMeeting, c.sentence));
        // The send has to give up before it takes the keyboard: no key is posted and the notes
        // stay in front.
        EXPECT_TRUE(f.world().postedKeys().empty());
        EXPECT_EQ(f.front(), f.notes());
    }
}

// The demo scenario the README points at: a live call in Chrome behind the host's notes.
TEST(MeetEngine, TheDemoScenarioPosts)
{
    const QString previous = QDir::currentPath();
    // The transcript is read back from this temporary folder further down, so the scenario is
    // loaded with it as the working directory.
    QDir::setCurrent(larkspan::testing::currentHome().path());
    const auto loaded
        = sim::loadScenario(QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/scenarios/demo-meet.json"));
    // Restored before the first ASSERT, which returns from the test on failure and would leave
    // later tests in the temporary folder.
    QDir::setCurrent(previous);
    ASSERT_TRUE(loaded.desktop) << loaded.error.toStdString();
    platform::installDesktop(loaded.desktop);
    // The set is static and keyed by process id, so an entry from another desktop could pass for
    // this one's browser.
    MeetEngine::resetWarmedBrowsersForTests();

    QFile shipped(QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/selectors.json"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const auto pack = selectorPack::decode(shipped.readAll());
    ASSERT_TRUE(pack);
    MeetEngine engine(*pack);
    EXPECT_TRUE(engine.isAvailable());
    EXPECT_EQ(engine.send(QStringLiteral("Welcome to the workshop!"), {}, false),
        EngineResult::success(QStringLiteral("Sent to Google Meet chat")));
    // A send brings the browser to the front, so finding the notes there shows that the focus was
    // handed back.
    EXPECT_EQ(
        loaded.desktop->workspace().frontmostApplication()->bundleId, QStringLiteral("com.apple.Notes"));

    QFile transcript(larkspan::testing::currentHome().path() + QStringLiteral("/sim-transcript.txt"));
    ASSERT_TRUE(transcript.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(transcript.readAll()).trimmed(), QStringLiteral("Welcome to the workshop!"));
    // The installed desktop is shared by the whole process and has to be gone before another test
    // runs.
    platform::installDesktop(nullptr);
}
