/*
 * Takes the Zoom connection through its states and checks the refusals, summaries, change signals
 * and log lines that result. Some tests use ZoomLink as it is, where start() leads from signed out
 * to unavailable; others use a subclass that makes the setters public, so a live meeting can be
 * staged. setState() also refreshes the snapshot behind meetingIsLive(), so tests of liveness set
 * the meeting fields first and the state after them. Signal counters are attached once the setup
 * is done, so that they count just the calls under test.
 */
#include "zoomlink/zoom_link.h"
#include "zoomlink_fixture.h"

#include "engine/event_log.h"
#include "platform/user_defaults.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QMap>
#include <thread>

using namespace larkspan;
using Kind = ZoomLink::State::Kind;

namespace {

// Lets a test put the connection where only a live connection would take it.
class DrivenZoomLink : public ZoomLink {
public:
    using ZoomLink::setIAmHost;
    using ZoomLink::setInMeeting;
    using ZoomLink::setIsLinked;
    using ZoomLink::setMeetingKind;
    using ZoomLink::setPeople;
    using ZoomLink::setSpotlighted;
    using ZoomLink::setState;
    using ZoomLink::setWaiting;
};

// Counts every change notification by signal name.
struct Notifications {
    // A key appears with its first signal, so an empty map means that no watched signal fired.
    // Reading with value() gives 0 for an absent key and does not insert it.
    QMap<QString, int> counts;

    // Each connection captures this object's address and lasts as long as the link, so the counter
    // must stay in place and no watched signal may fire after it is gone. Declare it after the
    // link and do not copy it.
    explicit Notifications(ZoomLink& link)
    {
        watch(link, &ZoomLink::stateChanged, "state");
        watch(link, &ZoomLink::inMeetingChanged, "inMeeting");
        watch(link, &ZoomLink::meetingKindChanged, "meetingKind");
        watch(link, &ZoomLink::iAmHostChanged, "iAmHost");
        watch(link, &ZoomLink::peopleChanged, "people");
        watch(link, &ZoomLink::waitingChanged, "waiting");
        watch(link, &ZoomLink::spotlightedChanged, "spotlighted");
        watch(link, &ZoomLink::isLinkedChanged, "isLinked");
    }
    // The signals take no arguments, so one member pointer type fits them all and the name is the
    // only thing that tells them apart in the map.
    void watch(ZoomLink& link, void (ZoomLink::*signal)(), const QString& name)
    {
        QObject::connect(&link, signal, [this, name] { ++counts[name]; });
    }
};

// The tails begin with a space because they are appended directly to an action's label: "Admit"
// plus this tail gives the full refusal message.
const QString unavailableTail = " needs Larkspan's Zoom connection, which this build doesn't include";
const QString signedOutTail = " needs Larkspan connected to Zoom — Settings → General → Connect Zoom";
const QString noMeetingTail = " needs a live Zoom meeting — none detected";

// Every action of the connection with the label its refusal carries.
QList<QPair<QString, EngineResult>> allActions(const ZoomLink& link)
{
    // The person is made up and in none of the link's lists. The refusals expected here depend on
    // the connection's state, so who is named makes no difference.
    const ZoomPerson someone { 7, "Ann" };
    QList<QPair<QString, EngineResult>> out;
    for (HostAction action : hostAction::allCases())
        out.append({ hostAction::displayName(action), link.perform(action) });
    out.append({ "Admit", link.admit(someone) });
    out.append({ "Remove", link.turnAway(someone) });
    out.append({ "Spotlight", link.spotlight(someone) });
    out.append({ "Remove spotlight", link.unspotlight(someone) });
    return out;
}

// Picks out the lines whose second tab-separated field is "zoom-link" and drops the first field,
// so expected text starts at "zoom-link". Only the last 100 log lines are searched, and the counts
// in the tests rely on each test starting with no such lines.
QStringList zoomLinkLogLines()
{
    QStringList out;
    for (const QString& line : eventLog::tail(100)) {
        if (line.section(u'\t', 1, 1) == u"zoom-link")
            out << line.section(u'\t', 1);
    }
    return out;
}

} // namespace

// The signed-out state is also what the shared instance test looks for to recognise a fresh
// object.
TEST(ZoomLink, StartsSignedOutAndEmpty)
{
    ZoomLink link;
    EXPECT_EQ(link.state(), ZoomLink::State::of(Kind::signedOut));
    EXPECT_EQ(link.summary(), "Not connected");
    EXPECT_FALSE(link.inMeeting());
    EXPECT_EQ(link.meetingKind(), ZoomLink::MeetingKind::none);
    EXPECT_FALSE(link.iAmHost());
    EXPECT_FALSE(link.isLinked());
    EXPECT_TRUE(link.people().isEmpty() && link.waiting().isEmpty() && link.spotlighted().isEmpty());
    EXPECT_FALSE(link.meetingIsLive());
}

