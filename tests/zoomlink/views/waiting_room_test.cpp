/*
 * Tests the waiting-room card from its pure state up to its animations. The first group calls
 * waitingRoomState() on hand-made inputs and checks texts, limits and flags, with no runner or
 * widget involved. The next clicks the real card's buttons while the queue is held, then frees it
 * and looks up the recorded results. The last group runs with motion on and with it reduced,
 * moving a manual clock frame by frame, so the fades and the spring can be watched midway and must
 * end in the same resting state.
 */
#include "manual_motion.h"
#include "people_views_fixture.h"
#include "screenshot.h"
#include "ui/motion_effect.h"
#include "ui/panel_icon_button.h"
#include "ui/panel_labels.h"
#include "zoomlink/views/waiting_room_section.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace larkspan {
namespace {

using testing::Kind;
using testing::PeopleWorld;
using testing::person;

// Ids run up from firstId and the name carries the id, so guests(3) is Guest 1 to Guest 3. None of
// these names is taken for a notetaker, which the tests with nobody flagged rely on.
QList<ZoomPerson> guests(int count, int firstId = 1)
{
    QList<ZoomPerson> list;
    for (int i = 0; i < count; ++i)
        list << person(firstId + i, QStringLiteral("Guest ") + QString::number(firstId + i));
    return list;
}

// Sets just the fields these tests vary or need; the rest keep their defaults. The meeting is on
// in every case, so a hidden card is down to the connection state or an empty list.
ZoomLinkInputs waitingView(const QList<ZoomPerson>& waiting, Kind kind = Kind::connected)
{
    ZoomLinkInputs v;
    v.state = ZoomLink::State::of(kind);
    v.inMeeting = true;
    v.waiting = waiting;
    return v;
}

TEST(WaitingRoomState, ShowsOnlyWhileConnectedWithSomeoneWaiting)
{
    EXPECT_FALSE(waitingRoomState(waitingView({}), {}, false).visible);
    EXPECT_TRUE(waitingRoomState(waitingView(guests(1)), {}, false).visible);
    // Two people wait and the list is unfolded in these cases, so nothing but the connection state
    // can be what hides the card.
    for (const Kind kind : { Kind::unavailable, Kind::signedOut, Kind::connecting, Kind::waitingForZoom })
        EXPECT_FALSE(waitingRoomState(waitingView(guests(2), kind), {}, true).visible);
}

TEST(WaitingRoomState, ListsAtMostSixAndCountsTheRest)
{
    struct Case {
        int waiting;
        int rows;
        std::optional<QString> more;
    };
    // The cases sit around the limit: six people fill the list with no extra line, while the
    // seventh gives six rows and "and 1 more". The count in the header still says "7 waiting".
    for (const Case& c : QList<Case> { { 3, 3, {} }, { 6, 6, {} }, { 7, 6, QStringLiteral("and 1 more") },
             { 10, 6, QStringLiteral("and 4 more") } }) {
        const WaitingRoomState m = waitingRoomState(waitingView(guests(c.waiting)), {}, true);
        EXPECT_EQ(m.rows.size(), c.rows) << c.waiting;
        EXPECT_EQ(m.more, c.more) << c.waiting;
        EXPECT_EQ(m.count, QString::number(c.waiting) + QStringLiteral(" waiting"));
        // Collapsed, no rows at all.
        EXPECT_TRUE(waitingRoomState(waitingView(guests(c.waiting)), {}, false).rows.isEmpty());
    }
}

// The same three people are looked at folded and then unfolded, since the summary belongs to the
// folded card and the reasons, remove buttons and admit-everyone button to the unfolded one.
TEST(WaitingRoomState, NotetakersChangeTheHeaderButtonTheSummaryAndTheRows)
{
    const ZoomPerson otter = person(2, QStringLiteral("Otter AI"));
    const QList<ZoomPerson> one { person(1, QStringLiteral("Dana Cole")), otter,
        person(3, QStringLiteral("Eli Moss")) };

    WaitingRoomState m = waitingRoomState(waitingView(one), {}, false);
    EXPECT_EQ(m.count, QStringLiteral("3 waiting"));
    EXPECT_EQ(m.chevron, QStringLiteral("chevron.down"));
    EXPECT_EQ(m.admitTitle, QStringLiteral("Admit people"));
    EXPECT_EQ(m.admitHelp, QStringLiteral("Let people in — notetakers stay in the waiting room"));
    EXPECT_EQ(m.summary, QStringLiteral("1 will stay waiting — likely notetaker"));
    // Admitting everyone is offered when the list is unfolded and someone is flagged. Here the
    // second holds but not the first; with the plain guests further down it is the other way
    // round.
    EXPECT_FALSE(m.admitEveryone);

    m = waitingRoomState(waitingView(one), {}, true);
    EXPECT_EQ(m.chevron, QStringLiteral("chevron.up"));
    // Unfolded, the flagged row gives its own reason, so the summary gives way.
    EXPECT_FALSE(m.summary);
    ASSERT_EQ(m.rows.size(), 3);
    EXPECT_TRUE(m.admitEveryone);
    EXPECT_EQ(m.rows[1].reasonLine, QStringLiteral("notetaker · otter ai"));
    EXPECT_TRUE(m.rows[1].removable);
    EXPECT_EQ(m.rows[1].removeLabel, QStringLiteral("Remove Otter AI from the waiting room"));
    EXPECT_FALSE(m.rows[0].reasonLine);
    EXPECT_FALSE(m.rows[0].removable);
    EXPECT_EQ(m.rows[0].admitHelp, QStringLiteral("Let Dana Cole in"));
    EXPECT_EQ(m.rows[0].admitLabel, QStringLiteral("Admit Dana Cole"));

    // Two flagged, one of them with no readable name.
    const QList<ZoomPerson> two { otter, person(4, QStringLiteral("!!!")) };
    m = waitingRoomState(waitingView(two), {}, false);
    EXPECT_EQ(m.summary, QStringLiteral("2 will stay waiting — likely notetakers"));
    m = waitingRoomState(waitingView(two), {}, true);
    // This reason stands by itself, without the "notetaker" lead that a matched name gets.
    EXPECT_EQ(m.rows[1].reasonLine, QStringLiteral("no readable name"));

    // Nobody flagged.
    m = waitingRoomState(waitingView(guests(3)), {}, false);
    EXPECT_EQ(m.admitTitle, QStringLiteral("Admit all"));
    EXPECT_EQ(m.admitHelp, QStringLiteral("Let everyone in"));
    EXPECT_FALSE(m.summary);
    m = waitingRoomState(waitingView(guests(3)), {}, true);
    EXPECT_FALSE(m.admitEveryone);
    for (const WaitingRowState& row : m.rows)
        EXPECT_FALSE(row.removable);
}

TEST(WaitingRoomState, EveryWaitingPersonIsScreenedNotOnlyTheListedRows)
{
    QList<ZoomPerson> waiting = guests(7);
    // The notetaker is eighth in line, beyond the six rows that are listed. Screening the listed
    // rows alone would find nobody, and the header would offer "Admit all" and let it in
    // unannounced.
    waiting << person(8, QStringLiteral("Otter AI"));
    for (const bool expanded : { false, true }) {
        const WaitingRoomState m = waitingRoomState(waitingView(waiting), {}, expanded);
        EXPECT_EQ(m.flagged, 1);
        EXPECT_EQ(m.admitTitle, QStringLiteral("Admit people"));
        // The button appears although the flagged person has no row of their own to show why.
        EXPECT_EQ(m.admitEveryone, expanded);
        if (!expanded)
            EXPECT_EQ(m.summary, QStringLiteral("1 will stay waiting — likely notetaker"));
    }
    // A repeated id: the first flagged entry's reason stands.
    const QHash<std::uint64_t, QString> flags = waitingRoom::flags({ person(5, QStringLiteral("Dana Cole")),
        person(5, QStringLiteral("Otter AI")), person(5, QStringLiteral("!!!")) });
    // Dana Cole's entry gives no reason, Otter AI's sets "otter ai", and the "!!!" entry after it
    // does not replace that with "no readable name".
    EXPECT_EQ(flags, (QHash<std::uint64_t, QString> { { 5, QStringLiteral("otter ai") } }));
}

TEST(WaitingRoomState, AnEmptyNameReadsUnnamedAndThem)
{
    // The second argument holds the ids of actions in flight. "person:1" matches the row of the
    // person with id 1, which makes it busy.
    const WaitingRoomState m
        = waitingRoomState(waitingView({ person(1, QString()) }), { QStringLiteral("person:1") }, true);
    ASSERT_EQ(m.rows.size(), 1);
    EXPECT_EQ(m.rows[0].name, QStringLiteral("Unnamed"));
    EXPECT_EQ(m.rows[0].admitHelp, QStringLiteral("Let them in"));
    EXPECT_TRUE(m.rows[0].busy);
}

// ---- the card on the test connection

TEST(WaitingRoomSectionView, ButtonsRunTheirActionsAndTheHeaderUnfoldsTheList)
{
    // The world is declared before the card so that it outlives it; the card works on its runner
    // and link.
    PeopleWorld w;
    const ZoomPerson otter = person(2, QStringLiteral("Otter AI"));
    w.link.setWaiting({ person(1, QStringLiteral("Dana Cole")), otter });
    WaitingRoomSection card(w.runner, w.link, true);
    EXPECT_TRUE(card.hasContent());
    EXPECT_EQ(card.maxRows(), 6);
    EXPECT_FALSE(card.expanded());
    EXPECT_EQ(card.summaryText(), QStringLiteral("1 will stay waiting — likely notetaker"));
    EXPECT_TRUE(card.rows().isEmpty());

    card.headerToggle()->click();
    EXPECT_TRUE(card.expanded());
    ASSERT_EQ(card.rows().size(), 2);
    EXPECT_EQ(card.summaryText(), QString());

    // Holding the queue before the first click keeps the actions in flight, so the spinner and the
    // in-flight ids can be checked between clicks.
    w.busyQueue();
    // Row buttons: admit for everyone, remove only for the flagged person.
    EXPECT_EQ(card.rows()[0]->findChild<PanelIconButton*>(QStringLiteral("remove")), nullptr);
    auto* remove = card.rows()[1]->findChild<PanelIconButton*>(QStringLiteral("remove"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove from the waiting room"));
    remove->click();
    w.h.pumpMain();
    EXPECT_TRUE(w.runner.inFlight().contains(QStringLiteral("person:2")));
    // Clears away rows that are due for deletion. The rows are asked for again afterwards, as a
    // pointer taken before the click may belong to a row that is gone.
    w.pump();
    EXPECT_NE(card.rows()[1]->findChild<MiniSpinner*>(), nullptr);
    auto* admit = card.rows()[0]->findChild<PanelIconButton*>(QStringLiteral("admit"));
    ASSERT_NE(admit, nullptr);
    EXPECT_EQ(admit->toolTip(), QStringLiteral("Let Dana Cole in"));
    admit->click();
    w.h.pumpMain();
    EXPECT_TRUE(w.runner.inFlight().contains(QStringLiteral("person:1")));

    card.admitButton()->click();
    // This button is there because the list is unfolded and Otter AI is flagged.
    card.admitEveryoneButton()->click();
    w.freeQueue();
    // This build's connection refuses them all; each is reported under its own id.
    for (const QString& id : { QStringLiteral("person:1"), QStringLiteral("person:2"),
             QStringLiteral("admit-people"), QStringLiteral("admit-all") }) {
        const auto result = w.h.records.result(id);
        ASSERT_TRUE(result) << id.toStdString();
        EXPECT_FALSE(result->ok) << id.toStdString();
    }
    // A refused action must leave the in-flight set too, or its row would keep spinning.
    EXPECT_TRUE(w.runner.inFlight().isEmpty());

    // Everyone let in: the card goes.
    w.link.setWaiting({});
    EXPECT_FALSE(card.hasContent());
}

} // namespace
} // namespace larkspan

namespace larkspan {
namespace {

// The card in a panel on screen, its animations on the harness's manual clock.
class WaitingRoomMotion : public ::testing::TestWithParam<bool> {
protected:
    // The window is shown while nobody waits, so the first person a test adds is what brings the
    // card in. From then on the animations move when stepFrames() advances the clock.
    void SetUp() override
    {
        reduce = GetParam();
        auto* layout = new QVBoxLayout(&window);
        card = new WaitingRoomSection(w.runner, w.link, true);
        card->setMotion(testing::manualMotion(w.h.clock, reduce));
        layout->addWidget(card);
        window.show();
    }
    // Null while no fade is running: the effect is put on the card for the fade and taken off at
    // its end.
    MotionEffect* cardEffect() const { return qobject_cast<MotionEffect*>(card->card()->graphicsEffect()); }
    // Leaves out both ends, so an effect resting at 0 or 1 does not count as a fade in progress.
    static bool between(qreal v) { return v > 0.001 && v < 0.999; }

