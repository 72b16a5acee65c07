#include "manual_motion.h"
#include "panels/question_chip.h"
#include "panels/quick_panel_view.h"
#include "panels/quick_panel_view_parts.h"
#include "producer/views/staged_card.h"
#include "quick_panel_fixture.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "ui/motion_effect.h"
#include "ui/quick_row_button.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace larkspan {
namespace {

using testing::QuickPanelWorld;

// The Quick Panel on screen (offscreen) with questions listed, its motion on the manual clock.
class QuickPanelMotion : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        reduce = GetParam();
        w.h.changeSettings([](AppSettings& s) { s.agentConnState = QStringLiteral("connected"); });
        w.questions({ { QStringLiteral("Tomás Ortega"), QStringLiteral("Will the slides be shared?") },
            { QStringLiteral("Dana Whitfield"),
                QStringLiteral("Can you say more about the second exercise?") } });
        w.makeModel(true);
        w.model->toggleQuestions();
        view = std::make_unique<QuickPanelView>(w.model.release());
        view->setMotion(testing::manualMotion(w.h.clock, reduce));
        view->show();
        relayout();
        // The pointer starts outside the panel (the offscreen screen's cursor may be over it).
        hoverPanel(false);
        settle(1); // the first questions' pulse and any fade are over
    }
    void relayout()
    {
        w.pump();
        view->measure();
        view->resize(view->width(), int(view->lastMeasuredHeight()));
        w.pump();
    }
    // Lets `seconds` pass a frame at a time; `eachFrame` looks at every one.
    void settle(double seconds, const std::function<void()>& eachFrame = {})
    {
        testing::stepFrames(w.h.clock, seconds, [&] {
            w.pump();
            if (eachFrame)
                eachFrame();
        });
    }

    QuestionChip* chip() const { return view->findChild<QuestionChip*>(); }
    // The unfolded list of questions: the scroll area around their buttons.
    QScrollArea* questionList() const
    {
        QAbstractButton* done = buttonWithTooltip(QStringLiteral("Mark answered"));
        for (QWidget* w = done; w; w = w->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(w))
                return scroll;
        }
        return nullptr;
    }
    QAbstractButton* buttonWithTooltip(const QString& tooltip) const
    {
        for (QAbstractButton* b : view->findChildren<QAbstractButton*>()) {
            if (b->toolTip() == tooltip)
                return b;
        }
        return nullptr;
    }
    // The action buttons of each question row, in the list's order.
    QList<QWidget*> questionButtons() const
    {
        QList<QWidget*> out;
        for (QAbstractButton* b : view->findChildren<QAbstractButton*>()) {
            if (b->toolTip() == QStringLiteral("Mark answered"))
                out << b->parentWidget();
        }
        std::sort(out.begin(), out.end(), [this](QWidget* a, QWidget* b) {
            return a->mapTo(view.get(), QPoint()).y() < b->mapTo(view.get(), QPoint()).y();
        });
        return out;
    }
    // The opacity a control is drawn at: its fade's, else whether it shows at all.
    static double drawnOpacity(QWidget* widget)
    {
        if (widget->isHidden())
            return 0;
        auto* effect = qobject_cast<MotionEffect*>(widget->graphicsEffect());
        return effect ? effect->opacity() : 1;
    }
    static bool between(double v, double lo, double hi) { return v > lo + 1e-3 && v < hi - 1e-3; }
    // How wide the chip's fill is drawn, in pixels of the chip's picture.
    static int drawnWidth(QWidget* chip)
    {
        // Without the window's background: only what the chip paints.
        QImage image(chip->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        chip->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int left = image.width(), right = -1;
        const int y = image.height() / 2;
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        return right - left + 1;
    }
    void hoverPanel(bool in)
    {
        if (in) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(view.get(), &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(view.get(), &leave);
        }
    }

    bool reduce = false;
    QuickPanelWorld w;
    std::unique_ptr<QuickPanelView> view;
};

