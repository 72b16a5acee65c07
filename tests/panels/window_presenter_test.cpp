#include "engine/event_log.h"
#include "fake_window_platform.h"
#include "panels/window_presenter.h"
#include "platform/user_defaults.h"
#include "widget_events.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// Readable failures for the log lines.
static void PrintTo(const QStringList& lines, std::ostream* os)
{
    *os << lines.join(QStringLiteral(" | ")).toStdString();
}

namespace larkspan {
namespace {

using platform::ActivationMode;

const QRectF screen(0, 25, 1440, 875);

class WindowPresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<SettingsUserDefaults>(QDir::temp().filePath(
            QStringLiteral("larkspan-presenter-%1.conf").arg(QCoreApplication::applicationPid())));
        defaults->remove(QStringLiteral("larkspan.debugPanel"));
        fake.defaults = defaults.get();
        presenter = std::make_unique<WindowPresenter>(fake.services());
    }

    void advance(double seconds) { fake.advance(seconds); }

    WindowPresenter::Content label(const QString& text)
    {
        return [this, text] {
            ++built;
            auto* l = new QLabel(text);
            l->setMinimumSize(10, 10);
            return l;
        };
    }

    void showQuick(QSize size = { 240, 160 }, WindowPresenter::PanelOptions options = {})
    {
        options.selfSizing = false;
        presenter->showPanel(QStringLiteral("quick"), size, WindowAnchor::rightEdge, label("quick"), options);
    }

    // The host pulls the panel by its background and lets go where it wants it.
    static void drag(QWidget* panel, QPoint to)
    {
        testing::press(panel, { 5, 5 });
        testing::mouse(panel, QEvent::MouseMove, { 45, 5 });
        panel->move(to);
        testing::release(panel, { 45, 5 });
    }

    QStringList panelLog()
    {
        QStringList lines;
        for (const QString& line : eventLog::tail(100)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() >= 5 && f[1] == QLatin1String("panel"))
                lines << f[2] + QLatin1Char(' ') + f[4];
        }
        return lines;
    }

    testing::FakeWindowPlatform fake;
    std::shared_ptr<platform::RecordingWindowSystem>& windows = fake.windows;
    std::shared_ptr<platform::RecordingActivationPolicy>& policy = fake.policy;
    std::shared_ptr<platform::FixedAccessibilitySettings>& accessibility = fake.accessibility;
    std::unique_ptr<SettingsUserDefaults> defaults;
    int built = 0;
    std::unique_ptr<WindowPresenter> presenter;
};

TEST_F(WindowPresenterTest, MakesEachWindowOnceAndReusesIt)
{
    presenter->show(
        QStringLiteral("settings"), QStringLiteral("Larkspan Settings"), { 640, 520 }, label("s"));
    QWidget* first = presenter->window(QStringLiteral("settings"));
    presenter->show(QStringLiteral("settings"), QStringLiteral("Other"), { 100, 100 }, label("s"));
    showQuick();
    advance(0.3);
    presenter->hide(QStringLiteral("quick"));
    advance(0.3);
    showQuick();
    advance(0.3);

    EXPECT_EQ(built, 2);
    EXPECT_EQ(presenter->window(QStringLiteral("settings")), first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Larkspan Settings"));
    EXPECT_EQ(first->size(), QSize(640, 520));
    EXPECT_EQ(first->pos(), QPoint(400, 203)); // centred on the available area
    EXPECT_TRUE(presenter->isVisible(QStringLiteral("quick")));
    // Every show keeps the panel above everything on every desktop.
    EXPECT_EQ(windows->floated.size(), 2);
}

TEST_F(WindowPresenterTest, ShowingDuringTheFadeOutKeepsThePanelOnScreenAndOpaque)
{
    showQuick();
    advance(0.3);
    presenter->hide(QStringLiteral("quick"));
    advance(0.06);
    EXPECT_FALSE(presenter->isVisible(QStringLiteral("quick")));
    EXPECT_TRUE(presenter->isOpen(QStringLiteral("quick")));
    QWidget* panel = presenter->window(QStringLiteral("quick"));
    EXPECT_LT(panel->windowOpacity(), 1.0);

    showQuick();
    advance(0.5);
    EXPECT_TRUE(presenter->isVisible(QStringLiteral("quick")));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1.0);

    presenter->hide(QStringLiteral("quick"));
    advance(0.3);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(presenter->isOpen(QStringLiteral("quick"))); // hidden, still registered
    EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1.0);
}

