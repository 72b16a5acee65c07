/*
 * Drives a QuickPanelView over the fixture's QuickPanelWorld and checks which keys the panel
 * takes, how it reports its height, what it keeps across a redraw and what it shows. A test
 * changes the world through its staging, zoom, edit state or runner, lets the turn end, and then
 * reads the view or the lists of calls and resizes the world has recorded. Fades follow the
 * world's clock, so a test steps them by hand instead of waiting. The screenshot test at the end
 * builds a new world for each picture and leaves the fixture's own unused.
 */
#include "manual_motion.h"
#include "panels/quick_panel_view.h"
#include "producer/views/staged_card.h"
#include "quick_panel_fixture.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "ui/stored_text_edit.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QShortcut>

namespace larkspan {
namespace {

using testing::QuickPanelWorld;

// The view is declared after the world, so it is destroyed first, while what its model reaches in
// the world still exists.
class QuickPanelViewTest : public ::testing::Test {
protected:
    // Builds the model, hands it to the view and gives the view a first size. Afterwards w.model
    // is empty, so a test reaches the model through view->model().
    QuickPanelView& makeView(bool compact)
    {
        QuickPanelModel& model = w.makeModel(compact);
        // The view owns its model.
        view = std::make_unique<QuickPanelView>(w.model.release());
        // Ties the view's animations to the world's clock, so stepFrames can run a fade to its end
        // without real time passing.
        view->setMotion(testing::manualMotion(w.h.clock, reduceMotion));
        (void)model;
        view->measure();
        // The measured height is cut to a whole number and never goes below 96: 60 gives 96, 210.7
        // gives 210. It has to follow measure(), which sets the height read here.
        view->resize(view->width(), int(std::max(96.0, view->lastMeasuredHeight())));
        return *view;
    }
    void relayout()
    {
        w.pump();
        view->measure();
        view->resize(view->width(), int(std::max(96.0, view->lastMeasuredHeight())));
    }

