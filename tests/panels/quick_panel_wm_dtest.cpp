#include "compositor.h"
#include "panels/presented_window.h"
#include "panels/quick_panel.h"
#include "panels/quick_panel_view.h"
#include "panels/window_presenter.h"
#include "platform/window_system.h"
#include "producer/views/draft_text.h"
#include "producer/views/staged_card.h"
#include "quick_panel_fixture.h"
#include "runner/action_runner.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "ui/stored_text_edit.h"
#include "x_display.h"
#include "zoomlink/views/people_finder.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

namespace larkspan {
namespace {

using testing::Compositor;
using testing::eventually;
using testing::xdotool;

// The panel's frame as the X server has it (not as Qt last heard of it).
QRect serverFrame(QWidget* window)
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), { QStringLiteral("-id"), QString::number(window->winId()) });
    p.waitForFinished(5000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    auto field = [&](const char* name) {
        const QRegularExpression re(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(out).captured(1).toInt();
    };
    return QRect(
        field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

QString describe(const QRect& r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// An ordinary window standing in for the meeting, which has the keyboard before the panel shows.
class Meeting : public QWidget {
public:
    Meeting()
    {
        setWindowTitle(QStringLiteral("Meeting"));
        setGeometry(60, 60, 700, 500);
    }
};

// The Quick Panel of the application on the test's own X server and window manager (openbox),
// its content drawn from the fake world of the panel tests: drafts, questions and results are
// the test's to set.
class QuickPanelOnWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        w.showThroughPresenter([] { return double(available().height()); });
        ASSERT_TRUE(testing::activated(&meeting));
        system->activate(meeting.winId());
        ASSERT_TRUE(eventually([&] { return system->activeWindow() == meeting.winId(); }));
    }

    void TearDown() override
    {
        QuickPanel::invalidate();
        // The view goes now, with its timers, while the world they reach is still alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QuickPanel::setContent({});
    }

    WindowPresenter& presenter() { return WindowPresenter::shared(); }
    QWidget* panel() { return presenter().window(QuickPanel::id); }
    QuickPanelView* view() { return panel() ? panel()->findChild<QuickPanelView*>() : nullptr; }
    ActionRunner& runner() { return *w.h.runner; }

    // Waits until no animation runs and the server's frame has held still for a moment.
    QRect settled()
    {
        QRect last;
        QElapsedTimer still;
        still.start();
        eventually([&] {
            if (presenter().isShowing(QuickPanel::id) || presenter().isResizing(QuickPanel::id)
                || (view() && view()->refreshPending())) {
                still.restart();
                return false;
            }
            const QRect now = serverFrame(panel());
            // Only a frame the server and the program agree on has settled: under load the
            // server can still hold a size or place the program has already moved on from.
            if (now != panel()->geometry()) {
                last = now;
                still.restart();
                return false;
            }
            if (now != last) {
                last = now;
                still.restart();
                return false;
            }
            return still.elapsed() > 300;
        });
        return last;
    }

    // Where the panel must be after a change of its content: inside the visible frame with the
    // 8-point margins, no taller than 70 % of it, as tall as the content asks (at least 96), and
    // grown or shrunk about the vertical centre the anchor gave it, unless a margin held it.
    void expectFitted(const QRect& frame, const QString& step)
    {
        SCOPED_TRACE(step.toStdString());
        const QRect area = available();
        const double cap = 0.7 * area.height();
        EXPECT_GE(frame.top(), area.top() + 8 - 1);
        EXPECT_LE(frame.top() + frame.height(), area.top() + area.height() - 8 + 1);
        EXPECT_LE(frame.height(), cap + 1);
        const double wanted = std::min(cap, std::max(96.0, view()->lastMeasuredHeight()));
        EXPECT_NEAR(frame.height(), wanted, 2);
        const double centre = frame.top() + frame.height() / 2.0;
        const bool heldByMargin
            = frame.top() <= area.top() + 8 + 1 || frame.top() + frame.height() >= area.bottom() - 8 - 1;
        if (!heldByMargin)
            EXPECT_NEAR(centre, area.top() + area.height() / 2.0, 2);
        // What the content asked for fits: nothing in the column lies below the panel's bottom
        // unless the cap holds it.
        if (view()->lastMeasuredHeight() < cap - 1)
            EXPECT_LE(view()->lastMeasuredHeight(), frame.height() + 1);
        EXPECT_FALSE(presenter().wasMovedByHost(QuickPanel::id));
    }

    void shoot(const QString& name)
    {
        const QRect frame = serverFrame(panel()).adjusted(-16, -16, 16, 16);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0).copy(frame);
        QDir().mkpath(testing::screenshotDir());
        shot.save(QDir(testing::screenshotDir()).filePath(name + QStringLiteral(".png")));
    }

    void click(QWidget* target, QPoint at = {})
    {
        const QPoint p = target->mapToGlobal(at.isNull() ? target->rect().center() : at);
        xdotool({ QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
            QStringLiteral("click"), QStringLiteral("1") });
    }

    // The questions chip (drawn anew with every change of the panel).
    QWidget* chip(const QString& name)
    {
        for (QWidget* c : view()->findChildren<QWidget*>()) {
            if (c->isVisible() && c->accessibleName() == name)
                return c;
        }
        return nullptr;
    }

    QPushButton* buttonEndingWith(const QString& tail)
    {
        for (QPushButton* b : view()->findChildren<QPushButton*>()) {
            if (b->isVisible() && b->text().endsWith(tail))
                return b;
        }
        return nullptr;
    }

    void stageDrafts(int count)
    {
        for (int i = 1; i <= count; ++i) {
            w.staging->stage(QStringLiteral("Draft %1: here is the worksheet for the next exercise, with the "
                                            "link and the two questions to discuss in your groups.")
                                 .arg(i),
                {}, {}, StagedKind::draft);
        }
    }

    testing::QuickPanelWorld w;
    std::shared_ptr<platform::WindowSystem> system = platform::makeWindowSystem();
    Meeting meeting;
};

// Content that changes while the panel is open: the panel follows it, stays on the screen with
// its margins, never passes the cap, and shrinks back when the content goes.
TEST_F(QuickPanelOnWindowManager, HeightFollowsTheContentInsideTheScreen)
{
    for (const bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        const QString look = testing::Appearance::name(dark);
        Compositor compositor;
        ASSERT_TRUE(compositor.running());
        QuickPanel::invalidate();
        w.staging->setPanelShowsAll(false);
        for (const StagedMessage& m : w.staging->staged())
            w.staging->dismiss(m.id);
        QuickPanel::preload(runner());
        QuickPanel::toggle(runner());
        ASSERT_TRUE(eventually([&] { return presenter().isVisible(QuickPanel::id); }));
        const QRect opened = settled();
        expectFitted(opened, QStringLiteral("opened"));
        shoot(QStringLiteral("quick-panel-wm-1-opened-") + look);

        stageDrafts(3);
        expectFitted(settled(), QStringLiteral("three drafts"));
        shoot(QStringLiteral("quick-panel-wm-2-three-drafts-") + look);

        QPushButton* earlier = buttonEndingWith(QStringLiteral("earlier draft…"));
        ASSERT_NE(earlier, nullptr);
        click(earlier);
        ASSERT_TRUE(eventually([&] { return view()->stagedCards().size() == 3; }));
        const QRect all = settled();
        expectFitted(all, QStringLiteral("all drafts"));
        shoot(QStringLiteral("quick-panel-wm-3-all-drafts-") + look);

        QList<QPair<QString, QString>> asked;
        for (int i = 1; i <= 8; ++i)
            asked << qMakePair(QStringLiteral("Guest %1").arg(i),
                QStringLiteral("Question %1: can we get the slides?").arg(i));
        w.questions(asked);
        const QRect chipShown = settled();
        expectFitted(chipShown, QStringLiteral("questions chip"));
        ASSERT_NE(chip(QStringLiteral("8 questions")), nullptr);
        click(chip(QStringLiteral("8 questions")));
        ASSERT_TRUE(eventually([&] { return view()->model().questionsExpanded(); }));
        expectFitted(settled(), QStringLiteral("questions unfolded"));
        shoot(QStringLiteral("quick-panel-wm-4-questions-") + look);

        click(chip(QStringLiteral("8 questions")));
        ASSERT_TRUE(eventually([&] { return !view()->model().questionsExpanded(); }));
        const QRect folded = settled();
        expectFitted(folded, QStringLiteral("questions folded"));
        EXPECT_NEAR(folded.height(), chipShown.height(), 2) << "shrinks back when the list goes";

        runner().setLastStatus(QStringLiteral("Couldn’t send “Welcome” — Zoom isn’t running, so the "
                                              "message was not posted anywhere."));
        runner().setLastResult(LastResult { QStringLiteral("welcome"), false, w.h.clock.wallNow() });
        const QRect failed = settled();
        expectFitted(failed, QStringLiteral("a row failed"));
        shoot(QStringLiteral("quick-panel-wm-5-failed-") + look);

        runner().setLastResult(std::nullopt);
        const QRect cleared = settled();
        expectFitted(cleared, QStringLiteral("failure cleared"));
        EXPECT_NEAR(cleared.height(), folded.height(), 2);

        QuickPanel::toggle(runner());
        ASSERT_TRUE(eventually([&] { return !panel()->isVisible(); }));
    }
}

// The first show after start-up and a reply surfacing the hidden panel place it on its anchor
// every time; the registry's own moves never count as the host's drag.
TEST_F(QuickPanelOnWindowManager, ShowsLandOnTheAnchorAndNeverCountAsADrag)
{
    Compositor compositor;
    ASSERT_TRUE(compositor.running());
    const QRect area = available();
    auto expectOnAnchor = [&](const QRect& frame, int trial, const char* what) {
        SCOPED_TRACE(QStringLiteral("%1 trial %2: server %3, program %4")
                         .arg(QLatin1String(what))
                         .arg(trial)
                         .arg(describe(frame), describe(panel()->geometry()))
                         .toStdString());
        EXPECT_NEAR(frame.right() + 1, area.right() + 1 - 12, 1);
        EXPECT_NEAR(frame.top() + frame.height() / 2.0, area.top() + area.height() / 2.0, 2);
        EXPECT_FALSE(presenter().wasMovedByHost(QuickPanel::id));
    };
    for (int trial = 0; trial < 20; ++trial) {
        // Start-up: built hidden, then the first hotkey press, with drafts already waiting.
        QuickPanel::invalidate();
        for (const StagedMessage& m : w.staging->staged())
            w.staging->dismiss(m.id);
        stageDrafts(trial % 3);
        QuickPanel::preload(runner());
        QuickPanel::toggle(runner());
        expectOnAnchor(settled(), trial, "first show");
        QuickPanel::toggle(runner());
        ASSERT_TRUE(eventually([&] { return !panel()->isVisible(); }));

        // A reply arrives while it is hidden and surfaces it.
        stageDrafts(1);
        QuickPanel::surface(runner());
        expectOnAnchor(settled(), trial, "surfaced");
        EXPECT_EQ(system->activeWindow(), meeting.winId()) << "the meeting keeps the keyboard";
        presenter().hide(QuickPanel::id);
        ASSERT_TRUE(eventually([&] { return !panel()->isVisible(); }));

        // A later toggle still places it.
        QuickPanel::toggle(runner());
        expectOnAnchor(settled(), trial, "later toggle");
        QuickPanel::toggle(runner());
        ASSERT_TRUE(eventually([&] { return !panel()->isVisible(); }));
    }
}

// A click whose press and release come together moves nothing, wherever it lands; a real drag
// moves the panel, and the panel stays where the host put it.
TEST_F(QuickPanelOnWindowManager, ClicksNeverMoveThePanelADragDoes)
{
    stageDrafts(1);
    w.questions({ { QStringLiteral("Ada"), QStringLiteral("Where are the slides?") } });
    QuickPanel::preload(runner());
    QuickPanel::surface(runner());
    const QRect before = settled();

    ASSERT_NE(chip(QStringLiteral("1 question")), nullptr);
    click(chip(QStringLiteral("1 question")));
    ASSERT_TRUE(eventually([&] { return view()->model().questionsExpanded(); }));
    settled();
    click(chip(QStringLiteral("1 question")));
    ASSERT_TRUE(eventually([&] { return !view()->model().questionsExpanded(); })) << "every click counts";
    EXPECT_EQ(settled().topLeft(), before.topLeft()) << "a click on the chip";

    click(view(), QPoint(view()->width() / 2, 12)); // the grip row's empty middle
    testing::settleFor(300);
    EXPECT_EQ(settled().topLeft(), before.topLeft()) << "a click on the background";
    // The pointer moving afterwards with no button held drags nothing either.
    xdotool({ QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("-60"),
        QStringLiteral("30") });
    testing::settleFor(300);
    EXPECT_EQ(settled().topLeft(), before.topLeft()) << "the pointer after the click";

    ASSERT_EQ(view()->stagedCards().size(), 1);
    StagedCard* card = view()->stagedCards().first();
    QWidget* text = card->draftText();
    ASSERT_TRUE(card->draftText()->words().startsWith(QStringLiteral("Draft 1")));
    click(text);
    ASSERT_TRUE(eventually([&] { return card->editor().editing(); }));
    // The editor is taller than the text: the panel grew about its centre, and moved not at all.
    const QRect editing = settled();
    EXPECT_EQ(editing.left(), before.left()) << "a click on the draft's text";
    EXPECT_NEAR(editing.center().y(), before.center().y(), 2) << "a click on the draft's text";
    // The tap gave the panel the keyboard: typing lands in the editor at once.
    xdotool(
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("ok") });
    EXPECT_TRUE(eventually([&] { return card->textEditor()->toPlainText().endsWith(QStringLiteral("ok")); }))
        << card->textEditor()->toPlainText().right(20).toStdString();
    xdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
    EXPECT_TRUE(eventually([&] { return !card->editor().editing(); })) << "Escape ends the edit";
    EXPECT_FALSE(presenter().wasMovedByHost(QuickPanel::id));

    // A drag: press on the background, move 40 px with the button held, release.
    const QPoint grip = view()->mapToGlobal(QPoint(view()->width() / 2, 12));
    xdotool({ QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y()) });
    xdotool({ QStringLiteral("mousedown"), QStringLiteral("1") });
    for (int step = 1; step <= 4; ++step) {
        xdotool({ QStringLiteral("mousemove"), QString::number(grip.x() - 10 * step),
            QString::number(grip.y() + 10 * step) });
        testing::settleFor(60);
    }
    xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") });
    const QRect dragged = settled();
    EXPECT_NE(dragged.topLeft(), before.topLeft());
    EXPECT_TRUE(presenter().wasMovedByHost(QuickPanel::id));

    presenter().hide(QuickPanel::id);
    ASSERT_TRUE(eventually([&] { return !panel()->isVisible(); }));
    QuickPanel::toggle(runner());
    EXPECT_EQ(settled().topLeft(), dragged.topLeft()) << "the next show leaves it where the host put it";
}

