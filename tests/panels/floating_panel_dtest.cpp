/*
 * Checks panels, ordinary windows and banners against a real X server and window manager, using a
 * meeting window as the one that must keep or regain the keyboard. The presenter gets fake
 * services except for the window system and screen area, which are real. Tests show something,
 * call settle to move the manual clock and give X real time, then ask the server through system or
 * xprop what came of it. xdotool supplies the typing and clicks, so input takes the same route as
 * a user's.
 */
#include "fake_window_platform.h"
#include "panels/failure_hud.h"
#include "panels/window_presenter.h"
#include "x_display.h"

#include <chrono>
#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QWidget>

namespace larkspan {
namespace {

// Runs an X tool and answers its output.
QString output(const QString& program, const QStringList& arguments)
{
    // Blocks for up to ten seconds. If the tool can't start or prints nothing, the answer is an
    // empty string, which then fails the caller's contains checks.
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

using testing::eventually;
using testing::xdotool;

// An ordinary window of another kind standing in for the meeting: it counts clicks.
class MeetingWindow : public QWidget {
public:
    MeetingWindow()
    {
        setWindowTitle(QStringLiteral("Meeting"));
        edit = new QLineEdit(this);
        // Kept to a small area in the corner, because a press on the line edit goes to that child
        // and would not be counted by mousePressEvent.
        edit->setGeometry(10, 10, 200, 30);
    }
    int clicks = 0;
    QLineEdit* edit;

protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

class FloatingPanelDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The checks need X11 window ids and properties. A fatal failure in SetUp also keeps the
        // test body from running.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        system = platform::makeWindowSystem();
        WindowPresenterServices s = fake.services();
        // The presenter and the tests share one window system object, so activation is requested
        // and read back through the same connection to the desktop.
        s.windowSystem = system;
        s.screenArea
            = [] { return std::optional<QRectF>(QGuiApplication::primaryScreen()->availableGeometry()); };
        presenter = std::make_unique<WindowPresenter>(s);

        meeting.setGeometry(100, 100, 1000, 600);
        ASSERT_TRUE(testing::activated(&meeting));
        system->activate(meeting.winId());
        // Every test starts with the meeting active, as confirmed by the window system; otherwise
        // a later check that it stayed active would prove nothing.
        ASSERT_TRUE(eventually([&] { return system->activeWindow() == meeting.winId(); }));
    }

    // Animations run on the manual clock; X round trips get real time to finish.
    void settle()
    {
        // The fake clock moves first so that animation steps issue their window changes, and the
        // real 300 ms then let the server and window manager act on them.
        fake.advance(0.5);
        testing::settleFor(300);
    }

    void showQuick(bool takeKeyboard)
    {
        presenter->showPanel(QStringLiteral("quick"), { 240, 160 }, WindowAnchor::rightEdge,
            [this] {
                // The factory's widget goes to the presenter; typed is just a pointer for looking
                // at it, and stays null until the presenter calls the factory.
                typed = new QLineEdit;
                return typed;
            },
            { .selfSizing = false, .takeKeyboard = takeKeyboard });
        settle();
    }

    // Needs an earlier showQuick: the window pointer is used without a null check.
    platform::NativeWindow panelId() const { return presenter->window(QStringLiteral("quick"))->winId(); }

    testing::FakeWindowPlatform fake;
    std::shared_ptr<platform::WindowSystem> system;
    std::unique_ptr<WindowPresenter> presenter;
    MeetingWindow meeting;
    QLineEdit* typed = nullptr;
};

TEST_F(FloatingPanelDisplayTest, PanelTakesTheKeyboardAndGivesItBackOnHide)
{
    showQuick(true);
    ASSERT_TRUE(eventually([&] { return system->activeWindow() == panelId(); }));
    // The server's active window and the presenter's own idea of the key window can change at
    // different moments, so each is polled for separately.
    EXPECT_TRUE(eventually([&] { return presenter->isKey(QStringLiteral("quick")); }));

    typed->setFocus();
    // No target window is named, so the keys go wherever the server has the keyboard. The text
    // arriving in typed shows that the panel really holds it.
    xdotool(
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("hi") });
    EXPECT_TRUE(eventually([&] { return typed->text() == QStringLiteral("hi"); }))
        << typed->text().toStdString();