// A new question: the chip springs up past its 1.08 and, a quarter second on, eases back to
// its size; it stays the same chip while the panel redraws its count. With Reduce Motion it
// takes each size at once.
TEST_P(QuickPanelMotion, ANewQuestionSpringsTheChipUpAndEasesItBack)
{
    QuestionChip* c = chip();
    ASSERT_NE(c, nullptr);
    ASSERT_DOUBLE_EQ(c->scale(), 1.0);
    const int restWidth = drawnWidth(c);

    w.questions({ { QStringLiteral("Tomás Ortega"), QStringLiteral("Will the slides be shared?") },
        { QStringLiteral("Dana Whitfield"), QStringLiteral("Can you say more about the second exercise?") },
        { QStringLiteral("Ines Park"), QStringLiteral("Where do I find the worksheet?") } });
    relayout();
    EXPECT_EQ(chip(), c) << "the chip is kept, so its pulse runs on through the redraw";
    EXPECT_EQ(c->text(), QStringLiteral("3 questions"));

    // Each frame's scale, while the chip heads for 1.08 and after it was sent back to 1.
    QList<double> up, down;
    double peak = 0;
    int widest = 0;
    settle(0.6, [&] {
        (c->targetScale() > 1 ? up : down) << c->scale();
        if (c->scale() > peak) {
            peak = c->scale();
            widest = drawnWidth(c);
        }
    });
    ASSERT_FALSE(up.isEmpty());
    ASSERT_FALSE(down.isEmpty());

    if (reduce) {
        for (double s : up)
            EXPECT_DOUBLE_EQ(s, 1.08) << "straight to the pulse's size";
        for (double s : down)
            EXPECT_DOUBLE_EQ(s, 1.0) << "and straight back";
    } else {
        EXPECT_TRUE(between(up.first(), 1.0, 1.08)) << up.first() << ": growing, not jumping";
        EXPECT_GT(peak, 1.085) << "a spring swings past its target";
        EXPECT_GT(widest, restWidth) << "the chip is drawn larger at the peak";
        EXPECT_TRUE(std::any_of(down.begin(), down.end(), [](double s) { return between(s, 1.0, 1.08); }))
            << "it eases back rather than snapping";
        EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend())) << "an ease-out never swings";
    }
    EXPECT_DOUBLE_EQ(c->scale(), 1.0);
    EXPECT_EQ(drawnWidth(c), restWidth) << "at rest it is drawn as before the pulse";

    // Fewer questions: no pulse at all.
    view->model().markAnswered(w.radar.unanswered().first().id);
    relayout();
    settle(0.5, [&] { EXPECT_DOUBLE_EQ(c->scale(), 1.0); });
}

// Under the pointer the settings and close buttons are there at once (a click lands) and fade
// in; leaving, they fade out and go. Their room never changes, so nothing in the panel moves.
TEST_P(QuickPanelMotion, TheHeaderButtonsFadeInAndOutWithThePointer)
{
    QAbstractButton* gear = buttonWithTooltip(QStringLiteral("Panel settings"));
    QAbstractButton* close = buttonWithTooltip(QStringLiteral("Close — Esc"));
    ASSERT_TRUE(gear && close);
    ASSERT_TRUE(close->isHidden());
    const QRect place = close->geometry();

    hoverPanel(true);
    EXPECT_FALSE(close->isHidden()) << "shown at once, so a press lands from the first frame";
    QList<double> in;
    settle(0.15, [&] {
        in << drawnOpacity(close);
        EXPECT_EQ(drawnOpacity(gear), drawnOpacity(close));
        EXPECT_EQ(close->geometry(), place);
    });
    EXPECT_EQ(drawnOpacity(close), 1.0);
    EXPECT_EQ(close->graphicsEffect(), nullptr) << "at rest drawn directly";

    hoverPanel(false);
    QList<double> out;
    settle(0.15, [&] { out << drawnOpacity(close); });
    EXPECT_TRUE(close->isHidden());
    EXPECT_TRUE(gear->isHidden());

    const auto seen = [](const QList<double>& frames) {
        return std::any_of(frames.begin(), frames.end(), [](double o) { return between(o, 0, 1); });
    };
    EXPECT_EQ(seen(in), !reduce) << "an intermediate opacity while fading in";
    EXPECT_EQ(seen(out), !reduce) << "and while fading out";
    if (!reduce)
        EXPECT_LT(in.first(), 0.5) << "an ease-out of 0.12 s has not gone far by the first frame";

    // Turning round mid-fade goes on from the opacity reached.
    if (!reduce) {
        hoverPanel(true);
        settle(0.05);
        const double reached = drawnOpacity(close);
        hoverPanel(false);
        settle(1.0 / 60);
        EXPECT_LT(drawnOpacity(close), reached);
        EXPECT_GT(drawnOpacity(close), 0.0);
        settle(0.2);
        EXPECT_TRUE(close->isHidden());
    }

    // A press mid-fade lands.
    hoverPanel(true);
    settle(1.0 / 60);
    close->click();
    EXPECT_EQ(w.calls, QStringList { QStringLiteral("hide") });
}

