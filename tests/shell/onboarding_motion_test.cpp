#include "manual_motion.h"
#include "onboarding_fixture.h"
#include "platform/desktop.h"
#include "platform/sim/sim_desktop.h"
#include "runner_fixture.h"
#include "screenshot.h"
#include "shell/onboarding.h"
#include "shell/step_dots.h"
#include "ui/motion_effect.h"
#include "widget_events.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>

namespace larkspan {
namespace {

// The first-run window on screen (offscreen), its animations on the manual clock.
class OnboardingMotion : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        reduce = GetParam();
        platform::installDesktop(desktop);
        desktop->world().setTrusted(false);
    }
    void TearDown() override { platform::installDesktop(nullptr); }

    std::unique_ptr<OnboardingView> openView() { return openView(reduce); }
    std::unique_ptr<OnboardingView> openView(const bool& reduceMotion)
    {
        auto view = std::make_unique<OnboardingView>(
            *h.runner, testing::onboardingOnTheClock(h.clock, reduceMotion, [this] {
                ++settingsOpened;
                return true;
            }));
        view->resize(Onboarding::size);
        view->show();
        settle(0);
        return view;
    }
    void settle(double seconds)
    {
        testing::stepFrames(h.clock, seconds);
        h.pumpMain();
        QApplication::processEvents();
    }
    static QPushButton* button(OnboardingView& view, const QString& title)
    {
        return view.currentPage()->findChild<QPushButton*>(title);
    }
    static MotionEffect* effectOn(QWidget* w)
    {
        return w ? qobject_cast<MotionEffect*>(w->graphicsEffect()) : nullptr;
    }
    static bool between(qreal v, qreal lo, qreal hi) { return v > lo + 1e-3 && v < hi - 1e-3; }
    // Nothing is left moving: no effect, no picture of a page that went, the capsule in place.
    static void expectAtRest(OnboardingView& view)
    {
        EXPECT_TRUE(view.findChildren<MotionGhost*>().isEmpty());
        for (QWidget* w : view.findChildren<QWidget*>())
            EXPECT_EQ(effectOn(w), nullptr)
                << w->metaObject()->className() << " " << w->objectName().toStdString();
        EXPECT_FALSE(view.stepDots()->isMoving());
    }

    // Where every widget of the window stands and whether it shows.
    static QStringList layoutOf(OnboardingView& view)
    {
        QStringList out;
        for (const QWidget* w : view.findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&view))
                continue;
            const QRect r(w->mapTo(&view, QPoint()), w->size());
            out << QStringLiteral("%1 %2 %3,%4 %5x%6")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height());
        }
        return out;
    }

    bool reduce = false;
    std::shared_ptr<sim::SimDesktop> desktop = std::make_shared<sim::SimDesktop>();
    testing::RunnerHarness h;
    int settingsOpened = 0;
};

// A step forward: the new page comes in from the trailing edge fading in, the old one leaves
// towards the leading edge fading out, and the capsule springs to the next mark; with Reduce
// Motion none of it, and either way the window ends exactly as it would without motion.
TEST_P(OnboardingMotion, AStepForwardSlidesThePagesAndSpringsTheDots)
{
    auto view = openView();
    button(*view, QStringLiteral("Set up in 2 minutes"))->click();
    QWidget* incoming = view->currentPage();
    EXPECT_EQ(incoming->objectName(), QStringLiteral("page1"));

    bool pageSeenMoving = false;
    bool oldPageSeenLeaving = false;
    bool dotsSeenMoving = false;
    double frames = 0;
    testing::stepFrames(h.clock, 1.0, [&] {
        ++frames;
        if (const MotionEffect* e = effectOn(view->currentPage()))
            pageSeenMoving |= between(e->opacity(), 0, 1) && e->offset().x() > 0;
        if (const auto* ghost = view->findChild<MotionGhost*>())
            oldPageSeenLeaving |= between(ghost->opacity(), 0, 1) && ghost->offset().x() < 0;
        const QList<qreal> widths = view->stepDots()->markWidths();
        dotsSeenMoving |= between(widths[0], 6, 16) && between(widths[1], 6, 16);
        if (frames == 6 && !reduce)
            testing::saveScreenshot(view.get(), QStringLiteral("first-run-motion-page-change-mid"));
    });
    EXPECT_EQ(pageSeenMoving, !reduce);
    EXPECT_EQ(oldPageSeenLeaving, !reduce);
    EXPECT_EQ(dotsSeenMoving, !reduce);

    expectAtRest(*view);
    EXPECT_EQ(view->currentPage(), incoming);
    EXPECT_EQ(incoming->pos(), QPoint(0, 0));
    EXPECT_EQ(view->stepDots()->markWidths(), (QList<qreal> { 6, 16, 6, 6, 6 }));

    // The last frame is the window without motion: every widget where it would be.
    const bool off = true;
    auto still = openView(off);
    button(*still, QStringLiteral("Set up in 2 minutes"))->click();
    settle(0);
    EXPECT_EQ(layoutOf(*view), layoutOf(*still));
}

