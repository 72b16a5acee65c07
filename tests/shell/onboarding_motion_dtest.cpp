#include "compositor.h"
#include "manual_motion.h"
#include "onboarding_fixture.h"
#include "platform/desktop.h"
#include "platform/sim/sim_desktop.h"
#include "runner_fixture.h"
#include "scoped_appearance.h"
#include "screen_pixels.h"
#include "shell/onboarding.h"
#include "shell/step_dots.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QWindow>

namespace larkspan {
namespace {

// The first-run window on the test's X server with a compositor beside the window manager, its
// animations on the manual clock: each frame the test asks for is painted by Qt, composited by
// picom and read back from the screen, however slow the machine.
class FirstRunMotionOnScreen : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(compositor.running());
        ASSERT_TRUE(testing::Compositor::drawsTheGrabs()) << "the grabs are not the compositor's picture";
        reduce = GetParam();
        platform::installDesktop(desktop);
        desktop->world().setTrusted(false);
    }
    void TearDown() override { platform::installDesktop(nullptr); }

    std::unique_ptr<OnboardingView> openView(const bool& reduceMotion)
    {
        desktop->world().setTrusted(false);
        auto view = std::make_unique<OnboardingView>(
            *h.runner, testing::onboardingOnTheClock(h.clock, reduceMotion, [] { return true; }));
        view->setGeometry(QRect(QPoint(120, 80), Onboarding::size));
        view->show();
        EXPECT_TRUE(
            testing::eventually([&] { return view->isVisible() && view->windowHandle()->isExposed(); }));
        step(0);
        return view;
    }
    // Lets `seconds` of the window's clock pass, a display frame at a time.
    void step(double seconds)
    {
        testing::stepFrames(h.clock, seconds);
        h.pumpMain();
    }
    static void press(OnboardingView& view, const QString& title)
    {
        auto* button = view.currentPage()->findChild<QPushButton*>(title);
        ASSERT_NE(button, nullptr) << title.toStdString();
        button->click();
    }
    // The screen where the window is, once Qt and the compositor have drawn the last change.
    static QImage onScreen(OnboardingView& view) { return testing::settledScreen(&view); }
    static QRect within(OnboardingView& view, QWidget* part)
    {
        return QRect(part->mapTo(&view, QPoint(0, 0)), part->size());
    }

    testing::Compositor compositor;
    bool reduce = false;
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>();
    testing::RunnerHarness h;
};

// A step forward, as the screen shows it: part way, the pages are both faded (less of either is
// drawn than of a page at rest) and the capsule is between the two marks' widths; at the end the
// window is the one a window without motion shows. With Reduce Motion every frame is that one.
TEST_P(FirstRunMotionOnScreen, AStepForwardFadesThePagesAndSpringsTheDots)
{
    for (const bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        const QString look = testing::Appearance::name(dark);
        SCOPED_TRACE(look.toStdString());
        QImage still;
        {
            const bool off = true;
            auto view = openView(off);
            press(*view, QStringLiteral("Set up in 2 minutes"));
            step(0);
            still = onScreen(*view);
        }
        auto view = openView(reduce);
        const QImage first = onScreen(*view);
        const QRect pageArea = within(*view, view->currentPage());
        const QRect dotsArea = within(*view, view->stepDots()).adjusted(-4, -2, 4, 2);
        const QColor background = testing::commonestColour(first, pageArea);
        auto marks = [&](const QImage& picture) {
            QList<int> widths;
            for (const auto& [from, to] : testing::inkIn(picture, dotsArea, background).columns)
                widths << to - from + 1;
            return widths;
        };
        auto pageInk
            = [&](const QImage& picture) { return testing::inkIn(picture, pageArea, background).weight; };
        const QList<int> firstMarks = marks(first), lastMarks = marks(still);
        ASSERT_EQ(firstMarks.size(), StepDots::count);
        ASSERT_EQ(lastMarks.size(), StepDots::count);
        ASSERT_GT(firstMarks[0], firstMarks[1] + 4) << "the capsule on the first mark";
        ASSERT_GT(lastMarks[1], lastMarks[0] + 4) << "the capsule on the second mark";
        const double restInk = std::min(pageInk(first), pageInk(still));

        press(*view, QStringLiteral("Set up in 2 minutes"));
        bool pagesSeenFading = false;
        bool dotsSeenSpringing = false;
        double t = 0;
        for (const int frame : { 0, 3, 6, 10 }) {
            step(frame / 60.0 - t);
            t = frame / 60.0;
            const QImage seen = onScreen(*view);
            if (reduce) {
                EXPECT_LT(testing::pictureDifference(seen, still), 0.5) << "frame " << frame;
                EXPECT_LT(testing::pictureDifference(seen, still, dotsArea), 0.5) << "frame " << frame;
                continue;
            }
            const QImage page = seen.copy(pageArea);
            pagesSeenFading |= pageInk(seen) < 0.8 * restInk
                && testing::pictureDifference(page, first.copy(pageArea)) > 2
                && testing::pictureDifference(page, still.copy(pageArea)) > 2;
            const QList<int> m = marks(seen);
            dotsSeenSpringing |= m.size() == StepDots::count && m[0] < firstMarks[0] - 1
                && m[0] > lastMarks[0] + 1 && m[1] > firstMarks[1] + 1 && m[1] < lastMarks[1] - 1;
            if (frame == 6)
                testing::saveScreenPicture(seen, QStringLiteral("first-run-motion-mid-page-change-") + look);
        }
        EXPECT_EQ(pagesSeenFading, !reduce);
        EXPECT_EQ(dotsSeenSpringing, !reduce);

        step(2);
        EXPECT_LT(testing::pictureDifference(onScreen(*view), still), 0.5) << "ends as without motion";
    }
}