TEST(ZoomLink, RefusesEveryActionBeforeAndAfterStart)
{
    ZoomLink link;
    // Before start() the state is signedOut, so the advice is to connect; after it the same calls
    // must say that the build has no connection. The code is notFound both times and only the tail
    // changes.
    for (const auto& [label, result] : allActions(link))
        EXPECT_EQ(result, EngineResult::failure(ResultCode::notFound, label + signedOutTail))
            << label.toStdString();

    Notifications seen(link);
    // The second start() finds the state already unavailable, so the count stays at 1.
    link.start();
    link.start();
    EXPECT_EQ(seen.counts.value("state"), 1);
    EXPECT_EQ(link.state(), ZoomLink::State::of(Kind::unavailable));
    EXPECT_EQ(link.summary(), "Not included in this build");
    for (const auto& [label, result] : allActions(link))
        EXPECT_EQ(result, EngineResult::failure(ResultCode::notFound, label + unavailableTail))
            << label.toStdString();
    // A default-constructed person gets the same refusal as a named one. These two messages are
    // spelled out in full so that a wrong label, which allActions() would pass on to both sides of
    // the comparison, is still caught.
    EXPECT_EQ(link.unspotlight({}).message,
        "Remove spotlight needs Larkspan's Zoom connection, which this build doesn't include");
    EXPECT_EQ(link.perform(HostAction::admitAll).message,
        "Waiting room: admit everyone needs Larkspan's Zoom connection, which this build doesn't include");

    // The actions and the liveness probe run on the engine's queue, not the main thread.
    EngineResult fromEngine;
    // Starts as true so that the check below fails unless the thread really stored false.
    bool liveFromEngine = true;
    std::thread engine([&] {
        fromEngine = link.admit({});
        liveFromEngine = link.meetingIsLive();
    });
    // Joining first makes the thread's writes visible here, so the two plain variables need no
    // lock.
    engine.join();
    EXPECT_EQ(fromEngine, EngineResult::failure(ResultCode::notFound, "Admit" + unavailableTail));
    EXPECT_FALSE(liveFromEngine);
}

// Both values of the flag and an empty text give false, as does a call made before start().
TEST(ZoomLink, SendIsNeverHandled)
{
    ZoomLink link;
    EXPECT_FALSE(link.send("hello", false));
    link.start();
    EXPECT_FALSE(link.send("hello", false));
    EXPECT_FALSE(link.send("hello", true));
    EXPECT_FALSE(link.send("", true));
}

// The states fall into three groups. unavailable names the build; signedOut, signingIn and a
// problem ask the user to connect; connecting, connected and waitingForZoom pass that check and
// fail with noMeeting instead. A problem shows its own text as the summary, yet its refusals use
// the signed-out tail.
TEST(ZoomLink, RefusalAndSummaryForEveryState)
{
    const struct {
        ZoomLink::State state;
        ResultCode code;
        QString tail;
        QString summary;
    } cases[] = {
        { ZoomLink::State::problem("Zoom is down"), ResultCode::notFound, signedOutTail, "Zoom is down" },
        { ZoomLink::State::of(Kind::unavailable), ResultCode::notFound, unavailableTail,
            "Not included in this build" },
        { ZoomLink::State::of(Kind::signedOut), ResultCode::notFound, signedOutTail, "Not connected" },
        { ZoomLink::State::of(Kind::signingIn), ResultCode::notFound, signedOutTail,
            "Finish signing in to Zoom in your browser…" },
        { ZoomLink::State::of(Kind::connecting), ResultCode::noMeeting, noMeetingTail,
            "Connecting to Zoom…" },
        { ZoomLink::State::of(Kind::connected), ResultCode::noMeeting, noMeetingTail,
            "Connected — ready for your next meeting" },
        { ZoomLink::State::of(Kind::waitingForZoom), ResultCode::noMeeting, noMeetingTail,
            "Signed in — waiting for the Zoom app to open" },
    };
    // A new link for each row keeps one state from affecting the next. No meeting is set, so even
    // connected must refuse: "Admit" becomes "Admit needs a live Zoom meeting — none detected".
    for (const auto& c : cases) {
        DrivenZoomLink link;
        link.setState(c.state);
        EXPECT_EQ(link.summary(), c.summary);
        for (const auto& [label, result] : allActions(link))
            EXPECT_EQ(result, EngineResult::failure(c.code, label + c.tail)) << c.summary.toStdString();
    }

    using MK = ZoomLink::MeetingKind;
    const auto connected = ZoomLink::State::of(Kind::connected);
    // The kind counts only during a meeting, and only webinar changes the wording. With the
    // meeting flag false, even webinar gives the ready text.
    EXPECT_EQ(ZoomLink::summaryFor(connected, true, MK::webinar), "Connected — in a webinar");
    for (MK kind : { MK::none, MK::meeting, MK::other })
        EXPECT_EQ(ZoomLink::summaryFor(connected, true, kind), "Connected — in a meeting");
    EXPECT_EQ(ZoomLink::summaryFor(connected, false, MK::webinar), "Connected — ready for your next meeting");
}

