/*
 * Checks the waiting-room model without its card: which runner action a call leads to, when a row
 * is busy, and which signals folding sends. The fixture puts two people in the waiting room, one
 * of them with a notetaker's name, and the tests build a model on the same runner and link.
 * Actions go through the runner's queue, so a test either settles it before reading the outcome or
 * holds it to look at an action under way.
 */
#include "people_views_fixture.h"
#include "zoomlink/views/waiting_room_model.h"

#include <functional>
#include <gtest/gtest.h>

namespace larkspan {
namespace {

using testing::PeopleWorld;
using testing::person;

struct WaitingRoomModelTest : ::testing::Test {
    // The people are set up by their member initializers before this body runs, though they are
    // declared below it. Dana is row 0 and Otter row 1 in the tests that unfold the list.
    WaitingRoomModelTest() { w.link.setWaiting({ dana, otter }); }

    PeopleWorld w;
    ZoomPerson dana = person(1, QStringLiteral("Dana Cole"));
    ZoomPerson otter = person(2, QStringLiteral("Otter AI"));
};

TEST_F(WaitingRoomModelTest, EachButtonAsksTheRunnerForItsOwnActionOnItsOwnPerson)
{
    struct Case {
        const char* what;
        std::function<void(WaitingRoomModel&)> press;
        QString logId; // what the activity log names the action
        QString resultId; // what its outcome is recorded under
    };
    const QList<Case> cases {
        { "a row's admit", [this](WaitingRoomModel& m) { m.admit(dana); },
            QStringLiteral("do:admit@zoom-link"), QStringLiteral("person:1") },
        { "a flagged row's remove", [this](WaitingRoomModel& m) { m.turnAway(otter); },
            QStringLiteral("do:turn-away@zoom-link"), QStringLiteral("person:2") },
        { "the header's admit, notetakers held", [](WaitingRoomModel& m) { m.admitWaiting(); },
            QStringLiteral("do:admit-people@zoom-link"), QStringLiteral("admit-people") },
        { "admit everyone, notetakers too", [](WaitingRoomModel& m) { m.admitEveryone(); },
            QStringLiteral("do:admit-all@zoom-link"), QStringLiteral("admit-all") },
    };
    WaitingRoomModel model(w.runner, w.link);
    // One model serves all four cases. expectRan() settles the queue and reads the last log line,
    // so a case has to finish before the next one presses. It compares ids and does not ask
    // whether the action succeeded.
    for (const Case& c : cases) {
        c.press(model);
        w.expectRan(c.logId, c.resultId, c.what);
    }
}

TEST_F(WaitingRoomModelTest, ARowUnderWayShowsBusyUntilItsActionEnds)
{
    WaitingRoomModel model(w.runner, w.link);
    model.setExpanded(true);
    int changes = 0;
    QObject::connect(&model, &WaitingRoomModel::changed, [&] { ++changes; });
    // With the queue held, the admit waits behind the send and the busy state can be read. Without
    // this it might be over by then.
    w.busyQueue();
    model.admit(dana);
    w.h.pumpMain();
    // How many times the model reports is left open; it has to do so at least once, or a card
    // would not redraw the row.
    EXPECT_GT(changes, 0);
    ASSERT_EQ(model.state().rows.size(), 2);
    EXPECT_TRUE(model.state().rows[0].busy);
    EXPECT_FALSE(model.state().rows[1].busy);
    w.freeQueue();
    EXPECT_FALSE(model.state().rows[0].busy);
}

TEST_F(WaitingRoomModelTest, FoldingTheListChangesWhatShowsAndSaysSoOnce)
{
    WaitingRoomModel model(w.runner, w.link);
    QStringList heard;
    QObject::connect(&model, &WaitingRoomModel::changed, [&] { heard << QStringLiteral("changed"); });
    QObject::connect(&model, &WaitingRoomModel::expandedChanged, [&] {
        // The card reads the new state when told the list folded.
        heard << (model.state().rows.isEmpty() ? QStringLiteral("folded") : QStringLiteral("unfolded"));
    });

    EXPECT_FALSE(model.expanded());
    EXPECT_TRUE(model.state().rows.isEmpty());
    // The summary is there because Otter is flagged; it stands in for the rows while the list is
    // folded.
    EXPECT_TRUE(model.state().summary);

    model.toggleExpanded();
    EXPECT_TRUE(model.expanded());
    EXPECT_EQ(model.state().rows.size(), 2);
    EXPECT_FALSE(model.state().summary);
    EXPECT_EQ(model.state().chevron, QStringLiteral("chevron.up"));

    model.setExpanded(true); // already unfolded: nothing to say
    model.toggleExpanded();
    EXPECT_FALSE(model.expanded());
    EXPECT_TRUE(model.state().rows.isEmpty());
    // Three calls give four entries: two for each toggle and none for the repeated
    // setExpanded(true). "changed" comes before the fold signal in both pairs.
    EXPECT_EQ(heard,
        (QStringList { QStringLiteral("changed"), QStringLiteral("unfolded"), QStringLiteral("changed"),
            QStringLiteral("folded") }));
}

} // namespace
} // namespace larkspan