    QuickPanelWorld w;
    // Handed to manualMotion when makeView runs, so a change after that call does not reach it.
    bool reduceMotion = false;
    std::unique_ptr<QuickPanelView> view;
};

// Escape has two meanings here: during an edit it asks the editor to end, otherwise it hides the
// panel. The rows' number keys must go during an edit too, or typing "1" in a draft would press a
// row.
TEST_F(QuickPanelViewTest, EscapeAndRowKeysFollowTheEditFlag)
{
    w.setItems({ QuickItem::preset(QStringLiteral("hello"), QStringLiteral("1")),
        QuickItem::preset(QStringLiteral("break"), QStringLiteral("2")) });
    QuickPanelView& v = makeView(true);
    EXPECT_EQ(v.width(), 240);
    ASSERT_EQ(v.rowShortcuts().size(), 2);
    EXPECT_EQ(v.rowShortcuts()[0]->key(), QKeySequence(QStringLiteral("1")));

    w.edit.setEditing(true);
    w.pump();
    EXPECT_TRUE(v.rowShortcuts().isEmpty()) << "typed keys go to the editor";
    EXPECT_EQ(w.keyRequests, 1) << "the panel takes the keyboard for the editor";
    // The event goes straight to the view and is handled before sendEvent returns, so the test
    // needs neither a shown window nor keyboard focus.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&v, &escape);
    EXPECT_TRUE(w.calls.isEmpty());
    EXPECT_EQ(w.edit.endRequest(), 1);

    w.edit.setEditing(false);
    w.pump();
    EXPECT_EQ(v.rowShortcuts().size(), 2);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&v, &again);
    // Comparing the whole list shows that the second Escape hid the panel exactly once and that
    // nothing else was called before it.
    EXPECT_EQ(w.calls, QStringList { QStringLiteral("hide") });
}

TEST_F(QuickPanelViewTest, MeasuresEveryChangeAndKeepsEditingCards)
{
    QuickPanelView& v = makeView(false);
    EXPECT_EQ(v.width(), 400);
    const int before = int(w.resizes.size());
    w.reply(QStringLiteral("Here is the worksheet link: https://example.com/ws"));
    EXPECT_GT(w.resizes.size(), before);
    EXPECT_GT(w.resizes.last(), 96);

    // The card being edited survives further changes of the list.
    ASSERT_EQ(v.stagedCards().size(), 1);
    // The pointer is kept to compare later: a card rebuilt with the same text would be another
    // object, and its open editor would be lost.
    StagedCard* card = v.stagedCards()[0];
    card->editor().beginEdit();
    card->textEditor()->setPlainText(QStringLiteral("edited"));
    w.reply(QStringLiteral("A second draft"));
    ASSERT_EQ(v.stagedCards().size(), 2);
    EXPECT_EQ(v.stagedCards()[0], card);
    EXPECT_TRUE(card->editor().editing());
    // Cards stand oldest first, so the second draft takes index 1 and the newest mark moves to it
    // from the card being edited.
    EXPECT_FALSE(card->isNewest());
    EXPECT_TRUE(v.stagedCards()[1]->isNewest());

    // A remeasure with an unchanged height still resizes.
    const int count = int(w.resizes.size());
    w.zoom.setWaiting({ { 7, QStringLiteral("Guest") } });
    w.advance(0);
    EXPECT_EQ(w.resizes.size(), count + 1);
}

// A burst of changes is drawn once, at the end of the turn; the height handed on counts every
// section, whether the panel is on screen or not, and comes back down when content goes.
TEST_F(QuickPanelViewTest, ABurstIsDrawnOnceAndMeasuredWhole)
{
    QuickPanelView& v = makeView(true);
    // The height with no cards, the baseline that shows the staged cards are counted.
    const double empty = v.lastMeasuredHeight();
    const int before = int(w.resizes.size());
    for (int i = 0; i < 50; ++i)
        w.staging->stage(QStringLiteral("Draft %1 with a few words to wrap onto a second line").arg(i), {},
            {}, StagedKind::draft);
    EXPECT_EQ(w.resizes.size(), before) << "nothing is drawn mid-turn";
    w.pump();
    EXPECT_EQ(w.resizes.size(), before + 1) << "fifty changes, one drawing";
    // All fifty drafts are staged, but the folded list draws only two until
    // setPanelShowsAll(true).
    EXPECT_EQ(v.stagedCards().size(), 2);
    const double hidden = v.lastMeasuredHeight();
    EXPECT_GT(hidden, empty + 100) << "the cards count while the panel is hidden";

    v.show();
    w.pump();
    v.measure();
    EXPECT_NEAR(v.lastMeasuredHeight(), hidden, 0.5) << "on screen it measures the same";

    w.staging->setPanelShowsAll(true);
    w.pump();
    EXPECT_EQ(v.stagedCards().size(), 50);
    // Unfolding adds 48 cards, so passing 1000 needs an average of about 21 each; a height that
    // left most of them out would fail.
    EXPECT_GT(v.lastMeasuredHeight(), hidden + 1000);
    w.staging->setPanelShowsAll(false);
    w.pump();
    EXPECT_NEAR(v.lastMeasuredHeight(), hidden, 0.5) << "and shrinks back";
}

TEST_F(QuickPanelViewTest, SettingsAndCloseShowUnderThePointerOrForAScreenReader)
{
    QuickPanelView& v = makeView(true);
    QAbstractButton* close = nullptr;
    for (QAbstractButton* b : v.findChildren<QAbstractButton*>()) {
        // The first: the people finder's field has a close button of the same name.
        if (!close && b->toolTip() == QStringLiteral("Close — Esc"))
            close = b;
    }
    ASSERT_NE(close, nullptr);
    // isHidden() tells whether the button itself was hidden. isVisible() would be false for every
    // child here, since the view is never shown in this test.
    EXPECT_TRUE(close->isHidden());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&v, &enter);
    EXPECT_FALSE(close->isHidden());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&v, &leave);
    testing::stepFrames(w.h.clock, 0.2); // the fade out
    EXPECT_TRUE(close->isHidden());

    // Setting the flag draws nothing by itself; the status change below brings the redraw that
    // reads it.
    w.screenReader = true;
    w.h.runner->setLastStatus(QStringLiteral("Sent to Zoom chat")); // any change redraws
    w.pump();
    EXPECT_FALSE(close->isHidden());
    testing::stepFrames(w.h.clock, 0.2);
    EXPECT_EQ(close->graphicsEffect(), nullptr) << "fully drawn";
    close->click();
    EXPECT_EQ(w.calls, QStringList { QStringLiteral("hide") });
}