// The question rows' buttons follow the row under the pointer: the one it left fades out
// while the one it entered fades in, over a tenth of a second, the rows standing still.
TEST_P(QuickPanelMotion, AQuestionRowsButtonsFadeWithTheHover)
{
    QList<QWidget*> rows = questionButtons();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0]->isHidden() && rows[1]->isHidden());
    const QList<QUuid> ids = { w.radar.unanswered()[0].id, w.radar.unanswered()[1].id };
    const QRect first = rows[0]->geometry();

    view->model().setHoveredQuestion(ids[0]);
    settle(0.15);
    ASSERT_EQ(drawnOpacity(rows[0]), 1.0);

    view->model().setHoveredQuestion(ids[1]);
    QList<QPair<double, double>> frames;
    settle(0.15, [&] {
        frames << qMakePair(drawnOpacity(rows[0]), drawnOpacity(rows[1]));
        EXPECT_EQ(rows[0]->geometry(), first);
    });
    EXPECT_TRUE(rows[0]->isHidden());
    EXPECT_EQ(drawnOpacity(rows[1]), 1.0);
    EXPECT_EQ(rows[1]->graphicsEffect(), nullptr);

    const bool crossFaded = std::any_of(frames.begin(), frames.end(),
        [](const QPair<double, double>& f) { return between(f.first, 0, 1) && between(f.second, 0, 1); });
    EXPECT_EQ(crossFaded, !reduce);
    if (reduce) {
        for (const auto& [leaving, entering] : frames) {
            EXPECT_EQ(leaving, 0.0);
            EXPECT_EQ(entering, 1.0);
        }
    }

    // With a screen reader listening every row's buttons stay, whatever the pointer does.
    w.screenReader = true;
    view->model().setHoveredQuestion(std::nullopt);
    settle(0.2);
    rows = questionButtons();
    for (QWidget* r : rows)
        EXPECT_EQ(drawnOpacity(r), 1.0);
}

// Unfolding the list springs it into place: drawn from just above its place and faded at first,
// standing where it ends from the first frame. Folding takes it away at once.
TEST_P(QuickPanelMotion, UnfoldingTheQuestionsSpringsTheListIn)
{
    view->model().toggleQuestions();
    relayout();
    EXPECT_EQ(questionList(), nullptr) << "folded at once";

    view->model().toggleQuestions();
    relayout();
    QScrollArea* list = questionList();
    ASSERT_NE(list, nullptr);
    const QRect place = list->geometry();
    bool seen = false;
    settle(0.6, [&] {
        EXPECT_EQ(list->geometry(), place);
        if (auto* e = qobject_cast<MotionEffect*>(list->graphicsEffect())) {
            if (between(e->opacity(), 0, 1) && e->offset().y() < -1e-3)
                seen = true;
        }
    });
    EXPECT_EQ(seen, !reduce) << "a frame faded and above its place";
    EXPECT_EQ(list->graphicsEffect(), nullptr) << "at rest drawn directly";
}