// Presses of the hotkey in a quick burst each toggle the panel, whatever animation runs: an even
// number leaves it hidden, an odd one shown — with a compositor (fades) and without (at once).
// Each press goes by what the screen shows, so the next comes once the window manager has put a
// shown panel up and handed it the keyboard (a press before the map finds the screen without it
// and brings it up; one after the keyboard went elsewhere gives it back to the panel).
TEST_F(QuickPanelOnWindowManager, EveryPressOfABurstToggles)
{
    QuickPanel::preload(runner());
    for (const bool composited : { true, false }) {
        std::optional<Compositor> compositor;
        if (composited) {
            compositor.emplace();
            ASSERT_TRUE(compositor->running());
        }
        for (int trial = 0; trial < 10; ++trial) {
            for (const int presses : { 4, 5 }) {
                for (int i = 0; i < presses; ++i) {
                    QuickPanel::toggle(runner());
                    ASSERT_TRUE(eventually([&] {
                        if (!panel()->isVisible())
                            return true;
                        if (!panel()->windowHandle()->isExposed())
                            return false;
                        return presenter().isHiding(QuickPanel::id) || panel()->isActiveWindow();
                    }));
                    testing::settleFor(150);
                }
                testing::settleFor(400);
                const bool shown = presses % 2 == 1;
                EXPECT_EQ(panel()->isVisible(), shown)
                    << presses << " presses, trial " << trial << (composited ? ", composited" : "");
                EXPECT_EQ(presenter().isVisible(QuickPanel::id), shown);
                if (shown) {
                    QuickPanel::toggle(runner());
                    ASSERT_TRUE(eventually([&] { return !panel()->isVisible(); }));
                }
            }
        }
    }
}