    presenter->hide(QStringLiteral("quick"));
    settle();
    EXPECT_TRUE(eventually([&] { return system->activeWindow() == meeting.winId(); }));
    EXPECT_FALSE(presenter->window(QStringLiteral("quick"))->isVisible());
}

TEST_F(FloatingPanelDisplayTest, SurfacedPanelLeavesTheMeetingActiveAndStaysAboveIt)
{
    showQuick(false);
    EXPECT_TRUE(presenter->isVisible(QStringLiteral("quick")));
    EXPECT_EQ(system->activeWindow(), meeting.winId());

    // Gives the window manager a reason to put the meeting on top, which would cover a panel that
    // was merely raised once.
    meeting.raise();
    meeting.activateWindow();
    settle();
    // Bottom to top: the panel stays above the meeting window.
    const QString stacking = output(
        QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING") });
    // The ids follow the '#', separated by commas: "window id # 0x1a, 0x2b" gives 0x1a and then
    // 0x2b. The base 16 conversion below accepts the 0x prefix.
    const QStringList ids = stacking.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<quintptr> order;
    for (const QString& id : ids)
        order << id.trimmed().toULongLong(nullptr, 16);
    ASSERT_TRUE(order.contains(panelId())) << stacking.toStdString();
    EXPECT_GT(order.indexOf(panelId()), order.indexOf(meeting.winId())) << stacking.toStdString();
}

TEST_F(FloatingPanelDisplayTest, PanelFloatsOnEveryDesktopOutsideTaskbarAndPager)
{
    showQuick(false);
    // Read once and used again after the second show, so the last check relies on the presenter
    // keeping the same native window while hidden.
    const QString id = QString::number(panelId());
    const QString state
        = output(QStringLiteral("xprop"), { QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE") });
    EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << state.toStdString();
    EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))) << state.toStdString();
    EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"))) << state.toStdString();
    const QString desktop
        = output(QStringLiteral("xprop"), { QStringLiteral("-id"), id, QStringLiteral("_NET_WM_DESKTOP") });
    // In the window manager hints standard, desktop 0xFFFFFFFF, printed here in decimal, means
    // that the window is on all desktops.
    EXPECT_TRUE(desktop.contains(QStringLiteral("4294967295"))) << desktop.toStdString();

    // Hidden and shown again: still so.
    presenter->hide(QStringLiteral("quick"));
    settle();
    showQuick(false);
    const QString again
        = output(QStringLiteral("xprop"), { QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE") });
    EXPECT_TRUE(again.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << again.toStdString();
}

TEST_F(FloatingPanelDisplayTest, OrdinaryWindowComesForwardWithTheKeyboard)
{
    presenter->show(QStringLiteral("settings"), QStringLiteral("Larkspan Settings"), { 640, 520 },
        [] { return new QLineEdit; });
    QWidget* settings = presenter->window(QStringLiteral("settings"));
    EXPECT_TRUE(eventually([&] { return system->activeWindow() == settings->winId(); }));
    EXPECT_TRUE(eventually([&] { return presenter->isKey(QStringLiteral("settings")); }));
    const QString title = output(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(settings->winId()), QStringLiteral("_NET_WM_NAME") });
    // xprop puts quotes around text values, so including them checks the whole title rather than a
    // part of it.
    EXPECT_TRUE(title.contains(QStringLiteral("\"Larkspan Settings\""))) << title.toStdString();
}

TEST_F(FloatingPanelDisplayTest, BannerNeverTakesTheKeyboardAndClicksGoThrough)
{
    // Uses the fake clock that settle moves by 0.5 s, so the banner is still well within its four
    // seconds when it is clicked, however long the real waits take.
    FailureHUD hud({ fake.mainAfter(), [this] { return fake.clock.now(); },
        [] { return std::optional<QRectF>(QGuiApplication::primaryScreen()->availableGeometry()); }, {},
        {} });
    // The meeting lies under the whole screen, so the banner lies over it.
    meeting.hide();
    // Changing a window flag hides the widget and may recreate its native window, so the meeting
    // must be shown, managed and activated again below. Without a frame, its client area can fill
    // the screen.
    meeting.setWindowFlag(Qt::FramelessWindowHint);
    meeting.setGeometry(QGuiApplication::primaryScreen()->geometry());
    ASSERT_TRUE(testing::shownAndManaged(&meeting));
    system->activate(meeting.winId());
    ASSERT_TRUE(eventually([&] { return system->activeWindow() == meeting.winId(); }));
    settle();
    hud.show(QStringLiteral("Couldn’t send “Welcome” — Zoom isn’t running."));
    settle();
    BannerView* banner = hud.banner();
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(system->activeWindow(), meeting.winId());
    EXPECT_FALSE(banner->isActiveWindow());

    const QPoint centre = banner->geometry().center();
    ASSERT_TRUE(meeting.geometry().contains(centre));
    // Counted from here, so that only a click made after this point can satisfy the check.
    const int before = meeting.clicks;
    xdotool({ QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
        QStringLiteral("click"), QStringLiteral("1") });
    EXPECT_TRUE(eventually([&] { return meeting.clicks > before; }));
    EXPECT_TRUE(banner->isVisible());
}

} // namespace
} // namespace larkspan
