/*
 * Draws the people finder, the waiting-room card and the connection section as they look in
 * various meeting states and saves the pictures in light and dark. Each block builds its own
 * PeopleWorld, puts its link and finder into the wanted state, and then makes the view and hands
 * it to shoot(), which frames it, sizes it and saves it. The tests check that a picture file
 * exists, not what it shows, so a wrong look has to be spotted by eye.
 */
#include "people_views_fixture.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "zoomlink/views/people_finder.h"
#include "zoomlink/views/waiting_room_section.h"
#include "zoomlink/views/zoom_connection_section.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QVBoxLayout>

namespace larkspan {
namespace {

using testing::host;
using testing::Kind;
using testing::PeopleWorld;
using testing::person;

// The view on a window-coloured backdrop as wide as where it lives.
std::unique_ptr<QWidget> framed(QWidget* view, int width)
{
    auto frame = std::make_unique<QWidget>();
    frame->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(10, 8, 10, 8);
    // Adding the view to the layout makes the frame its parent, so the view is deleted with the
    // frame and callers pass a bare new.
    layout->addWidget(view);
    frame->setFixedWidth(width);
    frame->adjustSize();
    return frame;
}

void shoot(QWidget* view, int width, const QString& name, bool dark)
{
    // The frame goes at the end of this function and takes the view with it, before the caller's
    // PeopleWorld that the view was built on.
    auto frame = framed(view, width);
    // Wrapped text is as tall as its width makes it.
    frame->layout()->activate();
    // The greater of the two heights is used, so a view whose minimum is taller than its height
    // for this width is not squeezed.
    if (frame->hasHeightForWidth())
        frame->setFixedHeight(std::max(frame->heightForWidth(width), frame->minimumSizeHint().height()));
    const QString full = name + QStringLiteral("-") + testing::Appearance::name(dark);
    EXPECT_TRUE(QFileInfo::exists(testing::saveScreenshot(frame.get(), full))) << full.toStdString();
}

QList<ZoomPerson> meetingPeople()
{
    // The tests pick people by position, so the order matters. The query "ann" is found in Ann
    // Lee, Annabel and Joanna, but not in Me Host or Bob Stone.
    return { host(1, QStringLiteral("Me Host")), person(2, QStringLiteral("Ann Lee"), true, true),
        person(3, QStringLiteral("Annabel Featherstonehaugh-Whittington"), false),
        person(4, QStringLiteral("Joanna Park")), person(5, QStringLiteral("Bob Stone")) };
}

TEST(PeopleViewsScreenshots, Finder)
{
    for (const bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        {
            PeopleWorld w;
            w.connect(meetingPeople());
            shoot(new PeopleFinder(w.runner, w.link, w.finder, true, &w.edit), 260,
                QStringLiteral("people-finder-closed"), dark);
        }
        {
            PeopleWorld w;
            w.connect(meetingPeople());
            w.finder.setQuery(QStringLiteral("ann"));
            w.finder.setOpen(true);
            // The queue must be held before the spotlight is asked for, or the action could end
            // before the picture is taken and no spinner would show.
            w.busyQueue();
            w.runner.spotlight(meetingPeople()[3]); // a spinner on a later hit
            w.h.pumpMain();
            shoot(new PeopleFinder(w.runner, w.link, w.finder, true, &w.edit), 260,
                QStringLiteral("people-finder-open-hits"), dark);
            // Lets the held send and the spotlight behind it finish while the world they use still
            // exists.
            w.freeQueue();
        }
        {
            PeopleWorld w;
            w.connect(meetingPeople());
            w.link.setSpotlighted({ meetingPeople()[1], meetingPeople()[4] });
            w.finder.setQuery(QStringLiteral("xyz"));
            w.finder.setOpen(true);
            shoot(new PeopleFinder(w.runner, w.link, w.finder, false, &w.edit), 420,
                QStringLiteral("people-finder-spotlighted-no-match"), dark);
        }
    }
}

TEST(PeopleViewsScreenshots, WaitingRoom)
{
    // Seven people are one more than the six rows the card lists, so the unfolded picture also has
    // the line for the rest.
    const QList<ZoomPerson> waiting { person(11, QStringLiteral("Dana Cole")),
        person(12, QStringLiteral("Otter AI")), person(13, QString()),
        person(14, QStringLiteral("Tomás Ortega")), person(15, QStringLiteral("Priya Raman")),
        person(16, QStringLiteral("Eli Moss")), person(17, QStringLiteral("Sam Park")) };
    for (const bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        for (const bool expanded : { false, true }) {
            PeopleWorld w;
            w.link.setWaiting(waiting);
            auto* card = new WaitingRoomSection(w.runner, w.link, true);
            card->setExpanded(expanded);
            shoot(card, 260,
                expanded ? QStringLiteral("waiting-room-expanded") : QStringLiteral("waiting-room-collapsed"),
                dark);
        }
        PeopleWorld w;
        // Takes position 0 and then positions 3 and 4: Dana Cole, Tomás Ortega and Priya Raman.
        // Otter AI and the person without a name are left out.
        w.link.setWaiting(waiting.mid(0, 1) + waiting.mid(3, 2));
        auto* card = new WaitingRoomSection(w.runner, w.link, true);
        card->setExpanded(true);
        shoot(card, 260, QStringLiteral("waiting-room-no-notetakers"), dark);
    }
}

TEST(PeopleViewsScreenshots, ConnectionSection)
{
    for (const bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        {
            PeopleWorld w;
            // PeopleWorld starts out linked and connected, so both have to be undone to look
            // signed out.
            w.link.setIsLinked(false);
            w.link.setState(ZoomLink::State::of(Kind::signedOut));
            shoot(new ZoomConnectionSection(w.runner, w.link), 560,
                QStringLiteral("zoom-connection-signed-out"), dark);
        }
        {
            PeopleWorld w;
            // The link stays set here: this is a saved sign-in that has stopped working, not a
            // missing one.
            w.link.setState(ZoomLink::State::problem(
                QStringLiteral("Zoom didn't accept the saved sign-in — connect again to continue")));
            shoot(new ZoomConnectionSection(w.runner, w.link), 560,
                QStringLiteral("zoom-connection-problem-linked"), dark);
        }
        {
            PeopleWorld w;
            shoot(new ZoomConnectionSection(w.runner, w.link), 560,
                QStringLiteral("zoom-connection-connected"), dark);
        }
    }
}

} // namespace
} // namespace larkspan
