/*
 * Tests the people finder from its pure state function up to the widget and the spotlight by name.
 * The state function turns the meeting, the keys of running actions, the open flag and the query
 * into rows, marks and a no-match line. The widget tests then click, type and press Return on a
 * test connection and watch the runner, the shared query and the edit flag. That flag has one
 * holder at a time, so the finder takes it only when it is free and gives back only what it took.
 * The last test sends an ambiguous name through the real hooks into an open finder.
 */
#include "panels/hotkey_manager.h"
#include "people_views_fixture.h"
#include "platform/hotkeys_recording.h"
#include "shell/view_hooks.h"
#include "ui/panel_labels.h"
#include "ui/quick_row_button.h"
#include "zoomlink/person_match.h"
#include "zoomlink/views/people_finder.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>

namespace larkspan {
namespace {

using testing::host;
using testing::Kind;
using testing::PeopleWorld;
using testing::person;

QList<std::uint64_t> ids(const QList<FinderHitState>& hits)
{
    QList<std::uint64_t> out;
    for (const FinderHitState& h : hits)
        out << h.person.id;
    return out;
}

// Starts from inputs that make the finder visible, so a test changes only the part it is about.
ZoomLinkInputs meeting(const QList<ZoomPerson>& people, const QList<ZoomPerson>& spotlighted = {})
{
    ZoomLinkInputs v;
    v.state = ZoomLink::State::of(Kind::connected);
    v.inMeeting = true;
    v.people = people;
    v.spotlighted = spotlighted;
    return v;
}

TEST(PeopleFinderState, ShowsOnlyInAConnectedMeetingWithSomeoneBesidesTheHost)
{
    const ZoomPerson me = host(1, QStringLiteral("Me Host"));
    const ZoomPerson ann = person(2, QStringLiteral("Ann Lee"));
    struct Case {
        const char* what;
        ZoomLink::State state;
        bool inMeeting;
        QList<ZoomPerson> people;
        bool visible;
    };
    const QList<Case> cases {
        { "connected, host and a guest", ZoomLink::State::of(Kind::connected), true, { me, ann }, true },
        { "only the host, even with someone spotlighted", ZoomLink::State::of(Kind::connected), true, { me },
            false },
        { "not in a meeting", ZoomLink::State::of(Kind::connected), false, { me, ann }, false },
        { "waiting for Zoom", ZoomLink::State::of(Kind::waitingForZoom), true, { me, ann }, false },
        { "a problem", ZoomLink::State::problem(QStringLiteral("Token expired")), true, { me, ann }, false },
        { "unavailable", ZoomLink::State::of(Kind::unavailable), true, { me, ann }, false },
    };
    for (const Case& c : cases) {
        // Ann is spotlighted in every case and the query matches her, so the empty lists checked
        // below come from the finder being hidden and not from a lack of data.
        ZoomLinkInputs v = meeting(c.people, { ann });
        v.state = c.state;
        v.inMeeting = c.inMeeting;
        const PeopleFinderState m = peopleFinderState({ v, {}, true, QStringLiteral("Ann") });
        EXPECT_EQ(m.visible, c.visible) << c.what;
        if (!c.visible) {
            EXPECT_TRUE(m.spotlighted.isEmpty()) << c.what;
            EXPECT_TRUE(m.hits.isEmpty()) << c.what;
        }
    }
}

TEST(PeopleFinderState, QueriesGiveHitsOrTheNoMatchLine)
{
    const QList<ZoomPerson> people { host(1, QStringLiteral("Ann Host")),
        person(2, QStringLiteral("Ann Lee")), person(3, QStringLiteral("Bob Stone")) };
    // The query is trimmed before it is searched and quoted, so "  xyz  " gives the same line as
    // "xyz". A query of spaces counts as no query and gets no line at all.
    struct Case {
        QString query;
        QList<std::uint64_t> hits;
        std::optional<QString> noMatch;
    };
    const QList<Case> cases {
        { QStringLiteral("   "), {}, std::nullopt },
        { QString(), {}, std::nullopt },
        { QStringLiteral("xyz"), {}, QStringLiteral("No one in the meeting matches “xyz”") },
        { QStringLiteral("  xyz  "), {}, QStringLiteral("No one in the meeting matches “xyz”") },
        // Punctuation is not blank, but never matches anyone.
        { QStringLiteral("!!"), {}, QStringLiteral("No one in the meeting matches “!!”") },
        // The host's own entry is never matched.
        { QStringLiteral("ann"), { 2 }, std::nullopt },
        { QStringLiteral("host"), {}, QStringLiteral("No one in the meeting matches “host”") },
    };
    for (const Case& c : cases) {
        const PeopleFinderState m = peopleFinderState({ meeting(people), {}, true, c.query });
        EXPECT_EQ(ids(m.hits), c.hits) << c.query.toStdString();
        EXPECT_EQ(m.noMatch, c.noMatch) << c.query.toStdString();
    }
    // Closed, the query is not searched at all.
    EXPECT_TRUE(peopleFinderState({ meeting(people), {}, false, QStringLiteral("xyz") }).hits.isEmpty());
    // Without the open flag the no-match line stays away too, or a leftover query would show a
    // message under a closed field.
    EXPECT_FALSE(peopleFinderState({ meeting(people), {}, false, QStringLiteral("xyz") }).noMatch);
}

TEST(PeopleFinderState, SevenMatchesShowTheBestFiveInSearchOrder)
{
    QList<ZoomPerson> people { host(100, QStringLiteral("Sam Host")) };
    // For "sam" the second name is an exact match, four others start with it, and "Ola Samuels"
    // and "Jo Sampson" only have it as a later word. The best five are therefore ids 2, 1, 4, 5
    // and 7, and the two later-word matches are cut.
    const QStringList names { QStringLiteral("Samantha Reyes"), QStringLiteral("Sam"),
        QStringLiteral("Ola Samuels"), QStringLiteral("Sam Park"), QStringLiteral("Samir Khan"),
        QStringLiteral("Jo Sampson"), QStringLiteral("Sam Park (Guest)") };
    for (int i = 0; i < names.size(); ++i)
        people << person(i + 1, names[i]);

    const PeopleFinderState m = peopleFinderState({ meeting(people), {}, true, QStringLiteral("sam") });
    QList<std::uint64_t> expected;
    // The host sits at index 0 and is left out here. "Sam Host" would match as well, and if it
    // were searched before being removed it could use up one of the five places.
    for (const ZoomPerson& p : personMatch::search(QStringLiteral("sam"), people.mid(1), 5))
        expected << p.id;
    ASSERT_EQ(m.hits.size(), 5);
    EXPECT_EQ(ids(m.hits), expected);
    EXPECT_FALSE(ids(m.hits).contains(100));
}

TEST(PeopleFinderState, RowsCarryTheirMarksAndTheReturnHint)
{
    // The third argument is whether the camera is on and the fourth whether a hand is raised, so
    // Ann has her camera off and her hand up.
    const ZoomPerson ann = person(2, QStringLiteral("Ann Lee"), false, true);
    const ZoomPerson anna = person(3, QStringLiteral("Anna Berg"));
    const ZoomPerson cy = person(4, QStringLiteral("Cy Young"));
    const ZoomLinkInputs v = meeting({ host(1, QStringLiteral("Me")), ann, anna, cy }, { cy });

    // Ann and Anna both start with the query and keep their list order, so Ann is the first hit
    // and the only one with the Return hint.
    PeopleFinderState m = peopleFinderState({ v, {}, true, QStringLiteral("ann") });
    ASSERT_EQ(m.hits.size(), 2);
    EXPECT_EQ(m.hits[0].help, QStringLiteral("Spotlight Ann Lee for everyone"));
    EXPECT_TRUE(m.hits[0].handRaised);
    EXPECT_TRUE(m.hits[0].cameraOff); // still listed
    EXPECT_TRUE(m.hits[0].returnHint);
    EXPECT_FALSE(m.hits[1].returnHint);
    EXPECT_FALSE(m.hits[1].cameraOff);
    ASSERT_EQ(m.spotlighted.size(), 1);
    EXPECT_EQ(m.spotlighted[0].removeHelp, QStringLiteral("Remove Cy Young's spotlight"));
    EXPECT_FALSE(m.spotlighted[0].busy);

    // While the first person's action runs, a spinner takes the hint's place; nobody else gets it.
    m = peopleFinderState(
        { v, { QStringLiteral("person:2"), QStringLiteral("person:4") }, true, QStringLiteral("ann") });
    EXPECT_TRUE(m.hits[0].busy);
    EXPECT_FALSE(m.hits[0].returnHint);
    // The hint does not move on to Anna, because Return would still pick the first hit, busy or
    // not.
    EXPECT_FALSE(m.hits[1].returnHint);
    EXPECT_TRUE(m.spotlighted[0].busy);
}

// ---- the widget on the test connection

struct FinderTest : ::testing::Test {
    FinderTest()
    {
        w.connect({ host(1, QStringLiteral("Me Host")), ann, anna, person(4, QStringLiteral("Bob Stone")) });
    }
    PeopleFinder& make()
    {
        // The new finder is built before the old one is destroyed by the assignment. A test that
        // makes a second one must reset the view first, or the old one may still hold the edit
        // flag while the new one is set up.
        view = std::make_unique<PeopleFinder>(w.runner, w.link, w.finder, true, &w.edit);
        return *view;
    }