// A press while the new page is still sliding in lands where the page ends up: the picture of
// the old page lets clicks through, and the new page's buttons are already in place.
TEST_P(OnboardingMotion, APressDuringTheSlideLandsOnTheNewPage)
{
    auto view = openView();
    button(*view, QStringLiteral("Set up in 2 minutes"))->click();
    testing::stepFrames(h.clock, 2.0 / 60);
    QPushButton* open = button(*view, QStringLiteral("Open Accessibility Settings"));
    ASSERT_NE(open, nullptr);
    const QPoint centre = open->mapTo(view.get(), open->rect().center());
    EXPECT_EQ(view->childAt(centre), open);
    testing::click(open, QPointF(open->rect().center()));
    EXPECT_EQ(settingsOpened, 1);
    settle(1);
    expectAtRest(*view);
}

// On the permission page: the stale-entry hint fades in, and when the permission arrives the
// green symbol grows in from its centre while the hint fades out.
TEST_P(OnboardingMotion, TheGrantedSymbolGrowsInAndTheHintFadesInAndOut)
{
    auto view = openView();
    button(*view, QStringLiteral("Set up in 2 minutes"))->click();
    settle(1);
    button(*view, QStringLiteral("Open Accessibility Settings"))->click();
    view->model().applicationActivated();

    bool hintSeenFadingIn = false;
    testing::stepFrames(h.clock, 0.2, [&] {
        if (const MotionEffect* e = effectOn(view->currentPage()->findChild<QWidget*>("hintBox")))
            hintSeenFadingIn |= between(e->opacity(), 0, 1);
    });
    EXPECT_EQ(hintSeenFadingIn, !reduce);
    settle(1);
    expectAtRest(*view);
    ASSERT_NE(view->currentPage()->findChild<QWidget*>("hintBox"), nullptr);

    desktop->world().setTrusted(true);
    bool symbolSeenGrowing = false;
    bool symbolSeenPastFull = false;
    bool hintSeenFadingOut = false;
    int frame = 0;
    testing::stepFrames(h.clock, 1.0, [&] {
        if (const MotionEffect* e = effectOn(view->currentPage()->findChild<QWidget*>("hero"))) {
            symbolSeenGrowing |= between(e->scale(), 0, 1) && between(e->opacity(), 0, 1);
            symbolSeenPastFull |= e->scale() > 1.01; // the looser spring swings past its size
            if (++frame == 4)
                testing::saveScreenshot(view.get(), QStringLiteral("first-run-motion-granted-mid"));
        }
        if (const auto* ghost = view->findChild<MotionGhost*>())
            hintSeenFadingOut |= between(ghost->opacity(), 0, 1);
    });
    EXPECT_EQ(view->model().page().title, QStringLiteral("Permission granted"));
    EXPECT_EQ(symbolSeenGrowing, !reduce);
    EXPECT_EQ(symbolSeenPastFull, !reduce);
    EXPECT_EQ(hintSeenFadingOut, !reduce);
    expectAtRest(*view);
    EXPECT_EQ(view->currentPage()->findChild<QWidget*>("hintBox"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ReduceMotion, OnboardingMotion, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "ReduceMotionOn" : "MotionOn"; });

} // namespace
} // namespace larkspan
