/*
 * Drives a QuickPanelView on a fake zoom link and checks when the waiting room and people finder
 * slots show, how the measured height follows them, and what closes the finder. The first three
 * tests publish state through w.zoom and w.finder, call relayout(), then read the slots. The
 * finder's open state is tied to w.edit, so the tests read both. The last test builds worlds of
 * its own and saves a picture of each.
 */
#include "panels/quick_panel_view.h"
#include "quick_panel_fixture.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "zoomlink/views/people_finder.h"
#include "zoomlink/views/waiting_room_section.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

namespace larkspan {
namespace {

using Kind = ZoomLink::State::Kind;
using testing::QuickPanelWorld;

ZoomPerson someone(std::uint64_t id, const QString& name, bool isMe = false)
{
    ZoomPerson p;
    p.id = id;
    p.name = name;
    p.isMe = isMe;
    p.videoOn = true;
    return p;
}

// Ann Lee and Anna Berg both contain the "ann" that the tests search for, and Me Host does not.
// The ids 1 to 5 stay distinct across the people in the meeting and those waiting.
void connectMeeting(testing::SettableZoomLink& zoom)
{
    zoom.setState(ZoomLink::State::of(Kind::connected));
    zoom.setInMeeting(true);
    zoom.setPeople({ someone(1, QStringLiteral("Me Host"), true), someone(2, QStringLiteral("Ann Lee")),
        someone(3, QStringLiteral("Anna Berg")) });
    zoom.setWaiting({ someone(4, QStringLiteral("Dana Cole")), someone(5, QStringLiteral("Otter AI")) });
}

// sendEvent delivers the key before it returns, so the caller can check the result on its next
// line. It doesn't take ownership, which is why the event may live on the stack. A widget that
// ignores the key passes it on to its parent.
void pressEscape(QWidget* target)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &escape);
}

struct PanelPeopleTest : ::testing::Test {
    // Ownership of the model passes to the view through release(), so tests reach the model
    // through the view from here on. The first relayout gives lastMeasuredHeight() a value to
    // compare with.
    QuickPanelView& make()
    {
        w.makeModel(true);
        view = std::make_unique<QuickPanelView>(w.model.release());
        relayout();
        return *view;
    }
    // Measuring comes last, after pending work has run, so that the height includes what the test
    // just published.
    void relayout()
    {
        w.advance(0);
        w.pump();
        view->measure();
    }
    // Declared before the view, so the view is destroyed first, while the world it was built on
    // still exists.
    QuickPanelWorld w;
    std::unique_ptr<QuickPanelView> view;
};

TEST_F(PanelPeopleTest, UnavailableConnectionLeavesThePanelAsItWas)
{
    QuickPanelView& v = make();
    const double height = v.lastMeasuredHeight();
    EXPECT_TRUE(v.waitingRoomSlot()->isHidden());
    EXPECT_TRUE(v.peopleFinderSlot()->isHidden());

    // Whatever else it publishes, an unavailable connection shows nothing.
    w.zoom.setInMeeting(true);
    w.zoom.setPeople({ someone(1, QStringLiteral("Me"), true), someone(2, QStringLiteral("Ann Lee")) });
    w.zoom.setWaiting({ someone(4, QStringLiteral("Dana Cole")) });
    w.finder.setOpen(true);
    relayout();
    EXPECT_TRUE(v.waitingRoomSlot()->isHidden());
    EXPECT_TRUE(v.peopleFinderSlot()->isHidden());
    EXPECT_EQ(v.lastMeasuredHeight(), height);
    // The finder's query is open here, yet that doesn't count as editing without a connection; the
    // same call in a connected meeting does.
    EXPECT_FALSE(w.edit.editing());
}

TEST_F(PanelPeopleTest, AConnectedMeetingBringsBothSectionsAndTheFinderJoinsEscape)
{
    QuickPanelView& v = make();
    const double before = v.lastMeasuredHeight();
    connectMeeting(w.zoom);
    relayout();
    EXPECT_FALSE(v.waitingRoomSlot()->isHidden());
    EXPECT_FALSE(v.peopleFinderSlot()->isHidden());
    EXPECT_GT(v.lastMeasuredHeight(), before);

    // Unfolding the waiting list makes the panel measure itself again.
    auto* card = v.waitingRoomSlot()->findChild<WaitingRoomSection*>();
    ASSERT_NE(card, nullptr);
    const double collapsed = v.lastMeasuredHeight();
    card->toggleExpanded();
    relayout();
    // Compared with the height before unfolding: the new height must also have been asked for as a
    // resize.
    EXPECT_GT(w.resizes.last(), collapsed);

    auto* finder = v.peopleFinderSlot()->findChild<PeopleFinder*>();
    ASSERT_NE(finder, nullptr);
    finder->openFinder();
    w.finder.setQuery(QStringLiteral("ann"));
    EXPECT_TRUE(finder->holdsEscLock());
    // Escape in the field reaches the panel: the finder closes, and the panel stays.
    pressEscape(finder->field());
    EXPECT_FALSE(w.finder.open());
    EXPECT_EQ(w.finder.query(), QString());
    EXPECT_FALSE(w.edit.editing());
    EXPECT_FALSE(w.calls.contains(QStringLiteral("hide")));
    // With the finder closed, the second Escape goes to the panel itself and hides it.
    pressEscape(&v);
    EXPECT_TRUE(w.calls.contains(QStringLiteral("hide")));
}

TEST_F(PanelPeopleTest, TheMeetingEndingClosesTheFinder)
{
    QuickPanelView& v = make();
    connectMeeting(w.zoom);
    w.finder.setQuery(QStringLiteral("ann"));
    w.finder.setOpen(true);
    EXPECT_TRUE(w.edit.editing());
    // The connection stays up and just the meeting ends, which separates the two sections: the
    // finder goes, the waiting room stays.
    w.zoom.setInMeeting(false);
    relayout();
    EXPECT_FALSE(w.finder.open());
    EXPECT_FALSE(w.edit.editing());
    EXPECT_TRUE(v.peopleFinderSlot()->isHidden());
    EXPECT_FALSE(v.waitingRoomSlot()->isHidden()); // people still wait to be let in
}

TEST_F(PanelPeopleTest, Screenshots)
{
    // Two appearances times two styles give four pictures, each from a fresh world filled before
    // its model is made.
    for (const bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        for (const bool compact : { true, false }) {
            QuickPanelWorld world;
            world.setItems({ QuickItem::preset(QStringLiteral("hello"), QStringLiteral("1")) });
            connectMeeting(world.zoom);
            world.zoom.setSpotlighted({ someone(3, QStringLiteral("Anna Berg")) });
            world.finder.setQuery(QStringLiteral("ann"));
            world.finder.setOpen(true);
            world.makeModel(compact);
            QuickPanelView v(world.model.release());
            world.advance(0);
            world.pump();
            v.measure();
            v.resize(v.width(), int(quickPanelHeight(v.lastMeasuredHeight(), 900)));
            const QString name = QStringLiteral("quick-panel-%1-people-%2")
                                     .arg(compact ? QStringLiteral("edge") : QStringLiteral("floating"),
                                         testing::Appearance::name(dark));
            EXPECT_TRUE(QFileInfo::exists(testing::saveScreenshot(&v, name))) << name.toStdString();
        }
    }
}

} // namespace
} // namespace larkspan