TEST(ZoomLink, AnEqualStateNotifiesOnce)
{
    DrivenZoomLink link;
    Notifications seen(link);
    link.setState(ZoomLink::State::of(Kind::connecting));
    link.setState(ZoomLink::State::of(Kind::connecting));
    EXPECT_EQ(seen.counts.value("state"), 1);
    // Equality includes the problem text: connecting, "a" and "b" are three distinct states, so
    // five calls give three signals.
    link.setState(ZoomLink::State::problem("a"));
    link.setState(ZoomLink::State::problem("a"));
    link.setState(ZoomLink::State::problem("b"));
    EXPECT_EQ(seen.counts.value("state"), 3);
    link.setPeople({ { 1, "Ann" } });
    link.setPeople({ { 1, "Ann" } });
    // Same id and name, but one flag differs, which makes the list unequal and brings the count to
    // 2.
    link.setPeople({ { 1, "Ann", false, true } });
    EXPECT_EQ(seen.counts.value("people"), 2);
}

TEST(ZoomLink, MeetingIsLiveOnlyWhenConnectedAndInAMeeting)
{
    DrivenZoomLink link;
    // Set ahead of the loop so that the state alone keeps each of these cases from being live.
    link.setInMeeting(true);
    for (Kind kind :
        { Kind::unavailable, Kind::signedOut, Kind::signingIn, Kind::connecting, Kind::waitingForZoom }) {
        link.setState(ZoomLink::State::of(kind));
        EXPECT_FALSE(link.meetingIsLive());
    }
    link.setState(ZoomLink::State::of(Kind::connected));
    EXPECT_TRUE(link.meetingIsLive());
    link.setInMeeting(false);
    link.setState(ZoomLink::State::of(Kind::connected)); // an equal state still refreshes the snapshot
    EXPECT_FALSE(link.meetingIsLive());
}

TEST(ZoomLink, CancelSignInActsOnlyWhileSigningIn)
{
    // Cancelling goes back to where the link stood before: a linked one waits for Zoom again, an
    // unlinked one is signed out.
    for (bool linked : { false, true }) {
        DrivenZoomLink link;
        link.setIsLinked(linked);
        link.setState(ZoomLink::State::of(Kind::signingIn));
        link.cancelSignIn();
        EXPECT_EQ(link.state().kind, linked ? Kind::waitingForZoom : Kind::signedOut);
    }
    for (const auto& state : { ZoomLink::State::problem("x"), ZoomLink::State::of(Kind::unavailable),
             ZoomLink::State::of(Kind::signedOut), ZoomLink::State::of(Kind::connecting),
             ZoomLink::State::of(Kind::connected), ZoomLink::State::of(Kind::waitingForZoom) }) {
        DrivenZoomLink link;
        // Attached after the two setters, whose own signals would otherwise fill the map.
        link.setIsLinked(true);
        link.setState(state);
        Notifications seen(link);
        link.cancelSignIn();
        // These calls are checked along with cancelSignIn(): none may change the state or send a
        // signal from any of the six starting states.
        link.beginSignIn();
        link.retry();
        link.shutdown();
        EXPECT_EQ(link.state(), state);
        EXPECT_TRUE(seen.counts.isEmpty());
    }
}