// A card being edited keeps its editor's room and shows its buttons' whole titles, in both
// styles and both appearances. Without a compositor the panel is cut round instead of being
// see-through (no black corners).
TEST_F(QuickPanelOnWindowManager, EditingCardsShowWholeTitles)
{
    for (const QString style : { QStringLiteral("edge"), QStringLiteral("floating") }) {
        w.h.changeSettings([&](AppSettings& s) { s.quickPanelStyle = style; });
        for (const bool dark : { false, true }) {
            SCOPED_TRACE((style + QLatin1Char(' ') + testing::Appearance::name(dark)).toStdString());
            testing::ScopedAppearance appearance(dark);
            for (const StagedMessage& m : w.staging->staged())
                w.staging->dismiss(m.id);
            w.staging->stage(
                QStringLiteral("Welcome back! The second half starts now: open the worksheet and "
                               "pick the exercise your group wants to try first."),
                {}, {}, StagedKind::draft);
            w.staging->stage(
                QStringLiteral("I could not open the breakout rooms: the meeting's host controls "
                               "are not available to me."),
                QStringLiteral("host controls"), {}, StagedKind::blocker);
            w.staging->stage(QStringLiteral("Good question! The recording goes out by email tonight, "
                                            "together with the slides and the worksheet."),
                {}, {}, StagedKind::draft);
            QuickPanel::invalidate();
            QuickPanel::preload(runner());
            QuickPanel::toggle(runner());
            settled();
            ASSERT_FALSE(view()->stagedCards().isEmpty());
            StagedCard* card = view()->stagedCards().last();
            card->editor().beginEdit();
            card->textEditor()->setFocus();
            card->textEditor()->insertPlainText(QStringLiteral(" See you soon."));
            ASSERT_TRUE(
                eventually([&] { return card->approveButton()->text() == QStringLiteral("Send edited"); }));
            const QRect frame = settled();
            expectFitted(frame, QStringLiteral("editing"));
            for (QPushButton* b : card->findChildren<QPushButton*>()) {
                if (!b->isVisible())
                    continue;
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " is clipped";
                EXPECT_GE(b->height(), b->sizeHint().height()) << b->text().toStdString();
                const QRect inCard(b->mapTo(card, QPoint(0, 0)), b->size());
                EXPECT_TRUE(card->rect().contains(inCard)) << b->text().toStdString();
            }
            // Nothing in the panel is wider than the panel.
            for (QWidget* c : view()->findChildren<QWidget*>()) {
                if (!c->isVisible() || c->window() != panel())
                    continue;
                const QRect inView(c->mapTo(view(), QPoint(0, 0)), c->size());
                EXPECT_LE(inView.right(), view()->width() - 1)
                    << c->metaObject()->className() << " " << c->accessibleName().toStdString();
            }
            EXPECT_GE(card->textEditor()->height(), 40);
            if (!system->compositing())
                EXPECT_FALSE(panel()->mask().isEmpty()) << "cut round where nothing blends its corners";
            shoot(QStringLiteral("quick-panel-wm-editing-") + style + QLatin1Char('-')
                + testing::Appearance::name(dark));
            card->editor().dismiss();
            QuickPanel::toggle(runner());
            ASSERT_TRUE(eventually([&] { return !panel()->isVisible(); }));
        }
    }
}