    bool reduce = false;
    // The window comes after the world and is therefore destroyed first, taking the card with it
    // while the runner and link still exist.
    PeopleWorld w;
    QWidget window;
    WaitingRoomSection* card = nullptr;
};

// The card fades in when someone starts waiting and out when the last one is let in; the
// frames in between are seen only with motion on, and either way it ends as without motion.
TEST_P(WaitingRoomMotion, TheCardFadesInAndOut)
{
    EXPECT_FALSE(card->hasContent());
    w.link.setWaiting({ person(1, QStringLiteral("Dana Cole")) });
    EXPECT_TRUE(card->hasContent());
    bool seenFadingIn = false;
    testing::stepFrames(w.h.clock, 0.5, [&] {
        if (cardEffect())
            seenFadingIn |= between(cardEffect()->opacity());
        // More people arriving do not fade it again.
        w.link.setWaiting({ person(1, QStringLiteral("Dana Cole")), person(2, QStringLiteral("Eli Moss")) });
    });
    // With motion reduced no frame may be part way; with motion on at least one must be.
    EXPECT_EQ(seenFadingIn, !reduce);
    EXPECT_EQ(cardEffect(), nullptr);

    w.link.setWaiting({});
    bool seenFadingOut = false;
    // Counts the part-way frames alone and saves the fourth. With motion reduced there are none,
    // so no picture is written.
    int frame = 0;
    testing::stepFrames(w.h.clock, 0.5, [&] {
        if (cardEffect() && between(cardEffect()->opacity())) {
            seenFadingOut = true;
            // Clicks go past a card that is on its way out.
            EXPECT_TRUE(card->card()->testAttribute(Qt::WA_TransparentForMouseEvents));
            if (++frame == 4)
                testing::saveScreenshot(&window, QStringLiteral("waiting-room-motion-fade-out-mid"));
        }
    });
    EXPECT_EQ(seenFadingOut, !reduce);
    EXPECT_FALSE(card->hasContent());
    EXPECT_FALSE(card->isVisibleTo(&window));
    EXPECT_EQ(cardEffect(), nullptr);
    // If this stayed set, the card would let clicks through when it next appeared.
    EXPECT_FALSE(card->card()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_P(WaitingRoomMotion, SomeoneArrivingDuringTheFadeOutKeepsTheCard)
{
    w.link.setWaiting({ person(1, QStringLiteral("Dana Cole")) });
    testing::stepFrames(w.h.clock, 0.5);
    w.link.setWaiting({});
    // With motion on, this stops part way through the fade-out. With motion reduced the card has
    // already gone and has to come back.
    testing::stepFrames(w.h.clock, 0.1);
    w.link.setWaiting({ person(2, QStringLiteral("Eli Moss")) });
    // Long enough for the old fade to have ended. If its ending still took effect, it would hide
    // the card that Eli Moss now needs.
    testing::stepFrames(w.h.clock, 0.5);
    EXPECT_TRUE(card->hasContent());
    EXPECT_EQ(cardEffect(), nullptr);
    EXPECT_FALSE(card->card()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// Unfolding the list springs the rows into place from under the header; they stand where they
// belong from the first frame, so a press lands on them at once.
TEST_P(WaitingRoomMotion, UnfoldingSpringsTheRowsIntoPlace)
{
    w.link.setWaiting({ person(1, QStringLiteral("Dana Cole")), person(2, QStringLiteral("Otter AI")) });
    testing::stepFrames(w.h.clock, 0.5);
    card->headerToggle()->click();
    ASSERT_EQ(card->rows().size(), 2);
    // The rows share one parent, and the effect sits on that box, so they move together.
    QWidget* rowBox = card->rows()[0]->parentWidget();
    // The place is recorded after this, since a geometry read before the new layout would not be
    // the final one.
    QCoreApplication::processEvents(); // the card lays itself out again
    const QRect finalPlace = rowBox->geometry();
    bool seenSpringing = false;
    bool seenPastPlace = false;
    testing::stepFrames(w.h.clock, 1.0, [&] {
        // The movement is in the effect's offset and opacity, not in the widget's geometry, which
        // is why the rows can be pressed where they will come to rest.
        EXPECT_EQ(rowBox->geometry(), finalPlace);
        if (auto* e = qobject_cast<MotionEffect*>(rowBox->graphicsEffect())) {
            // A negative offset draws the box above its place, towards the header. It has to be
            // part-way opaque in the same frame to count.
            seenSpringing |= between(e->opacity()) && e->offset().y() < 0;
            seenPastPlace |= e->offset().y() > 0.5;
        }
    });
    EXPECT_EQ(seenSpringing, !reduce);
    EXPECT_FALSE(seenPastPlace); // damping 0.85 barely overshoots: well under a pixel
    EXPECT_EQ(rowBox->graphicsEffect(), nullptr);
}

// Runs the tests above twice, with false as MotionOn and true as ReduceMotionOn in the test's
// name.
INSTANTIATE_TEST_SUITE_P(ReduceMotion, WaitingRoomMotion, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "ReduceMotionOn" : "MotionOn"; });

} // namespace
} // namespace larkspan