// The earlier replies come in with the button's spring, growing from just under their size as they
// fade in; the newest two stay still. A reply that arrives on its own simply appears.
TEST_P(QuickPanelMotion, TheEarlierRepliesComeInWithTheButtonsSpring)
{
    for (const char* text : { "The oldest draft", "A middle draft", "The newest draft" })
        w.reply(QString::fromUtf8(text));
    relayout();
    ASSERT_EQ(view->stagedCards().size(), 2);
    const QList<StagedCard*> newest = view->stagedCards();
    QPushButton* more = nullptr;
    for (QPushButton* b : view->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("1 earlier draft…"))
            more = b;
    }
    ASSERT_NE(more, nullptr);

    more->click();
    relayout();
    const QList<StagedCard*> all = view->stagedCards();
    ASSERT_EQ(all.size(), 3);
    StagedCard* oldest = all.first();
    const QRect place = oldest->geometry();
    bool grew = false;
    settle(0.6, [&] {
        EXPECT_EQ(oldest->geometry(), place);
        for (StagedCard* card : newest)
            EXPECT_EQ(card->graphicsEffect(), nullptr) << "the newest two stay as they were";
        if (auto* e = qobject_cast<MotionEffect*>(oldest->graphicsEffect())) {
            if (between(e->opacity(), 0, 1) && between(e->scale(), 0.97, 1))
                grew = true;
        }
    });
    EXPECT_EQ(grew, !reduce) << "a frame faded and a little smaller";
    EXPECT_EQ(oldest->graphicsEffect(), nullptr);

    w.reply(QStringLiteral("A draft of its own"));
    relayout();
    settle(0.1, [&] {
        for (StagedCard* card : view->stagedCards())
            EXPECT_EQ(card->graphicsEffect(), nullptr);
    });
}

// A row's result: its tick grows in from the middle of its place as the wash comes up, over an
// ease-out; when the result is cleared a picture of the tick shrinks away as the wash goes.
TEST_P(QuickPanelMotion, ARowsResultGrowsInAndShrinksAway)
{
    w.setItems({ QuickItem::preset(QStringLiteral("hello"), QStringLiteral("1")) });
    relayout();
    const auto row = [this]() -> quickPanelParts::FilledBox* {
        for (QuickRowButton* b : view->findChildren<QuickRowButton*>()) {
            if (b->accessibleName() == QStringLiteral("Hello"))
                return static_cast<quickPanelParts::FilledBox*>(b->parentWidget());
        }
        return nullptr;
    };
    const auto tick = [](QWidget* box) -> QLabel* {
        for (QLabel* l : box->findChildren<QLabel*>()) {
            if (!l->pixmap().isNull())
                return l;
        }
        return nullptr;
    };
    ASSERT_NE(row(), nullptr);

    view->model().pressRow(QuickItem::preset(QStringLiteral("hello")));
    w.h.settle();
    relayout();
    quickPanelParts::FilledBox* box = row();
    QLabel* badge = tick(box);
    ASSERT_NE(badge, nullptr);
    bool grew = false;
    settle(0.4, [&] {
        auto* e = qobject_cast<MotionEffect*>(badge->graphicsEffect());
        if (e && between(e->scale(), 0, 1) && between(e->opacity(), 0, 1)
            && between(box->fill().alphaF(), 0, 0.18))
            grew = true;
    });
    EXPECT_EQ(grew, !reduce) << "a frame with the tick part grown and the wash part up";
    EXPECT_EQ(badge->graphicsEffect(), nullptr);
    EXPECT_NEAR(box->fill().alphaF(), 0.18, 1e-3);

    // The result is cleared 1.5 s after it came.
    bool shrank = false;
    bool ghostSeen = false;
    settle(1.5, [&] {
        if (auto* ghost = view->findChild<MotionGhost*>()) {
            ghostSeen = true;
            if (between(ghost->scale(), 0, 1) && between(ghost->opacity(), 0, 1))
                shrank = true;
        }
    });
    settle(0.4);
    EXPECT_EQ(ghostSeen, !reduce);
    EXPECT_EQ(shrank, !reduce) << "a frame with the tick part shrunk";
    EXPECT_EQ(view->findChild<MotionGhost*>(), nullptr) << "the picture goes at the end";
    ASSERT_NE(row(), nullptr);
    EXPECT_EQ(tick(row()), nullptr);
    EXPECT_EQ(row()->fill().alpha(), 0) << "the wash is gone";
}