// The permission arriving, as the screen shows it: the green symbol grows from the centre of its
// place while it fades in, swings a little past its size and settles where a window without
// motion draws it. With Reduce Motion it is there whole from the first frame.
TEST_P(FirstRunMotionOnScreen, TheGrantedSymbolGrowsIn)
{
    for (const bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        const QString look = testing::Appearance::name(dark);
        SCOPED_TRACE(look.toStdString());
        // From the permission page with the hint shown to the frame the permission is seen in.
        auto grant = [&](OnboardingView& view) {
            press(view, QStringLiteral("Set up in 2 minutes"));
            step(1);
            press(view, QStringLiteral("Open Accessibility Settings"));
            view.model().applicationActivated();
            step(1);
            desktop->world().setTrusted(true);
            for (int i = 0; i < 120 && view.model().page().title != QStringLiteral("Permission granted"); ++i)
                step(1 / 60.0);
            ASSERT_EQ(view.model().page().title, QStringLiteral("Permission granted"));
        };
        QImage still;
        {
            const bool off = true;
            auto view = openView(off);
            grant(*view);
            step(0);
            still = onScreen(*view);
        }
        auto view = openView(reduce);
        grant(*view);
        const QRect place = within(*view, view->currentPage()->findChild<QWidget*>(QStringLiteral("hero")));
        const QColor background = testing::commonestColour(still, within(*view, view->currentPage()));
        const QRect whole = testing::inkIn(still, place, background).box;
        const QColor drawn = testing::meanColour(still, place);
        ASSERT_GT(whole.width(), 20) << "the symbol is drawn at rest";

        bool seenGrowing = false;
        bool seenPastItsSize = false;
        double t = 0;
        for (const int frame : { 0, 2, 4, 8, 13 }) {
            step(frame / 60.0 - t);
            t = frame / 60.0;
            const QImage seen = onScreen(*view);
            if (reduce) {
                EXPECT_LT(testing::pictureDifference(seen, still), 0.5) << "frame " << frame;
                EXPECT_LT(testing::pictureDifference(seen, still, place), 0.5) << "frame " << frame;
                continue;
            }
            const QRect box = testing::inkIn(seen, place, background).box;
            const double share = testing::shareOfTheWay(background, drawn, testing::meanColour(seen, place));
            if (!box.isEmpty()) {
                EXPECT_LE((box.center() - whole.center()).manhattanLength(), 2) << "it grows from its centre";
                seenGrowing
                    |= box.width() > 2 && box.width() < whole.width() - 2 && share > 0.02 && share < 0.95;
                seenPastItsSize |= box.width() > whole.width() + 1;
            }
            if (frame == 4)
                testing::saveScreenPicture(seen, QStringLiteral("first-run-motion-mid-granted-") + look);
        }
        EXPECT_EQ(seenGrowing, !reduce);
        EXPECT_EQ(seenPastItsSize, !reduce);

        step(2);
        EXPECT_LT(testing::pictureDifference(onScreen(*view), still), 0.5) << "ends as without motion";
    }
}

INSTANTIATE_TEST_SUITE_P(ReduceMotion, FirstRunMotionOnScreen, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "ReduceMotionOn" : "MotionOn"; });

} // namespace
} // namespace larkspan
