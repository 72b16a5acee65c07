#include "compositor.h"
#include "manual_motion.h"
#include "people_views_fixture.h"
#include "scoped_appearance.h"
#include "screen_pixels.h"
#include "zoomlink/views/waiting_room_section.h"

#include <gtest/gtest.h>
#include <QVBoxLayout>
#include <QWindow>

namespace larkspan {
namespace {

using testing::PeopleWorld;
using testing::person;

// The waiting-room card in a window on the test's X server with a compositor beside the window
// manager, its fades on the manual clock: each frame the test asks for is painted by Qt,
// composited by picom and read back from the screen, however slow the machine.
class WaitingRoomMotionOnScreen : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(compositor.running());
        ASSERT_TRUE(testing::Compositor::drawsTheGrabs()) << "the grabs are not the compositor's picture";
    }

    // A window holding the card, with Dana Cole waiting and the card's fade-in over.
    struct Shown {
        QWidget window;
        WaitingRoomSection* card = nullptr;
    };
    std::unique_ptr<Shown> show(const bool& reduceMotion)
    {
        w.link.setWaiting({});
        auto shown = std::make_unique<Shown>();
        auto* layout = new QVBoxLayout(&shown->window);
        shown->card = new WaitingRoomSection(w.runner, w.link, true);
        shown->card->setMotion(testing::manualMotion(w.h.clock, reduceMotion));
        layout->addWidget(shown->card);
        layout->addStretch(1);
        shown->window.setGeometry(140, 100, 340, 200);
        shown->window.show();
        EXPECT_TRUE(testing::eventually([&] { return shown->window.windowHandle()->isExposed(); }));
        w.link.setWaiting({ person(1, QStringLiteral("Dana Cole")) });
        testing::stepFrames(w.h.clock, 0.5);
        return shown;
    }

    testing::Compositor compositor;
    PeopleWorld w;
};

// The last person let in: the card fades out where it stood (part way it is a blend of the card
// and what lies beneath), then goes, leaving the window a window without motion would show. With
// Reduce Motion every frame is that one.
TEST_P(WaitingRoomMotionOnScreen, TheCardFadesOutWhenTheLastPersonIsLetIn)
{
    const bool reduce = GetParam();
    for (const bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        const QString look = testing::Appearance::name(dark);
        SCOPED_TRACE(look.toStdString());
        QImage still;
        {
            const bool off = true;
            auto shown = show(off);
            w.link.setWaiting({});
            testing::stepFrames(w.h.clock, 0);
            ASSERT_FALSE(shown->card->hasContent());
            still = testing::settledScreen(&shown->window);
        }
        auto shown = show(reduce);
        const QImage first = testing::settledScreen(&shown->window);
        const QRect place(
            shown->card->card()->mapTo(&shown->window, QPoint(0, 0)), shown->card->card()->size());
        const QColor drawn = testing::meanColour(first, place);
        const QColor beneath = testing::meanColour(still, place);
        ASSERT_GT(testing::colourDistance(drawn, beneath), 8) << "the card shows before it goes";

        w.link.setWaiting({});
        bool seenFading = false;
        double t = 0;
        for (const int frame : { 0, 4, 8, 10 }) {
            testing::stepFrames(w.h.clock, frame / 60.0 - t);
            t = frame / 60.0;
            const QImage seen = testing::settledScreen(&shown->window);
            if (reduce) {
                EXPECT_LT(testing::pictureDifference(seen, still), 0.5) << "frame " << frame;
                EXPECT_LT(testing::pictureDifference(seen, still, place), 0.5) << "frame " << frame;
                continue;
            }
            const double share = testing::shareOfTheWay(drawn, beneath, testing::meanColour(seen, place));
            seenFading |= share > 0.05 && share < 0.95;
            // Only the card's own place changes while it fades.
            EXPECT_LT(testing::pictureDifference(seen.copy(0, place.bottom() + 1, seen.width(), 40),
                          first.copy(0, place.bottom() + 1, first.width(), 40)),
                0.5);
            if (frame == 8) {
                testing::saveScreenPicture(seen, QStringLiteral("waiting-room-motion-mid-fade-out-") + look);
            }
        }
        EXPECT_EQ(seenFading, !reduce);

        testing::stepFrames(w.h.clock, 1);
        EXPECT_FALSE(shown->card->hasContent());
        EXPECT_LT(testing::pictureDifference(testing::settledScreen(&shown->window), still), 0.5)
            << "ends as without motion";
    }
}

INSTANTIATE_TEST_SUITE_P(ReduceMotion, WaitingRoomMotionOnScreen, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "ReduceMotionOn" : "MotionOn"; });

} // namespace
} // namespace larkspan
