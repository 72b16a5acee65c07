/*
 * Drives a simulated Meet call through accessibility reads, clicks and key events, then compares
 * what landed with the simulator's own records. MeetSim builds the call beside a Notes process,
 * and its finders search the call's window afresh on each use, matching labels against the
 * selector words. The page's elements can be found only after enableWebContent, so tests that
 * reach into the page call it first. Time is virtual, so waits and sleeps move the simulated
 * clock. The last test leaves the call aside and checks how a simulated Stream Deck host quits and
 * is opened again.
 */
#include "platform/sim/meet_call.h"
#include "platform/sim/scenario.h"
#include "platform/stream_deck_host.h"
#include "sim_fixture.h"

#include <gtest/gtest.h>

using namespace larkspan;
using larkspan::testing::SimFixture;

namespace {

struct MeetSim : SimFixture {
    explicit MeetSim(sim::MeetCallOptions options = {})
    {
        // Gives tests another application to put in front of the call.
        // APasteAndReturnPostTheMessage activates it, so that openChatAndFocus has to bring the
        // call forward itself.
        notes = world().addProcess(QStringLiteral("com.apple.Notes"));
        call = sim::MeetCall::build(world(), words(), options);
        // The application element is made from the call's pid, so this has to follow build.
        app = ax::application(call->pid());
    }
    QStringList list(const char* key)
    {
        return words().list(QStringLiteral("meet"), QString::fromLatin1(key));
    }
    // Ignores case and accepts an entry anywhere in the label: an entry "chat" matches "Open Chat
    // with everyone". With an empty list nothing matches.
    bool labelContains(const QString& label, const char* key)
    {
        const QStringList entries = list(key);
        return std::any_of(entries.begin(), entries.end(),
            [&](const QString& e) { return label.toLower().contains(e.toLower()); });
    }
    // Picks the window by its title and not by its position, because another window of the same
    // application may come first in AXWindows.
    ax::Element meetWindow()
    {
        return window(
            call->pid(), [&](const QString& title) { return labelContains(title, "windowTitleContains"); });
    }
    ax::Element search(const std::function<bool(const QString& role, const QString& label)>& match)
    {
        return find(
            meetWindow(), words().integer(QStringLiteral("meet"), QStringLiteral("maxDepth"), 26), match);
    }
    // Role and label must both match, so static text that merely contains the same words is not
    // taken for the marker.
    ax::Element marker()
    {
        return search([&](const QString& r, const QString& l) {
            return r == QLatin1String("AXButton") && labelContains(l, "inCallMarkers");
        });
    }
    ax::Element toggle()
    {
        return search([&](const QString& r, const QString& l) {
            return r == QLatin1String("AXButton") && labelContains(l, "chatToggleLabels");
        });
    }
    // Accepts either text role. The result tests false while the chat panel is closed, and
    // openChatAndFocus uses that to tell whether it still has to open the panel.
    ax::Element composer()
    {
        return search([&](const QString& r, const QString& l) {
            return (r == QLatin1String("AXTextArea") || r == QLatin1String("AXTextField"))
                && labelContains(l, "composerLabels");
        });
    }
    bool transcriptShows(const QString& text) { return staticTextContains(meetWindow(), text, 1); }
    // Searches depth first, counting the window's children as level 1 and going no deeper than
    // level 26. Only AXStaticText values count, so text still sitting in the composer is not
    // mistaken for a posted message.
    bool staticTextContains(const ax::Element& e, const QString& text, int depth)
    {
        for (const auto& child : elements(e, QStringLiteral("AXChildren"))) {
            if (SimFixture::text(child, QStringLiteral("AXRole")) == QLatin1String("AXStaticText")
                && SimFixture::text(child, QStringLiteral("AXValue")).contains(text))
                return true;
            if (depth < 26 && staticTextContains(child, text, depth + 1))
                return true;
        }
        return false;
    }
    void enableWebContent()
    {
        ax::setAttributeValue(app, QStringLiteral("AXManualAccessibility"), ax::Value(true));
    }
    // Posts the press and its release with the same flags and text. One call enters one character,
    // so the release must not type a second one.
    void key(quint16 code, platform::KeyFlags flags = {}, const QString& text = {})
    {
        desktop().events().postKey(code, true, flags, text);
        desktop().events().postKey(code, false, flags, text);
    }
    bool waitFor(double seconds, const std::function<bool()>& test)
    {
        return waitUntil(clock(), seconds, 0.12, test);
    }
    // What the send does before pasting: bring the call forward, open the chat, focus the box.
    void openChatAndFocus()
    {
        // Clicks land on the topmost window and keys go to the front process, so the window is
        // raised and the process activated before anything is clicked.
        ax::performAction(meetWindow(), QStringLiteral("AXRaise"));
        desktop().workspace().activate(call->pid());
        // A call built with chatOpen already has its composer, and the toggle is then left alone.
        // Otherwise the panel gets up to 5 s to appear. A failed ASSERT returns from this helper
        // only, and the calling test carries on.
        if (!composer()) {
            ASSERT_TRUE(clickCenter(toggle()));
            ASSERT_TRUE(waitFor(5.0, [&] { return bool(composer()); }));
        }
        // Keys go to the focused element, so the box has to be clicked before any typing or
        // pasting.
        ASSERT_TRUE(clickCenter(composer()));
    }