TEST(ZoomLink, SignOutAfterStartKeepsUnavailableAndForgetsTheToken)
{
    ZoomLink link;
    link.start();
    QStringList deleted;
    int meetingChanges = 0;
    // The hooks go in after start(), so they record only what signOut() does.
    link.deleteSecret = [&](const QString& account) { deleted << account; };
    link.onMeetingChange = [&] { ++meetingChanges; };
    Notifications seen(link);

    link.signOut();

    EXPECT_EQ(link.state().kind, Kind::unavailable);
    EXPECT_EQ(deleted, QStringList { "zoom-refresh-token" });
    // The engine is told even though no meeting was running, so the hook must cope with a call
    // that brings no change.
    EXPECT_EQ(meetingChanges, 1);
    EXPECT_TRUE(seen.counts.isEmpty()); // nothing it holds changed
    // Comparing the whole list also shows that start() wrote no zoom-link line of its own.
    EXPECT_EQ(zoomLinkLogLines(), QStringList { "zoom-link\tOK\t0\tdisconnected from Zoom" });
}

TEST(ZoomLink, SignOutClearsALiveConnectionNotifyingEachChangeOnce)
{
    DrivenZoomLink link;
    // Every property is moved off its initial value, since a setter given an equal value stays
    // silent and the count of one for each signal could not be reached.
    const QList<ZoomPerson> people = { { 1, "Ann", true, true }, { 2, "Bob" } };
    link.setIsLinked(true);
    link.setInMeeting(true);
    link.setMeetingKind(ZoomLink::MeetingKind::webinar);
    link.setIAmHost(true);
    link.setPeople(people);
    link.setWaiting({ { 3, "Cleo", false, false, true } });
    link.setSpotlighted({ people[1] });
    link.setState(ZoomLink::State::of(Kind::connected));
    ASSERT_TRUE(link.meetingIsLive());
    ASSERT_EQ(link.summary(), "Connected — in a webinar");

    // Starts as true, so a hook that is never called fails the check just as a stale snapshot
    // does.
    bool liveWhenTold = true;
    link.onMeetingChange = [&] { liveWhenTold = link.meetingIsLive(); };
    Notifications seen(link);
    link.signOut();

    const QMap<QString, int> once = { { "state", 1 }, { "inMeeting", 1 }, { "meetingKind", 1 },
        { "iAmHost", 1 }, { "people", 1 }, { "waiting", 1 }, { "spotlighted", 1 }, { "isLinked", 1 } };
    // Comparing whole maps catches a missing signal and a repeated one alike.
    EXPECT_EQ(seen.counts, once);
    EXPECT_FALSE(liveWhenTold); // the snapshot is refreshed before the engine is told
    EXPECT_EQ(link.state().kind, Kind::signedOut);
    EXPECT_FALSE(link.isLinked() || link.inMeeting() || link.iAmHost() || link.meetingIsLive());
    EXPECT_TRUE(link.people().isEmpty() && link.waiting().isEmpty() && link.spotlighted().isEmpty());
    EXPECT_EQ(zoomLinkLogLines().size(), 1);

    // A reported problem is cleared by signing out, too; a missing delete hook is no failure.
    link.setState(ZoomLink::State::problem("Zoom is down"));
    link.deleteSecret = nullptr;
    link.signOut();
    EXPECT_EQ(link.state().kind, Kind::signedOut);
    EXPECT_EQ(zoomLinkLogLines().size(), 2);
}

TEST(ZoomLink, ClientIdComesFromUserDefaultsElseTheBuiltInOne)
{
    const QString file = larkspan::testing::currentHome().path() + "/defaults.conf";
    SettingsUserDefaults defaults(file);
    EXPECT_EQ(ZoomLink::builtInClientID().size(), 22);
    EXPECT_EQ(ZoomLink::clientID(defaults), ZoomLink::builtInClientID());
    // An empty stored value counts as unset, so clearing the setting brings the built-in id back.
    defaults.setValue("larkspan.zoomClientID", "");
    EXPECT_EQ(ZoomLink::clientID(defaults), ZoomLink::builtInClientID());
    defaults.setValue("larkspan.zoomClientID", "MyOwnClientId");
    // Read through a second object on the same file, which shows that the value is not tied to the
    // object that stored it.
    EXPECT_EQ(ZoomLink::clientID(SettingsUserDefaults(file)), "MyOwnClientId");
    EXPECT_EQ(ZoomLink::zoomBundleID, "us.zoom.xos");
}

TEST(ZoomLink, SharedIsOneInstanceUntilReset)
{
    ZoomLink& first = ZoomLink::shared();
    EXPECT_EQ(&first, &ZoomLink::shared());
    // Moves the shared instance to unavailable, so finding signedOut after the reset proves that a
    // new one is in use. The old reference is not touched after that.
    first.start();
    ZoomLink::resetForTests();
    EXPECT_EQ(ZoomLink::shared().state().kind, Kind::signedOut);
    // Leaves later tests without the instance that the line above used.
    ZoomLink::resetForTests();
}