// Return in the people finder spotlights the person typed; a draft waiting in the panel is not
// approved by it and nothing reaches the meeting's chat.
TEST_F(QuickPanelOnWindowManager, ReturnInThePeopleFinderNeverApprovesADraft)
{
    auto someone = [](std::uint64_t id, const QString& name, bool isMe = false) {
        ZoomPerson p;
        p.id = id;
        p.name = name;
        p.isMe = isMe;
        p.videoOn = true;
        return p;
    };
    w.zoom.setState(ZoomLink::State::of(ZoomLink::State::Kind::connected));
    w.zoom.setInMeeting(true);
    w.zoom.setPeople({ someone(1, QStringLiteral("Me Host"), true), someone(2, QStringLiteral("Ann Lee")),
        someone(3, QStringLiteral("Bo Chen")) });
    stageDrafts(1);
    QuickPanel::preload(runner());
    QuickPanel::toggle(runner());
    ASSERT_TRUE(
        eventually([&] { return system->activeWindow() == panel()->winId() && panel()->isActiveWindow(); }));
    settled();
    ASSERT_EQ(view()->stagedCards().size(), 1);
    ASSERT_TRUE(view()->stagedCards().first()->isNewest());
    auto* finder = view()->peopleFinderSlot()->findChild<PeopleFinder*>();
    ASSERT_NE(finder, nullptr);
    ASSERT_FALSE(view()->peopleFinderSlot()->isHidden());

    finder->openFinder();
    ASSERT_TRUE(eventually([&] { return finder->field() && finder->field()->isVisible(); }));
    finder->field()->setFocus();
    ASSERT_TRUE(eventually([&] { return finder->field()->hasFocus(); }));
    xdotool(
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("ann") });
    ASSERT_TRUE(eventually([&] { return w.finder.query() == QStringLiteral("ann"); }));
    xdotool({ QStringLiteral("key"), QStringLiteral("Return") });

    // The finder took its Return: Ann is asked for and the finder closes.
    EXPECT_TRUE(eventually([&] { return !w.finder.open(); }));
    w.h.settle();
    EXPECT_EQ(w.staging->staged().size(), 1);
    EXPECT_TRUE(w.h.engines.zoom->sent().isEmpty());
    EXPECT_TRUE(w.h.logLines().filter(QStringLiteral("approved")).isEmpty())
        << w.h.logLines().join(u'\n').toStdString();
    EXPECT_EQ(view()->stagedCards().size(), 1);

    QuickPanel::toggle(runner());
    ASSERT_TRUE(eventually([&] { return !panel()->isVisible(); }));
}

} // namespace
} // namespace larkspan