TEST_F(QuickPanelViewTest, ComingOnScreenDropsStaleReplies)
{
    QuickPanelView& v = makeView(true);
    w.reply(QStringLiteral("An old draft"));
    w.advance(601);
    // Time passing drops nothing by itself: the old draft is still staged here, and goes only once
    // the view is shown.
    ASSERT_EQ(w.staging->staged().size(), 1);
    v.show();
    w.pump();
    EXPECT_TRUE(w.staging->staged().isEmpty());
    EXPECT_TRUE(v.stagedCards().isEmpty());
}

// What a redraw builds stays inside the panel. A control shown before it is placed is a window of
// its own for a moment: the window manager hands it the keyboard, and on its going hands the
// keyboard to the meeting window, where the host's next keys land.
TEST_F(QuickPanelViewTest, ARedrawShowsNoWindowOfItsOwn)
{
    // Installed on the application, this sees events for every object in the program. It must look
    // at the moment of the Show event, because a control given its parent later no longer counts
    // as a window.
    struct WindowsShown : QObject {
        bool eventFilter(QObject* object, QEvent* event) override
        {
            auto* widget = qobject_cast<QWidget*>(object);
            if (event->type() == QEvent::Show && widget && widget->isWindow())
                shown << widget->metaObject()->className();
            // False passes the event on, so watching changes nothing in how widgets are shown.
            return false;
        }
        QStringList shown;
    } windows;
    QuickPanelView& v = makeView(false);
    w.screenReader = true; // a question's buttons show at rest
    v.show();
    w.pump();
    // Installed only after the panel's own show, since the panel is itself a window and would be
    // listed.
    QApplication::instance()->installEventFilter(&windows);
    w.questions({ { QStringLiteral("Ann Lee"), QStringLiteral("Will the slides be shared afterwards?") },
        { QStringLiteral("Bo Chen"), QStringLiteral("Can we get the recording?") } });
    w.pump();
    v.model().toggleQuestions();
    w.pump();
    QApplication::instance()->removeEventFilter(&windows);
    // Without the unfolded list, the empty record below would say nothing about the question rows.
    ASSERT_TRUE(v.model().questionsExpanded());
    EXPECT_TRUE(windows.shown.isEmpty()) << windows.shown.join(u' ').toStdString();
}

