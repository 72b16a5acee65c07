/*
 * Drives the people finder's model without a widget. The model reads the meeting from the link and
 * the open flag and query from the finder, asks the runner for spotlights, and holds the panel's
 * edit flag while its field is open. The tests follow that path from both ends: presses must reach
 * the runner for the right person and close the field, and a change in any of the inputs listed
 * here must be announced to the view. The flag may be given back only after the field is closed
 * and cleared.
 */
#include "people_views_fixture.h"
#include "zoomlink/views/people_finder_model.h"

#include <functional>
#include <gtest/gtest.h>

namespace larkspan {
namespace {

using testing::host;
using testing::Kind;
using testing::PeopleWorld;
using testing::person;

struct FinderModelTest : ::testing::Test {
    // The people are declared further down, but member initializers run before the constructor
    // body, so they are ready here. Anna's third argument is false, which means her camera is off.
    FinderModelTest() { w.connect({ host(1, QStringLiteral("Me Host")), ann, anna, bob }); }

    PeopleWorld w;
    ZoomPerson ann = person(2, QStringLiteral("Ann Lee"));
    ZoomPerson anna = person(3, QStringLiteral("Anna Berg"), false);
    ZoomPerson bob = person(4, QStringLiteral("Bob Stone"));
};

TEST_F(FinderModelTest, ReturnSpotlightsThePersonTheHintMarksAndClosesOrDoesNothing)
{
    struct Case {
        QString query;
        std::optional<std::uint64_t> spotlighted;
    };
    // "ann" finds two and Return takes the first; "host" finds nobody, as the host is never a hit.
    const QList<Case> cases {
        { QStringLiteral("stone"), 4 },
        { QStringLiteral("ann"), 2 },
        { QStringLiteral("anna"), 3 },
        { QStringLiteral("zzz"), std::nullopt },
        { QStringLiteral("host"), std::nullopt },
    };
    PeopleFinderModel model(w.runner, w.link, w.finder, w.edit);
    // The queue stays busy throughout, so each spotlight asked for is still in flight.
    w.busyQueue();
    // The work that keeps the queue busy runs under the key "hello", and each spotlight adds its
    // person's key. After "stone" and "ann" the set is hello, person:4 and person:2.
    QSet<QString> inFlight { QStringLiteral("hello") };
    for (const Case& c : cases) {
        const std::string what = c.query.toStdString();
        model.openFinder();
        model.setQuery(c.query);
        ASSERT_TRUE(model.holdsEscLock()) << what;
        // The state is taken before the press, because a successful Return clears the query and
        // the hits with it.
        const PeopleFinderState before = model.state();
        model.pressReturn();
        w.h.pumpMain();
        // With nobody to spotlight, Return must leave everything as it was: the field stays open
        // with its query and the flag stays held. The next case then opens a finder that is
        // already open.
        if (!c.spotlighted) {
            EXPECT_EQ(w.runner.inFlight(), inFlight) << what;
            EXPECT_TRUE(w.finder.open()) << what;
            EXPECT_EQ(w.finder.query(), c.query) << what;
            EXPECT_TRUE(model.holdsEscLock()) << what;
            continue;
        }
        ASSERT_FALSE(before.hits.isEmpty()) << what;
        EXPECT_TRUE(before.hits[0].returnHint) << what;
        EXPECT_EQ(before.hits[0].person.id, *c.spotlighted) << what;
        inFlight << ActionRunner::personKey(before.hits[0].person);
        EXPECT_EQ(w.runner.inFlight(), inFlight) << what;
        EXPECT_FALSE(w.finder.open()) << what;
        EXPECT_EQ(w.finder.query(), QString()) << what;
        EXPECT_FALSE(model.holdsEscLock()) << what;
        EXPECT_FALSE(w.edit.editing()) << what;
    }
    w.freeQueue();
}

TEST_F(FinderModelTest, RowsAskTheRunnerForTheirOwnActionOnTheirOwnPerson)
{
    w.link.setSpotlighted({ ann });
    struct Case {
        const char* what;
        std::function<void(PeopleFinderModel&)> press;
        QString logId;
        QString resultId;
    };
    // Anna's camera is off, yet pressing her row must still reach the runner; the model does not
    // filter her out.
    const QList<Case> cases {
        { "a hit", [this](PeopleFinderModel& m) { m.pressHit(anna); },
            QStringLiteral("do:spotlight@zoom-link"), QStringLiteral("person:3") },
        { "a spotlighted row's remove", [this](PeopleFinderModel& m) { m.unspotlight(ann); },
            QStringLiteral("do:unspotlight@zoom-link"), QStringLiteral("person:2") },
    };
    PeopleFinderModel model(w.runner, w.link, w.finder, w.edit);
    for (const Case& c : cases) {
        c.press(model);
        w.expectRan(c.logId, c.resultId, c.what);
    }
}

// Whoever answers the edit flag going (the panel arms its rows' keys again) finds the finder
// already closed and cleared, however it closed.
TEST_F(FinderModelTest, TheFlagGoesBackOnlyOnceTheFieldIsClosedAndCleared)
{
    struct Case {
        const char* what;
        std::function<void(PeopleFinderModel&, PeopleWorld&)> close;
    };
    const QList<Case> cases {
        { "the close button", [](PeopleFinderModel& m, PeopleWorld&) { m.closeFinder(); } },
        { "a hit", [this](PeopleFinderModel& m, PeopleWorld&) { m.pressHit(ann); } },
        { "Return", [](PeopleFinderModel& m, PeopleWorld&) { m.pressReturn(); } },
        { "Escape in the panel", [](PeopleFinderModel&, PeopleWorld& w) { w.edit.requestEnd(); } },
    };
    for (const Case& c : cases) {
        PeopleFinderModel model(w.runner, w.link, w.finder, w.edit);
        model.openFinder();
        model.setQuery(QStringLiteral("ann"));
        ASSERT_TRUE(w.edit.editing()) << c.what;
        std::optional<std::pair<bool, QString>> seen;
        // Connected only after the finder has opened, so the flag being taken is not recorded. The
        // lambda reads the finder at the moment of the signal, which is what catches a flag
        // returned too early; checking after the close would miss it.
        const auto watch = QObject::connect(&w.edit, &PanelEditing::editingChanged,
            [&] { seen = std::make_pair(w.finder.open(), w.finder.query()); });
        c.close(model, w);
        QObject::disconnect(watch);
        ASSERT_TRUE(seen) << c.what;
        EXPECT_EQ(*seen, std::make_pair(false, QString())) << c.what;
        EXPECT_FALSE(w.edit.editing()) << c.what;
        // A hit and Return both start a spotlight, so that work is finished before the next case
        // uses the same world.
        w.h.settle();
    }
}

TEST_F(FinderModelTest, EveryInputItReadsTellsTheView)
{
    struct Case {
        const char* what;
        std::function<void(PeopleWorld&)> change;
    };
    // The cases share one model and one world, and each builds on the last. The person spotlighted
    // is the last in the list, the Cy Young added one case earlier, and the connection changes
    // only after the meeting has ended.
    const QList<Case> cases {
        { "the finder opens", [](PeopleWorld& w) { w.finder.setOpen(true); } },
        { "the query", [](PeopleWorld& w) { w.finder.setQuery(QStringLiteral("ann")); } },
        { "the runner's work", [](PeopleWorld& w) { w.busyQueue(); } },
        { "who is in the meeting",
            [](PeopleWorld& w) {
                w.link.setPeople(w.link.people() << person(9, QStringLiteral("Cy Young")));
            } },
        { "who is spotlighted", [](PeopleWorld& w) { w.link.setSpotlighted({ w.link.people().last() }); } },
        { "the meeting ends", [](PeopleWorld& w) { w.link.setInMeeting(false); } },
        { "the connection", [](PeopleWorld& w) { w.link.setState(ZoomLink::State::of(Kind::connecting)); } },
    };
    PeopleFinderModel model(w.runner, w.link, w.finder, w.edit);
    for (const Case& c : cases) {
        int changes = 0;
        const auto watch = QObject::connect(&model, &PeopleFinderModel::changed, [&] { ++changes; });
        c.change(w);
        // The counter lives for one round only, so the lambda that refers to it must be
        // disconnected before the round ends.
        QObject::disconnect(watch);
        // The number of signals is left open; one change may announce itself more than once.
        EXPECT_GT(changes, 0) << c.what;
    }
    w.freeQueue();
}

} // namespace
} // namespace larkspan