    PeopleWorld w;
    ZoomPerson ann = person(2, QStringLiteral("Ann Lee"));
    ZoomPerson anna = person(3, QStringLiteral("Anna Berg"), false);
    // Declared after the world so that it is destroyed first; the widget refers to the world's
    // runner, link, finder and edit flag.
    std::unique_ptr<PeopleFinder> view;
};

TEST_F(FinderTest, ClickingAHitSpotlightsThemAndClosesEvenWhenTheActionFails)
{
    PeopleFinder& f = make();
    EXPECT_TRUE(f.hasContent());
    f.opener()->click();
    EXPECT_TRUE(w.finder.open());
    testing::typeText(f.field(), QStringLiteral("ann"));
    EXPECT_EQ(w.finder.query(), QStringLiteral("ann"));
    ASSERT_EQ(f.hitRows().size(), 2);
    EXPECT_EQ(f.hitRows()[1]->toolTip(), QStringLiteral("Spotlight Anna Berg for everyone"));
    auto* camera = f.hitRows()[1]->findChild<QLabel*>(QStringLiteral("cameraOff"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->toolTip(), QStringLiteral("Camera off — Zoom can't spotlight them until it's on"));

    // Work starting elsewhere leaves the rows where they are, the one under the pointer too.
    QuickRowButton* row = f.hitRows()[1];
    w.busyQueue();
    // The same widget must still be there, not a new one that looks alike. Rebuilding the rows on
    // a runner change would take away the button a person is about to click.
    ASSERT_EQ(f.hitRows()[1], row);
    row->click(); // the camera-off participant is clickable
    // The finder closes on the click itself, while the queue is still busy. It does not wait for
    // the action's result.
    EXPECT_FALSE(w.finder.open());
    EXPECT_EQ(w.finder.query(), QString());
    EXPECT_FALSE(w.edit.editing());
    w.h.pumpMain();
    EXPECT_TRUE(w.runner.inFlight().contains(QStringLiteral("person:3")));

    w.freeQueue();
    const auto result = w.h.records.result(QStringLiteral("person:3"));
    ASSERT_TRUE(result);
    // The action has failed by now, and the finder must not open again because of it.
    EXPECT_FALSE(result->ok);
    EXPECT_FALSE(w.finder.open());
}

TEST_F(FinderTest, ReturnSearchesAfreshAndSpotlightsTheFirstHitOrDoesNothing)
{
    PeopleFinder& f = make();
    w.busyQueue();
    w.finder.setQuery(QStringLiteral("zzz"));
    w.finder.setOpen(true);
    // Emits the field's signal directly, so the handler runs without keyboard focus or a key
    // event.
    Q_EMIT f.field()->returnPressed();
    w.h.pumpMain();
    EXPECT_TRUE(w.finder.open());
    EXPECT_EQ(w.runner.inFlight(), QSet<QString> { QStringLiteral("hello") });

    w.finder.setQuery(QStringLiteral("lee"));
    // At first "lee" finds only Ann Lee, by her second word. Lee Marvin's name starts with the
    // query, so he ranks above her once he joins, and Return must pick id 9 and not the hit that
    // was first before.
    w.link.setPeople(w.link.people() << person(9, QStringLiteral("Lee Marvin")));
    // Computed with the same search and limit of five, with the host left out, so the expectation
    // follows the ranking rules.
    const QList<ZoomPerson> expected = personMatch::search(QStringLiteral("lee"),
        { ann, anna, person(4, QStringLiteral("Bob Stone")), person(9, QStringLiteral("Lee Marvin")) }, 5);
    Q_EMIT f.field()->returnPressed();
    w.h.pumpMain();
    EXPECT_TRUE(w.runner.inFlight().contains(ActionRunner::personKey(expected.first())));
    EXPECT_FALSE(w.finder.open());
    EXPECT_EQ(w.finder.query(), QString());
    w.freeQueue();
}

TEST_F(FinderTest, SpotlightedRowsRemoveTheSpotlight)
{
    w.link.setSpotlighted({ ann });
    PeopleFinder& f = make();
    // The busy queue holds the removal in flight, which gives the test time to see the key and the
    // spinner.
    w.busyQueue();
    ASSERT_EQ(f.spotlightRows().size(), 1);
    auto* remove = f.spotlightRows()[0]->findChild<QAbstractButton*>();
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove Ann Lee's spotlight"));
    remove->click();
    w.h.pumpMain();
    EXPECT_TRUE(w.runner.inFlight().contains(QStringLiteral("person:2")));
    // The in-flight key is already set; this lets the widget catch up with it before the row is
    // inspected.
    w.pump();
    // The spinner shows while the action runs.
    EXPECT_NE(f.spotlightRows()[0]->findChild<MiniSpinner*>(), nullptr);
    w.freeQueue();
    EXPECT_EQ(f.spotlightRows()[0]->findChild<MiniSpinner*>(), nullptr);
}

TEST_F(FinderTest, TheFieldTakesTheEditFlagOnlyWhenNobodyHoldsIt)
{
    PeopleFinder& f = make();
    EXPECT_FALSE(f.holdsEscLock());
    // Opened through the shared state and not by a click, as other code does it. The widget must
    // take the flag either way.
    w.finder.setOpen(true);
    EXPECT_TRUE(f.holdsEscLock());
    EXPECT_TRUE(w.edit.editing());

    // Escape in the panel asks the editor to end: the finder closes, clears and lets go.
    w.finder.setQuery(QStringLiteral("ann"));
    w.edit.requestEnd();
    EXPECT_FALSE(w.finder.open());
    EXPECT_EQ(w.finder.query(), QString());
    EXPECT_FALSE(f.holdsEscLock());
    EXPECT_FALSE(w.edit.editing());

    // A draft card is being edited: the finder leaves the flag to it.
    w.edit.setEditing(true);
    w.finder.setOpen(true);
    EXPECT_FALSE(f.holdsEscLock());
    // The finder never took the flag this time, so closing it must not release the flag under the
    // draft card.
    f.closeFinder();
    EXPECT_TRUE(w.edit.editing());
    w.finder.setOpen(true);
    // The request to end reaches everyone who listens, so the finder closes even though it is not
    // the holder. The flag stays set because only its holder may clear it.
    w.edit.requestEnd();
    EXPECT_FALSE(w.finder.open());
    EXPECT_TRUE(w.edit.editing());
}

TEST_F(FinderTest, TheFieldLeavingTheViewGivesTheFlagBack)
{
    struct Case {
        const char* what;
        std::function<void(PeopleWorld&)> leave;
    };
    const QList<Case> cases {
        { "the meeting ends", [](PeopleWorld& w) { w.link.setInMeeting(false); } },
        { "everyone else leaves",
            [](PeopleWorld& w) { w.link.setPeople({ host(1, QStringLiteral("Me")) }); } },
        { "the connection drops",
            [](PeopleWorld& w) { w.link.setState(ZoomLink::State::of(Kind::connecting)); } },
        { "the state closes it", [](PeopleWorld& w) { w.finder.setOpen(false); } },
    };
    for (const Case& c : cases) {
        // The previous finder has to go before the state is opened again, or it would take the
        // flag and the new one would find it held.
        view.reset();
        w.connect({ host(1, QStringLiteral("Me Host")), ann });
        // Opened before the widget exists, so this also covers a finder that takes the flag while
        // it is being built.
        w.finder.setOpen(true);
        PeopleFinder& f = make();
        ASSERT_TRUE(f.holdsEscLock()) << c.what;
        c.leave(w);
        EXPECT_FALSE(f.holdsEscLock()) << c.what;
        EXPECT_FALSE(w.edit.editing()) << c.what;
    }

    view.reset();
    w.connect({ host(1, QStringLiteral("Me Host")), ann });
    w.finder.setOpen(true);
    make();
    EXPECT_TRUE(w.edit.editing());
    // Destroying an open finder must release the flag as well; otherwise the panel would stay in
    // editing with no field left to end it.
    view.reset();
    EXPECT_FALSE(w.edit.editing());
}

TEST_F(FinderTest, NothingShowsAndNoSpaceIsTakenWhileUnavailable)
{
    w.link.setState(ZoomLink::State::of(Kind::unavailable));
    // The open flag alone is not enough: a finder that shows nothing must not hold Escape for a
    // field nobody can see.
    w.finder.setOpen(true);
    PeopleFinder& f = make();
    EXPECT_FALSE(f.hasContent());
    EXPECT_FALSE(f.holdsEscLock());
    EXPECT_FALSE(w.edit.editing());
}

// The spotlight by name hands an ambiguous name to the finder through the real interface hooks.
class ForwardingHooks : public testing::RecordingInterface {
public:
    // Keeps only a reference, so the real hooks must outlive this object.
    explicit ForwardingHooks(ViewHooks& real)
        : real_(real)
    {
    }
    void openPeopleFinder(const QString& query) override
    {
        // Records the call first and then passes it on, so the test can check the order of calls
        // and the real effect together.
        RecordingInterface::openPeopleFinder(query);
        real_.openPeopleFinder(query);
    }

private:
    ViewHooks& real_;
};

TEST(PeopleFinderSpotlightByName, TwoCandidatesOpenTheFinderOnTheNameAndSurfaceThePanel)
{
    HotkeyManager manager(std::make_unique<platform::RecordingHotkeyBackend>());
    ViewHooks real(&manager);
    auto hooks = std::make_shared<ForwardingHooks>(real);
    PeopleWorld w;
    // The hooks go in before the runner is made, so that the runner built next works with them.
    w.h.interface = hooks;
    w.h.makeRunner();
    w.connect({ host(1, QStringLiteral("Me Host")), person(2, QStringLiteral("Ann Lee")),
        person(3, QStringLiteral("Ann Lee")) });
    // The real hooks write to this shared query, not to the world's own finder, so the widget
    // under test has to watch the same object.
    PeopleFinderQuery& shared = PeopleFinderQuery::shared();
    PanelEditing edit;
    PeopleFinder f(*w.h.runner, w.link, shared, true, &edit);

    // No one has this exact name. Without the tag it fits both people called Ann Lee, so the
    // runner cannot choose and opens the finder on the name with the tag removed.
    w.h.runner->spotlight(QStringLiteral("Ann Lee (Guest)"));
    EXPECT_TRUE(shared.open());
    EXPECT_EQ(shared.query(), QStringLiteral("Ann Lee"));
    // Being the last call shows that the panel is surfaced after the finder has been opened, so it
    // comes up with the name already filled in.
    EXPECT_EQ(hooks->calls.last(), QStringLiteral("surfaceQuickPanel"));
    EXPECT_EQ(f.field()->text(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(f.hitRows().size(), 2);
    EXPECT_TRUE(f.holdsEscLock());
    // The shared query lives on after this test, so it is closed and cleared for whatever uses it
    // next.
    f.closeFinder();
}

} // namespace
} // namespace larkspan