// Every state of the panel in both styles, light and dark.
TEST_F(QuickPanelViewTest, Screenshots)
{
    // setUp runs when the world has its model but before the view takes it, so a scene may use
    // w.model.
    struct Scene {
        QString name;
        std::function<void(QuickPanelWorld&)> setUp;
    };
    const QList<Scene> scenes = {
        { "rows-idle", [](QuickPanelWorld&) {} },
        { "rows-in-flight",
            [](QuickPanelWorld& w) {
                // Holding the engine keeps the send unfinished while the picture is taken; the
                // loop below releases it afterwards.
                w.h.engines.zoom->hold();
                w.model->pressRow(QuickItem::preset(QStringLiteral("hello")));
            } },
        { "rows-done",
            [](QuickPanelWorld& w) {
                w.model->pressRow(QuickItem::preset(QStringLiteral("hello")));
                w.h.settle();
            } },
        { "rows-failed",
            [](QuickPanelWorld& w) {
                // The result is set before the press, so that the send it starts meets the
                // failure.
                w.h.engines.zoom->setSendResult(EngineResult::failure(ResultCode::notFound,
                    QStringLiteral(
                        "Couldn't find the chat box in Zoom — open the chat panel and try again")));
                w.model->pressRow(QuickItem::preset(QStringLiteral("break")));
                w.h.settle();
            } },
        { "producer",
            [](QuickPanelWorld& w) {
                w.reply(QStringLiteral("An earlier draft"));
                w.ask(QStringLiteral("find the worksheet link"));
                // The clock moves 14.5 between the first ask and its reply, and 7 more after the
                // second ask, so the entries differ in age.
                w.h.clock.advance(14.5);
                w.reply(
                    QStringLiteral("Here's today's worksheet: https://example.com/worksheet — fill in part 1 "
                                   "before the break."),
                    StagedKind::draft, QStringLiteral("From current-workshop.md"),
                    QStringLiteral("find-article"));
                w.reply(QStringLiteral("I can't open polls from here."), StagedKind::blocker,
                    QStringLiteral("a Zoom host sign-in"));
                w.ask(QStringLiteral("summarise the questions so far"));
                w.staging->failInstruction(QStringLiteral("post the recording link"),
                    QStringLiteral(
                        "Not ready for live asks — connect your agent. Run the connection test first."),
                    false);
                w.h.clock.advance(7);
                w.pump();
            } },
        { "questions",
            [](QuickPanelWorld& w) {
                w.h.changeSettings([](AppSettings& s) { s.agentConnState = QStringLiteral("connected"); });
                w.questions({ { QString(), QStringLiteral("Is this being recorded?") },
                    { QStringLiteral("Tomás Ortega"),
                        QStringLiteral("Will the slides be shared afterwards?") },
                    { QStringLiteral("Dana Whitfield"),
                        QStringLiteral("Can you say more about the second exercise?") } });
                w.model->toggleQuestions();
                w.advance(0.25); // the chip's pulse is over
                // Picks the second of the three questions, so they must be asked before this line.
                w.model->setHoveredQuestion(w.radar.unanswered()[1].id);
            } },
        { "welcome", [](QuickPanelWorld& w) { w.h.runner->setShowPanelWelcome(true); } },
        // With a screen reader listening the settings and close buttons always show.
        { "screen-reader", [](QuickPanelWorld& w) { w.screenReader = true; } },
        { "empty",
            [](QuickPanelWorld& w) {
                w.h.store->setPresets({});
                w.setItems({});
            } },
    };

    // Two appearances, two styles and nine scenes give 36 pictures.
    for (bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        for (bool compact : { true, false }) {
            for (const Scene& scene : scenes) {
                // A new world for each picture keeps one scene's drafts, results or settings out
                // of the next.
                QuickPanelWorld world;
                world.setItems({ QuickItem::preset(QStringLiteral("hello"), QStringLiteral("1")),
                    QuickItem::make(QStringLiteral("preset:break"), true, QStringLiteral("2"),
                        QStringLiteral("b"), { ShortcutModifier::command, ShortcutModifier::option }),
                    QuickItem::action(QStringLiteral("lock-on"), true) });
                world.makeModel(compact);
                scene.setUp(world);
                // Declared after the world for the same reason as in the fixture: the view has to
                // go first.
                QuickPanelView v(world.model.release());
                world.pump();
                v.measure();
                v.resize(v.width(), int(quickPanelHeight(v.lastMeasuredHeight(), 900)));
                // The compact panel is named "edge", so the first picture is
                // quick-panel-edge-rows-idle-light.
                const QString name
                    = QStringLiteral("quick-panel-%1-%2-%3")
                          .arg(compact ? QStringLiteral("edge") : QStringLiteral("floating"), scene.name,
                              dark ? QStringLiteral("dark") : QStringLiteral("light"));
                const QString file = testing::saveScreenshot(&v, name);
                EXPECT_TRUE(QFileInfo::exists(file)) << name.toStdString();
                // Called after every scene, though only "rows-in-flight" holds the engine.
                // Settling then lets that send finish while its world and view still exist.
                world.h.engines.zoom->release();
                world.h.settle();
            }
        }
    }
}

} // namespace
} // namespace larkspan
