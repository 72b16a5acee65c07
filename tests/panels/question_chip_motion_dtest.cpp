#include "compositor.h"
#include "manual_motion.h"
#include "panels/question_chip.h"
#include "panels/quick_panel_view.h"
#include "quick_panel_fixture.h"
#include "scoped_appearance.h"
#include "screen_pixels.h"

#include <gtest/gtest.h>
#include <QVBoxLayout>
#include <QWindow>

namespace larkspan {
namespace {

using testing::QuickPanelWorld;

const QList<QPair<QString, QString>> twoAsked = {
    { QStringLiteral("Tomás Ortega"), QStringLiteral("Will the slides be shared?") },
    { QStringLiteral("Dana Whitfield"), QStringLiteral("Can you say more about the second exercise?") },
};
const QList<QPair<QString, QString>> threeAsked = twoAsked
    + QList<QPair<QString, QString>> { { QStringLiteral("Ines Park"),
        QStringLiteral("Where is the worksheet?") } };

// The Quick Panel's content in a window on the test's X server with a compositor beside the
// window manager, its motion on the manual clock: each frame the test asks for is painted by Qt,
// composited by picom and read back from the screen, however slow the machine.
class QuestionChipMotionOnScreen : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(compositor.running());
        ASSERT_TRUE(testing::Compositor::drawsTheGrabs()) << "the grabs are not the compositor's picture";
        // The pointer stays away from the panel: no hover fades in the pictures.
        testing::xdotool({ QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("790") });
    }

    // A panel listing two questions, at rest, in a world of its own (questions once seen stay
    // seen).
    std::unique_ptr<QWidget> open(const bool& reduceMotion)
    {
        world = std::make_unique<QuickPanelWorld>();
        QuickPanelWorld& w = *world;
        w.h.changeSettings([](AppSettings& s) { s.agentConnState = QStringLiteral("connected"); });
        w.questions(twoAsked);
        w.makeModel(true);
        auto window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new QuickPanelView(w.model.release());
        view->setMotion(testing::manualMotion(w.h.clock, reduceMotion));
        layout->addWidget(view);
        view->measure();
        window->setGeometry(40, 40, view->width(), int(view->lastMeasuredHeight()));
        window->show();
        EXPECT_TRUE(testing::eventually([&] { return window->windowHandle()->isExposed(); }));
        step(1);
        return window;
    }
    void step(double seconds)
    {
        testing::stepFrames(world->h.clock, seconds, [&] { world->pump(); });
        world->pump();
    }
    QRect chipPlace() const
    {
        QuestionChip* chip = view->findChild<QuestionChip*>();
        return chip ? QRect(chip->mapTo(view->window(), QPoint(0, 0)), chip->size()) : QRect();
    }
    // How much of the chip's ends is drawn over the panel's background: the fill with the
    // symbol at one end and the chevron at the other, all of which grow with its scale. (The
    // count between them is left out: once text was drawn scaled, the glyphs Qt draws at rest
    // can differ from the first ones by a shade of anti-aliasing.)
    static double drawnAmount(const QImage& picture, const QRect& chip)
    {
        const QColor panel
            = testing::commonestColour(picture, QRect(chip.left(), chip.top() - 4, chip.width(), 3));
        const int end = 34;
        return testing::inkIn(picture, QRect(chip.left(), chip.top(), end, chip.height()), panel, 0).weight
            + testing::inkIn(picture, QRect(chip.right() - end + 1, chip.top(), end, chip.height()), panel, 0)
                  .weight;
    }

    testing::Compositor compositor;
    std::unique_ptr<QuickPanelWorld> world;
    QuickPanelView* view = nullptr;
};

// A new question, as the screen shows it: the chip grows part way towards its pulse, swings and
// eases back through sizes between rest and pulse, and ends as a panel without motion draws it.
// With Reduce Motion it is only ever drawn at rest or at the pulse's full size.
TEST_P(QuestionChipMotionOnScreen, ANewQuestionSpringsTheChip)
{
    const bool reduce = GetParam();
    for (const bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        const QString look = testing::Appearance::name(dark);
        SCOPED_TRACE(look.toStdString());
        // Without motion: the pulse's size at once, and the panel at rest afterwards.
        QImage pulsed, still;
        {
            const bool off = true;
            auto window = open(off);
            world->questions(threeAsked);
            step(0);
            pulsed = testing::settledScreen(window.get());
            step(1);
            still = testing::settledScreen(window.get());
        }
        auto window = open(reduce);
        const QRect chip = chipPlace();
        ASSERT_FALSE(chip.isEmpty());
        const double rest = drawnAmount(still, chip), full = drawnAmount(pulsed, chip);
        ASSERT_GT(full, 1.05 * rest) << "the pulse draws the chip larger";
        const double margin = 0.1 * (full - rest);

        world->questions(threeAsked);
        bool seenBetween = false;
        bool seenPastThePulse = false;
        double t = 0;
        for (const int frame : { 0, 3, 9, 18, 21, 30 }) {
            step(frame / 60.0 - t);
            t = frame / 60.0;
            const QImage seen = testing::settledScreen(window.get());
            if (reduce) {
                // The pulse lasts a quarter of a second.
                const QImage& expected = frame < 15 ? pulsed : still;
                EXPECT_LT(testing::pictureDifference(seen, expected), 0.5) << "frame " << frame;
                EXPECT_LT(testing::pictureDifference(seen, expected, chip), 0.5) << "frame " << frame;
                continue;
            }
            const double drawn = drawnAmount(seen, chip);
            seenBetween |= drawn > rest + 2 * margin && drawn < full - 2 * margin;
            seenPastThePulse |= drawn > full + margin / 4; // a spring swings past its target
            EXPECT_GT(drawn, rest - margin) << "frame " << frame << ": never smaller than at rest";
            // Everything but the chip's own row stands still.
            const QRect below(0, chip.bottom() + 8, seen.width(), seen.height() - chip.bottom() - 8);
            EXPECT_LT(testing::pictureDifference(seen.copy(below), still.copy(below)), 0.5)
                << "frame " << frame;
            if (frame == 3) {
                testing::saveScreenPicture(seen, QStringLiteral("question-chip-motion-mid-") + look);
            }
        }
        EXPECT_EQ(seenBetween, !reduce);
        EXPECT_EQ(seenPastThePulse, !reduce);

        step(1);
        const QImage end = testing::settledScreen(window.get());
        EXPECT_LT(testing::pictureDifference(end, still), 0.5) << "ends as without motion";
        EXPECT_NEAR(drawnAmount(end, chip), rest, margin / 4);
    }
}

INSTANTIATE_TEST_SUITE_P(ReduceMotion, QuestionChipMotionOnScreen, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "ReduceMotionOn" : "MotionOn"; });

} // namespace
} // namespace larkspan