INSTANTIATE_TEST_SUITE_P(ReduceMotion, QuickPanelMotion, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "ReduceMotionOn" : "MotionOn"; });

// Frames mid-way, light and dark: the first frame of a new question's chip growing with the header
// buttons and a question row's buttons fading in, the chip at the top of its swing, the same panel
// at rest, and a row's result coming and going.
TEST(QuickPanelMotionScreenshots, MidAnimationAndAtRest)
{
    for (bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        QuickPanelWorld w;
        const bool reduce = false;
        w.h.changeSettings([](AppSettings& s) { s.agentConnState = QStringLiteral("connected"); });
        const QList<QPair<QString, QString>> asked = { { QString(),
                                                           QStringLiteral("Is this being recorded?") },
            { QStringLiteral("Tomás Ortega"), QStringLiteral("Will the slides be shared afterwards?") } };
        w.questions(asked);
        w.makeModel(true);
        w.model->toggleQuestions();
        QuickPanelView v(w.model.release());
        v.setMotion(testing::manualMotion(w.h.clock, reduce));
        v.show();
        w.pump();
        QEvent leave(QEvent::Leave); // the offscreen cursor may start over the panel
        QApplication::sendEvent(&v, &leave);
        testing::stepFrames(w.h.clock, 1);
        w.questions(asked
            + QList<QPair<QString, QString>> { { QStringLiteral("Dana Whitfield"),
                QStringLiteral("Can you say more about the second exercise?") } });
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&v, &enter);
        v.model().setHoveredQuestion(w.radar.unanswered()[1].id);
        w.pump();
        v.measure();
        v.resize(v.width(), int(v.lastMeasuredHeight()));
        testing::stepFrames(w.h.clock, 1.0 / 60, [&] { w.pump(); }); // the first frame
        const QString appearanceName = dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_FALSE(testing::saveScreenshot(&v, QStringLiteral("quick-panel-motion-mid-") + appearanceName)
                         .isEmpty());
        testing::stepFrames(w.h.clock, 0.125, [&] { w.pump(); }); // the spring's swing past 1.08
        EXPECT_FALSE(
            testing::saveScreenshot(&v, QStringLiteral("quick-panel-motion-chip-peak-") + appearanceName)
                .isEmpty());
        testing::stepFrames(w.h.clock, 1, [&] { w.pump(); });
        EXPECT_FALSE(testing::saveScreenshot(&v, QStringLiteral("quick-panel-motion-rest-") + appearanceName)
                         .isEmpty());

        // A row's tick growing in, then shrinking away as the result is cleared.
        v.model().pressRow(QuickItem::preset(QStringLiteral("hello")));
        w.h.settle();
        w.pump();
        testing::stepFrames(w.h.clock, 0.05, [&] { w.pump(); });
        EXPECT_FALSE(
            testing::saveScreenshot(&v, QStringLiteral("quick-panel-motion-result-in-") + appearanceName)
                .isEmpty());
        for (int frame = 0; frame < 240 && !v.findChild<MotionGhost*>(); ++frame)
            testing::stepFrames(w.h.clock, 1.0 / 60, [&] { w.pump(); });
        testing::stepFrames(w.h.clock, 0.1, [&] { w.pump(); });
        EXPECT_FALSE(
            testing::saveScreenshot(&v, QStringLiteral("quick-panel-motion-result-out-") + appearanceName)
                .isEmpty());
    }
}

} // namespace
} // namespace larkspan