    sim::ProcessId notes = 0;
    std::shared_ptr<sim::MeetCall> call;
    ax::Element app;
};

TEST(SimMeetCall, ThePagePublishesItselfOnlyAfterManualAccessibilityIsSet)
{
    sim::MeetCallOptions options;
    options.otherWindow = true;
    MeetSim sim(options);
    const auto windows = SimFixture::elements(sim.app, QStringLiteral("AXWindows"));
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_FALSE(
        sim.labelContains(SimFixture::text(windows[0], QStringLiteral("AXTitle")), "windowTitleContains"))
        << "another tab's window is in front of the call's";
    ASSERT_TRUE(sim.meetWindow());
    // The window is found already, but its content is not. The same search succeeds two lines on,
    // with only the attribute set in between.
    EXPECT_FALSE(sim.marker());
    sim.enableWebContent();
    EXPECT_TRUE(sim.marker());
    EXPECT_TRUE(sim.toggle());
    EXPECT_FALSE(sim.composer()) << "the chat panel starts closed";
}

TEST(SimMeetCall, TheInCallMarkerMayComeLateOrNever)
{
    // The first wait ends at about 1.5 s, too early for either delay. The second runs on to about
    // 3 s, which takes in the 2.0 s delay, while -1.0 means the marker never comes; hence the
    // comparison with delay > 0.
    for (double delay : { 2.0, -1.0 }) {
        sim::MeetCallOptions options;
        options.inCallDelay = delay;
        MeetSim sim(options);
        sim.enableWebContent();
        EXPECT_FALSE(sim.marker());
        EXPECT_FALSE(sim.waitFor(1.5, [&] { return bool(sim.marker()); }));
        EXPECT_EQ(sim.waitFor(1.5, [&] { return bool(sim.marker()); }), delay > 0) << delay;
    }
}

TEST(SimMeetCall, APasteAndReturnPostTheMessage)
{
    MeetSim sim;
    sim.enableWebContent();
    sim.desktop().workspace().activate(sim.notes);
    sim.openChatAndFocus();
    EXPECT_TRUE(sim.call->chatOpen());

    // Command-A and delete empty the box first, so the paste cannot join text that was left there.
    sim.key(platform::keys::a, { .command = true });
    sim.key(platform::keys::deleteKey);
    auto& pasteboard = sim.desktop().pasteboard();
    pasteboard.clearContents();
    pasteboard.setString(QStringLiteral("Hello from the workshop"));
    sim.key(platform::keys::v, { .command = true });
    EXPECT_EQ(SimFixture::text(sim.composer(), QStringLiteral("AXValue")),
        QStringLiteral("Hello from the workshop"));
    sim.key(platform::keys::returnKey);
    EXPECT_EQ(SimFixture::text(sim.composer(), QStringLiteral("AXValue")), QString());
    // The message is looked for in three places: the call's own list, the text shown in the panel,
    // and the world's transcript. They can differ, as the transcriptShows variant below proves for
    // the first two.
    EXPECT_EQ(sim.call->posted(), QStringList { QStringLiteral("Hello from the workshop") });
    EXPECT_TRUE(sim.transcriptShows(QStringLiteral("Hello from the workshop")));
    EXPECT_EQ(sim.world().transcript(), QStringList { QStringLiteral("Hello from the workshop") });
}

TEST(SimMeetCall, Variants)
{
    {
        // Paste is ignored; typed text with Shift-Return stays one message.
        sim::MeetCallOptions options;
        options.pasteWorks = false;
        MeetSim sim(options);
        sim.enableWebContent();
        sim.openChatAndFocus();
        sim.desktop().pasteboard().setString(QStringLiteral("pasted"));
        sim.key(platform::keys::v, { .command = true });
        EXPECT_EQ(SimFixture::text(sim.composer(), QStringLiteral("AXValue")), QString());
        // The text argument decides what is typed and not the key code, so "b" can be sent with
        // the code for a.
        for (QChar c : QStringLiteral("ab"))
            sim.key(platform::keys::a, {}, QString(c));
        // Shift-Return puts a line break in the box, giving "ab" and an empty second line. After
        // "c", the plain Return posts both lines as one message.
        sim.key(platform::keys::returnKey, { .command = false, .shift = true });
        sim.key(platform::keys::a, {}, QStringLiteral("c"));
        sim.key(platform::keys::returnKey);
        EXPECT_EQ(sim.call->posted(), QStringList { QStringLiteral("ab\nc") });
    }
    {
        // Return is ignored: the box keeps the text and nothing posts.
        sim::MeetCallOptions options;
        options.returnPosts = false;
        options.chatOpen = true;
        MeetSim sim(options);
        sim.enableWebContent();
        sim.openChatAndFocus();
        sim.key(platform::keys::a, {}, QStringLiteral("x"));
        sim.key(platform::keys::returnKey);
        EXPECT_EQ(SimFixture::text(sim.composer(), QStringLiteral("AXValue")), QStringLiteral("x"));
        EXPECT_TRUE(sim.call->posted().isEmpty());
    }
    {
        // Posted but not shown in the panel's transcript.
        sim::MeetCallOptions options;
        options.transcriptShows = false;
        options.chatOpen = true;
        MeetSim sim(options);
        sim.enableWebContent();
        sim.openChatAndFocus();
        sim.key(platform::keys::a, {}, QStringLiteral("quiet"));
        sim.key(platform::keys::returnKey);
        // The message is in posted although the panel never shows it, so its absence from the
        // panel does not mean that the send failed.
        EXPECT_EQ(sim.call->posted(), QStringList { QStringLiteral("quiet") });
        EXPECT_FALSE(sim.transcriptShows(QStringLiteral("quiet")));
    }
    {
        // The chat button lies outside the window: its centre is off the window's frame, and a
        // click there opens nothing.
        sim::MeetCallOptions options;
        options.toggleOutside = true;
        MeetSim sim(options);
        sim.enableWebContent();
        const auto window = *sim.world().frame(*sim.world().byTag(QStringLiteral("meet.window")));
        const auto toggle = *sim.world().frame(*sim.world().byTag(QStringLiteral("meet.chatToggle")));
        // Growing the frame by 5 on each side means the toggle's centre must lie more than 5 units
        // outside. A window spanning x 0 to 100 would still count x 105 as inside.
        EXPECT_FALSE(window.adjusted(-5, -5, 5, 5).contains(toggle.center()));
        sim.clickCenter(sim.toggle());
        // A panel that opened after a delay would have time to do so here, so the check that
        // follows is not simply too early.
        sim.clock().sleepFor(1.0);
        EXPECT_FALSE(sim.call->chatOpen());
    }
}

TEST(SimStreamDeck, QuitsOnRequestOptionallyLateAndCanBeOpenedAgain)
{
    SimFixture sim;
    auto& workspace = sim.desktop().workspace();
    const QString id = platform::streamDeckHost::applicationID();
    // With both flags true the host is installed and running, and it leaves 3.0 s after being
    // asked. With both false, as in the second half, it is neither.
    const auto pid = sim::addStreamDeck(sim.world(), true, true, 3.0);
    ASSERT_TRUE(workspace.urlForApplication(id));
    // True means that the request was accepted, not that the process has gone; it is still listed
    // just below.
    EXPECT_TRUE(workspace.terminate(pid));
    auto running = [&] {
        const auto apps = workspace.runningApplications();
        return std::any_of(apps.begin(), apps.end(), [&](const auto& a) { return a.bundleId == id; });
    };
    EXPECT_TRUE(running());
    // This wait ends at 2.9 s, just short of the 3.0 s delay, so it has to fail. The next one goes
    // past it.
    EXPECT_FALSE(waitUntil(sim.clock(), 2.9, 0.3, [&] { return !running(); }));
    EXPECT_TRUE(waitUntil(sim.clock(), 10.0, 0.3, [&] { return !running(); }));
    // The path can still be looked up after the process has quit, because being installed does not
    // depend on running.
    EXPECT_TRUE(workspace.openApplication(*workspace.urlForApplication(id)));
    EXPECT_TRUE(running());
    // Only the reopening is recorded as a launch. The host that was running from the start is not
    // in the list.
    EXPECT_EQ(sim.world().launched(), QStringList { id });

    SimFixture other;
    sim::addStreamDeck(other.world(), false, false, 0);
    EXPECT_FALSE(other.desktop().workspace().urlForApplication(id));
    EXPECT_TRUE(other.desktop().workspace().runningApplications().isEmpty());
}

} // namespace