TEST_F(WindowPresenterTest, HidingDuringTheShowCutsItShortAndHoldsNothing)
{
    showQuick();
    advance(0.05);
    presenter->hide(QStringLiteral("quick"));
    advance(0.3);
    QWidget* panel = presenter->window(QStringLiteral("quick"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(presenter->isPlacing());
    EXPECT_EQ(panel->pos(), QPoint(1188, 383)); // where the slide was going

    showQuick();
    advance(0.3);
    drag(panel, { 500, 300 }); // the host's drag still counts
    advance(0.05);
    EXPECT_TRUE(presenter->wasMovedByHost(QStringLiteral("quick")));
}

TEST_F(WindowPresenterTest, RightEdgePanelSlidesInUntilTheHostDragsItThenStaysPutUntilRebuilt)
{
    const QPoint target(1440 - 240 - 12, 383);
    showQuick();
    QWidget* panel = presenter->window(QStringLiteral("quick"));
    EXPECT_EQ(panel->pos(), target + QPoint(24, 0)); // starts 24 to the right
    EXPECT_DOUBLE_EQ(panel->windowOpacity(), 0.0);
    advance(0.3);
    EXPECT_EQ(panel->pos(), target);
    EXPECT_FALSE(presenter->wasMovedByHost(QStringLiteral("quick"))); // the slide was the registry's

    drag(panel, { 300, 200 });
    advance(0.05);
    EXPECT_TRUE(presenter->wasMovedByHost(QStringLiteral("quick")));
    presenter->hide(QStringLiteral("quick"));
    advance(0.3);
    showQuick();
    EXPECT_EQ(panel->pos(), QPoint(300, 200)); // neither placed nor slid
    advance(0.3);
    EXPECT_EQ(panel->pos(), QPoint(300, 200));

    presenter->destroy(QStringLiteral("quick"));
    advance(0.05);
    EXPECT_FALSE(presenter->isOpen(QStringLiteral("quick")));
    showQuick();
    QWidget* rebuilt = presenter->window(QStringLiteral("quick"));
    EXPECT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->pos(), target + QPoint(24, 0));
    advance(0.3);
    EXPECT_EQ(rebuilt->pos(), target);
    EXPECT_FALSE(presenter->wasMovedByHost(QStringLiteral("quick")));
}

TEST_F(WindowPresenterTest, OnlyPanelsMovedOutsidePlacingCountAsDragged)
{
    presenter->show(
        QStringLiteral("settings"), QStringLiteral("Larkspan Settings"), { 640, 520 }, label("s"));
    advance(0.05);
    presenter->window(QStringLiteral("settings"))->move(10, 40);
    advance(0.05);
    EXPECT_FALSE(presenter->wasMovedByHost(QStringLiteral("settings")));

    // Moves the registry makes while resizing are its own.
    showQuick();
    advance(0.3);
    presenter->resizePanel(QStringLiteral("quick"), 400);
    advance(0.5);
    EXPECT_EQ(presenter->window(QStringLiteral("quick"))->height(), 400);
    EXPECT_FALSE(presenter->wasMovedByHost(QStringLiteral("quick")));
}

// Only a drag moves a panel for the host: a click on its background (press and release together,
// as a touchpad's tap sends them) moves nothing, and neither does a move the window manager makes
// on its own; the pointer travelling a few pixels with the button held is a drag.
TEST_F(WindowPresenterTest, OnlyADragMovesAPanelForTheHost)
{
    showQuick();
    advance(0.3);
    QWidget* panel = presenter->window(QStringLiteral("quick"));
    testing::click(panel, { 5, 5 });
    panel->move(700, 100); // the window manager's, not the host's
    advance(0.05);
    EXPECT_FALSE(presenter->wasMovedByHost(QStringLiteral("quick")));

    // A press with a tremble under the threshold is still a click.
    testing::press(panel, { 5, 5 });
    testing::mouse(panel, QEvent::MouseMove, { 7, 6 });
    testing::release(panel, { 7, 6 });
    panel->move(720, 100);
    advance(0.05);
    EXPECT_FALSE(presenter->wasMovedByHost(QStringLiteral("quick")));

    // Hidden and shown again, it is placed by its anchor once more.
    presenter->hide(QStringLiteral("quick"));
    advance(0.3);
    showQuick();
    advance(0.3);
    EXPECT_EQ(panel->pos(), QPoint(1188, 383));

    drag(panel, { 400, 300 });
    advance(0.05);
    EXPECT_TRUE(presenter->wasMovedByHost(QStringLiteral("quick")));
}

// The content's first height after a show arrives while the panel fades in: it is not animated
// beside the show but applied in one step at its end, about the centre the anchor gave.
TEST_F(WindowPresenterTest, HeightAskedDuringTheShowIsAppliedAtItsEnd)
{
    defaults->setValue(QStringLiteral("larkspan.debugPanel"), true);
    showQuick();
    QWidget* panel = presenter->window(QStringLiteral("quick"));
    advance(0.05);
    EXPECT_TRUE(presenter->isShowing(QStringLiteral("quick")));
    presenter->resizePanel(QStringLiteral("quick"), 300);
    EXPECT_FALSE(presenter->isResizing(QStringLiteral("quick")));
    advance(0.05);
    EXPECT_EQ(panel->height(), 160) << "no resize while it comes in";
    advance(0.3);
    EXPECT_EQ(panel->height(), 300);
    EXPECT_EQ(panel->pos(), QPoint(1188, 383 - 70)); // grown about its centre
    EXPECT_FALSE(presenter->wasMovedByHost(QStringLiteral("quick")));
    const QStringList lines = panelLog().mid(1);
    EXPECT_EQ(
        lines, QStringList({ "WANT quick content 300 (window 160, busy true)", "SNAP quick 160 → 300" }));

    // While hidden, a new height is set at once, so the next show is placed at its real size.
    presenter->hide(QStringLiteral("quick"));
    advance(0.3);
    presenter->resizePanel(QStringLiteral("quick"), 200);
    EXPECT_EQ(panel->height(), 200);
    showQuick();
    EXPECT_EQ(panel->height(), 200);
    advance(0.3);
    EXPECT_EQ(panel->pos(), QPoint(1188, 363)); // centred at its new height
}

// A panel given the keyboard counts as holding it until it hides or loses it, though the window
// manager has not handed it over yet, so a second hotkey press closes it rather than asking again.
TEST_F(WindowPresenterTest, PanelGivenTheKeyboardHoldsItUntilItHides)
{
    showQuick();
    EXPECT_TRUE(presenter->holdsKeyboard(QStringLiteral("quick"))); // mid-show, not yet key
    presenter->hide(QStringLiteral("quick"));
    EXPECT_FALSE(presenter->holdsKeyboard(QStringLiteral("quick")));
    advance(0.3);

    showQuick({ 240, 160 }, { .takeKeyboard = false });
    advance(0.3);
    EXPECT_FALSE(presenter->holdsKeyboard(QStringLiteral("quick"))) << "surfaced: the meeting keeps it";
    presenter->makeKey(QStringLiteral("quick"));
    EXPECT_TRUE(presenter->holdsKeyboard(QStringLiteral("quick")));
}

// Without a compositor nothing can blend a fade or a see-through corner: the panel appears and
// goes at once, fully drawn, cut to its rounded shape.
TEST_F(WindowPresenterTest, WithoutACompositorPanelsShowAndHideAtOnce)
{
    windows->composited = false;
    // A panel that surfaces without the keyboard; one that takes it comes in through the fade's
    // frames, which draw nothing where nothing composites.
    WindowPresenter::PanelOptions surfaced;
    surfaced.takeKeyboard = false;
    showQuick({ 240, 160 }, surfaced);
    QWidget* panel = presenter->window(QStringLiteral("quick"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1.0);
    EXPECT_EQ(panel->pos(), QPoint(1188, 383)) << "no slide";
    EXPECT_FALSE(presenter->isShowing(QStringLiteral("quick")));
    EXPECT_FALSE(panel->testAttribute(Qt::WA_TranslucentBackground));

    presenter->resizePanel(QStringLiteral("quick"), 300);
    EXPECT_EQ(panel->height(), 300);

    presenter->hide(QStringLiteral("quick"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(presenter->isHiding(QStringLiteral("quick")));
}

TEST_F(WindowPresenterTest, DockIconFollowsTheOrdinaryWindows)
{
    presenter->show(
        QStringLiteral("settings"), QStringLiteral("Larkspan Settings"), { 640, 520 }, label("s"));
    presenter->show(QStringLiteral("about"), QString(), { 280, 340 }, label("a"));
    EXPECT_EQ(policy->changes, QList<ActivationMode>({ ActivationMode::regular }));

    showQuick();
    advance(0.3);
    presenter->hide(QStringLiteral("quick"));
    presenter->close(QStringLiteral("settings"));
    advance(0.3);
    EXPECT_EQ(policy->mode(), ActivationMode::regular); // "about" is still open
    EXPECT_FALSE(presenter->isOpen(QStringLiteral("settings")));

    presenter->close(QStringLiteral("about"));
    EXPECT_EQ(policy->mode(), ActivationMode::regular); // decided on the next turn
    advance(0.01);
    EXPECT_EQ(policy->mode(), ActivationMode::accessory);

    // Panels never change it, shown or closed.
    const auto before = policy->changes;
    showQuick();
    advance(0.3);
    presenter->close(QStringLiteral("quick"));
    advance(0.1);
    EXPECT_EQ(policy->changes, before);

    // The host keeps the Dock icon.
    fake.showDockIcon = true;
    presenter->show(QStringLiteral("about"), QString(), { 280, 340 }, label("a"));
    presenter->close(QStringLiteral("about"));
    advance(0.1);
    EXPECT_EQ(policy->mode(), ActivationMode::regular);
}

TEST_F(WindowPresenterTest, LogsEachNewPanelSizeOncePerId)
{
    presenter->showPanel(QStringLiteral("commandbar"), { 560, 92 }, WindowAnchor::center, label("bar"),
        { .animated = false, .selfSizing = false });
    EXPECT_TRUE(panelLog().isEmpty()); // a preload is not a show
    EXPECT_FALSE(presenter->window(QStringLiteral("commandbar"))->isVisible());

    showQuick();
    advance(0.3);
    presenter->hide(QStringLiteral("quick"));
    advance(0.3);
    showQuick();
    advance(0.3);
    presenter->destroy(QStringLiteral("quick"));
    showQuick(); // rebuilt at the same size
    advance(0.3);
    presenter->destroy(QStringLiteral("quick"));
    showQuick({ 400, 200 });
    advance(0.3);

    EXPECT_EQ(panelLog(), QStringList({ "SHOW quick 240x160", "SHOW quick 400x200" }));
}

TEST_F(WindowPresenterTest, DebugLinesOnlyWithPanelDebugging)
{
    showQuick();
    advance(0.3);
    presenter->resizePanel(QStringLiteral("quick"), 220.7);
    advance(0.5);
    EXPECT_EQ(panelLog(), QStringList({ "SHOW quick 240x160" }));

    defaults->setValue(QStringLiteral("larkspan.debugPanel"), true);
    presenter->resizePanel(QStringLiteral("quick"), 300);
    advance(0.5);
    presenter->hide(QStringLiteral("quick"));
    advance(0.3);
    presenter->resizePanel(QStringLiteral("quick"), 250); // hidden: applied at once
    EXPECT_EQ(presenter->window(QStringLiteral("quick"))->height(), 250);
    EXPECT_EQ(panelLog().mid(1),
        QStringList({ "WANT quick content 300 (window 221, busy false)", "RESIZE quick 221 → 300",
            "WANT quick content 250 (window 300, busy false)", "RESIZE quick 300 → 250" }));
}

TEST_F(WindowPresenterTest, HeightAskedDuringAResizeIsAppliedByOneSettleAtItsEnd)
{
    defaults->setValue(QStringLiteral("larkspan.debugPanel"), true);
    showQuick();
    advance(0.3);
    QWidget* panel = presenter->window(QStringLiteral("quick"));
    presenter->resizePanel(QStringLiteral("quick"), 300);
    advance(0.05);
    EXPECT_TRUE(presenter->isResizing(QStringLiteral("quick")));
    presenter->resizePanel(QStringLiteral("quick"), 320);
    presenter->resizePanel(QStringLiteral("quick"), 360);
    advance(0.5);

    EXPECT_FALSE(presenter->isResizing(QStringLiteral("quick")));
    EXPECT_FALSE(presenter->isPlacing());
    EXPECT_EQ(panel->height(), 360);
    const QStringList lines = panelLog().mid(1);
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], "WANT quick content 300 (window 160, busy false)");
    EXPECT_EQ(lines[1], "RESIZE quick 160 → 300");
    EXPECT_TRUE(lines[2].startsWith("WANT quick content 320 (window ") && lines[2].endsWith("busy true)"));
    EXPECT_TRUE(lines[3].startsWith("WANT quick content 360 (window ") && lines[3].endsWith("busy true)"));
    EXPECT_EQ(lines[4], "SNAP quick 300 → 360");
}

TEST_F(WindowPresenterTest, ReduceMotionShowsInPlaceAndResizesAtOnce)
{
    accessibility->reduce = true;
    showQuick();
    QWidget* panel = presenter->window(QStringLiteral("quick"));
    EXPECT_EQ(panel->pos(), QPoint(1188, 383));
    advance(0.3);
    presenter->resizePanel(QStringLiteral("quick"), 200);
    EXPECT_FALSE(presenter->isResizing(QStringLiteral("quick")));
    EXPECT_EQ(panel->geometry(), QRect(1188, 363, 240, 200));
}

TEST_F(WindowPresenterTest, PanelWithTheKeyboardHandsItBackWhenOrderedOut)
{
    windows->active = 0x5a001; // the meeting's window
    showQuick();
    QWidget* panel = presenter->window(QStringLiteral("quick"));
    EXPECT_EQ(windows->activated, QList<platform::NativeWindow>({ panel->winId() }));
    advance(0.3);
    EXPECT_TRUE(presenter->isKey(QStringLiteral("quick")));
    presenter->hide(QStringLiteral("quick"));
    advance(0.3);
    EXPECT_EQ(windows->activated.last(), platform::NativeWindow(0x5a001));
}

TEST_F(WindowPresenterTest, SurfacedPanelNeverTakesTheKeyboard)
{
    windows->active = 0x5a001;
    showQuick({ 240, 160 }, { .takeKeyboard = false });
    advance(0.3);
    QWidget* panel = presenter->window(QStringLiteral("quick"));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(windows->activated.isEmpty());
    presenter->hide(QStringLiteral("quick"));
    advance(0.3);
    EXPECT_TRUE(windows->activated.isEmpty());
}

TEST_F(WindowPresenterTest, SelfSizingPanelFollowsItsContentsHeight)
{
    QLabel* text = nullptr;
    presenter->showPanel(QStringLiteral("commandbar"), { 560, 92 }, WindowAnchor::center, [&] {
        text = new QLabel(QStringLiteral("one line"));
        text->setFixedHeight(92);
        return text;
    });
    advance(0.3);
    QWidget* bar = presenter->window(QStringLiteral("commandbar"));
    EXPECT_EQ(bar->size(), QSize(560, 92));
    text->setFixedHeight(240); // results appeared below the field
    advance(0.05);
    EXPECT_EQ(bar->size(), QSize(560, 240));
    EXPECT_FALSE(presenter->wasMovedByHost(QStringLiteral("commandbar")));
}

TEST_F(WindowPresenterTest, SelfSizingPanelShrinksWhenItsContentGetsShorter)
{
    // Content laid out the ordinary way: its minimum height is its rows', so the panel's
    // minimum falls only once the panel's own layout has seen the rows go.
    QList<QLabel*> rows;
    presenter->showPanel(QStringLiteral("commandbar"), { 560, 40 }, WindowAnchor::center, [&] {
        auto* view = new QWidget;
        auto* layout = new QVBoxLayout(view);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int i = 0; i < 4; ++i) {
            auto* row = new QLabel(QStringLiteral("row %1").arg(i));
            row->setFixedHeight(40);
            row->setVisible(i == 0);
            layout->addWidget(row);
            rows << row;
        }
        return view;
    });
    advance(0.3);
    QWidget* bar = presenter->window(QStringLiteral("commandbar"));
    ASSERT_EQ(bar->height(), 40);

    for (QLabel* row : rows)
        row->show();
    advance(0.05);
    EXPECT_EQ(bar->height(), 160);

    rows[2]->hide();
    rows[3]->hide();
    advance(0.05);
    EXPECT_EQ(bar->height(), 80) << "the panel follows its content down";
    EXPECT_LE(bar->minimumHeight(), 80);

    rows[1]->hide();
    advance(0.05);
    EXPECT_EQ(bar->height(), 40);
    EXPECT_FALSE(presenter->wasMovedByHost(QStringLiteral("commandbar")));
}

TEST_F(WindowPresenterTest, UnknownIdsDoNothingAndAnswerFalse)
{
    const QString id = QStringLiteral("nothing");
    presenter->hide(id);
    presenter->close(id);
    presenter->destroy(id);
    presenter->makeKey(id);
    presenter->resizePanel(id, 300);
    advance(0.3);
    EXPECT_FALSE(presenter->isOpen(id));
    EXPECT_FALSE(presenter->isVisible(id));
    EXPECT_FALSE(presenter->isKey(id));
    EXPECT_TRUE(policy->changes.isEmpty());
    EXPECT_TRUE(windows->activated.isEmpty());
}

} // namespace
} // namespace larkspan
