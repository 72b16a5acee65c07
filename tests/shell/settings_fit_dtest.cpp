// Large fonts and small screens on a real X server with a window manager: a 1024×768 screen at
// 1.5 times (QT_FONT_DPI=144) and a 16 pt desktop font. The settings window sits inside the work
// area and no tab cuts a control off; the tray menu with a 200-character label and 60 messages
// stays one column with Quit on the screen. Each case runs in a process of its own, on an X
// server of the size it needs; its screen grabs are kept to look at.
#include "engine/preset_store.h"
#include "fake_window_platform.h"
#include "meeting/question_radar.h"
#include "panels/shortcut_recorder.h"
#include "runner_fixture.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "shell/quick_panel_tab.h"
#include "shell/settings_tabs.h"
#include "shell/settings_view.h"
#include "shell/settings_window.h"
#include "shell/tray.h"
#include "ui/eliding_label.h"
#include "ui/settings_nav.h"
#include "x_display.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <xcb/xcb.h>

namespace larkspan {
namespace {

using testing::waitFor;

constexpr char childVariable[] = "LARKSPAN_TEST_SETTINGS_FIT";

const QString longLabel = QString(QStringLiteral("Welcome everyone — cameras on if you can, and say hello in "
                                                 "the chat so we know the sound works "))
                              .repeated(3)
                              .left(200);

// Runs one child test on an X server of `screen` with `environment` added; answers its output
// when it failed.
void runChild(const QString& test, const QString& screen, const QStringList& environment)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("WITH_X_SCREEN"), screen);
    for (const QString& pair : environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    env.remove(QStringLiteral("DISPLAY"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(LARKSPAN_SOURCE_DIR "/scripts/with-x"),
        { QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_filter=SettingsFitChildProcess.") + test });
    ASSERT_TRUE(child.waitForFinished(240000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

TEST(SettingsFit, ScaledOneAndAHalfTimesOnA1024By768Screen)
{
    runChild(QStringLiteral("Windows"), QStringLiteral("1024x768x24"), { QStringLiteral("QT_FONT_DPI=144") });
}

TEST(SettingsFit, SixteenPointDesktopFontOnA1024By768Screen)
{
    runChild(QStringLiteral("Windows"), QStringLiteral("1024x768x24"),
        { QStringLiteral("LARKSPAN_TEST_FONT_PT=16") });
}

TEST(SettingsFit, TrayMenuOnA1024By768Screen)
{
    runChild(QStringLiteral("TrayMenu"), QStringLiteral("1024x768x24"), {});
}

TEST(SettingsFit, TrayMenuScaledOneAndAHalfTimesOnA1024By768Screen)
{
    runChild(
        QStringLiteral("TrayMenu"), QStringLiteral("1024x768x24"), { QStringLiteral("QT_FONT_DPI=144") });
}

QString variant()
{
    if (qEnvironmentVariableIsSet("LARKSPAN_TEST_FONT_PT"))
        return QStringLiteral("16pt");
    return qgetenv("QT_FONT_DPI").isEmpty() ? QStringLiteral("1x") : QStringLiteral("dpi144");
}

void useDesktopFont()
{
    const int points = qEnvironmentVariableIntValue("LARKSPAN_TEST_FONT_PT");
    if (points <= 0)
        return;
    QFont font = QApplication::font();
    font.setPointSize(points);
    QApplication::setFont(font);
}

// A window's frame in the X server's own pixels, as the server has it: where Qt's units are a
// fraction of a pixel (1.5 at 144 dpi) its rounding shows here.
QRect serverGeometry(WId window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return {};
    xcb_connection_t* c = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    auto* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window)), nullptr);
    auto* at = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window), root, 0, 0), nullptr);
    QRect rect;
    if (size && at)
        rect = QRect(at->dst_x, at->dst_y, size->width, size->height);
    std::free(size);
    std::free(at);
    return rect;
}

QRect serverScreen()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x11->connection())).data;
    return QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
}

void saveScreen(const QString& name)
{
    QDir().mkpath(testing::screenshotDir());
    QScreen* screen = QGuiApplication::primaryScreen();
    screen->grabWindow(0).save(testing::screenshotDir() + u'/' + name + QStringLiteral(".png"));
}

// Inside a section folded to nothing (a collapsed card): not on show.
bool insideFolded(QWidget* w, QWidget* page)
{
    for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget()) {
        if (p->width() == 0 || p->height() == 0)
            return true;
    }
    return false;
}

// A control cut off by what holds it: sticking out of its parent, squeezed below what it needs,
// or inside a form that cannot scroll sideways but is wider than the room it has.
QStringList clippedControls(QWidget* page)
{
    QStringList clipped;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // What is on show: scrolled out of view or folded away, it is reached by scrolling or
        // unfolding, where it is laid out afresh.
        if (!w->isVisible() || insideFolded(w, page) || w->visibleRegion().isEmpty())
            continue;
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)
            || (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()))
            || w->inherits("larkspan::ShortcutRecorder");
        const QString name = QString::fromLatin1(w->metaObject()->className()) + u' ' + w->accessibleName()
            + (qobject_cast<QAbstractButton*>(w) ? u' ' + static_cast<QAbstractButton*>(w)->text()
                                                 : QString());
        if (control) {
            if (!w->parentWidget()->rect().contains(w->geometry()))
                clipped << name + QStringLiteral(" sticks out");
            const QSize needs = w->minimumSizeHint();
            if (w->width() < needs.width() || w->height() < needs.height())
                clipped << name + QStringLiteral(" squeezed");
        }
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget()
            && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
            && area->widget()->width() > area->viewport()->width())
            clipped << QStringLiteral("a form wider than its room: ") + area->widget()->objectName();
    }
    return clipped;
}

TEST(SettingsFitChildProcess, Windows)
{
    if (!qEnvironmentVariableIsSet(childVariable))
        GTEST_SKIP() << "runs inside SettingsFit";
    useDesktopFont();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect work = screen->availableGeometry();
    for (bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        testing::RunnerHarness h;
        QList<Preset> presets = h.store->presets();
        presets.prepend({ QStringLiteral("long"), longLabel, QStringLiteral("Hello") });
        h.store->setPresets(presets);
        testing::FakeWindowPlatform fake;
        fake.area = QRectF(work);
        WindowPresenter presenter(fake.services());
        SettingsNav nav;
        SettingsWindow::show(h.runner.get(), presenter, nav);
        QWidget* window = presenter.window(SettingsWindow::id);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(testing::activated(window));
        // The window manager has framed it.
        waitFor([&] { return window->frameGeometry() != window->geometry(); });
        testing::settleFor(200);
        EXPECT_TRUE(work.contains(window->frameGeometry()))
            << "work area " << work.width() << "x" << work.height() << ", window frame "
            << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
        std::printf("settings window (%s): frame %dx%d at %d,%d in a work area of %dx%d\n",
            qPrintable(variant()), window->frameGeometry().width(), window->frameGeometry().height(),
            window->frameGeometry().x(), window->frameGeometry().y(), work.width(), work.height());
        auto* view = window->findChild<SettingsView*>();
        ASSERT_NE(view, nullptr);
        for (const SettingsTab& tab : settingsTabs()) {
            const QString tag = settingsTabText(tab.tag);
            nav.setTab(tag);
            testing::settleFor(100);
            const QStringList clipped = clippedControls(view->currentPage());
            EXPECT_TRUE(clipped.isEmpty()) << variant().toStdString() << " " << tag.toStdString() << ": "
                                           << clipped.join(QStringLiteral("; ")).toStdString();
            if (tab.tag == SettingsTabTag::quickPanel) {
                auto* quick = view->findChild<QuickPanelTab*>();
                ElidingLabel* label = quick->itemLabel(0);
                ASSERT_NE(label, nullptr);
                EXPECT_TRUE(label->isElided());
                EXPECT_EQ(label->text(), longLabel);
                // The columns beside it stay inside the table.
                QWidget* order = quick->itemShortcutRecorder(0);
                QWidget* viewport = order->parentWidget()->parentWidget()->parentWidget();
                const QRect inViewport(order->mapTo(viewport, QPoint()), order->size());
                EXPECT_TRUE(viewport->rect().contains(inViewport));
            }
            saveScreen(QStringLiteral("settings-fit-") + variant() + u'-' + tag + u'-'
                + testing::Appearance::name(dark));
        }
        presenter.close(SettingsWindow::id);
        fake.advance(0.05);
    }
}

TEST(SettingsFitChildProcess, TrayMenu)
{
    if (!qEnvironmentVariableIsSet(childVariable))
        GTEST_SKIP() << "runs inside SettingsFit";
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    for (const auto& [count, dark] : { std::pair { 5, false }, { 5, true }, { 60, false }, { 60, true } }) {
        testing::ScopedAppearance appearance(dark);
        testing::RunnerHarness h;
        QList<Preset> presets { { QStringLiteral("long"), longLabel, QStringLiteral("Hello") } };
        for (int i = 2; i <= count; ++i)
            presets.append(
                { QStringLiteral("m%1").arg(i), QStringLiteral("Message number %1").arg(i), "text" });
        h.store->setPresets(presets);
        ManualClock radarClock;
        QuestionRadar radar { radarClock };
        auto tray
            = std::make_unique<Tray>(*h.runner, radar, *h.ui, TrayActions {}, [] { return QDateTime(); });
        QMenu& menu = tray->menu();
        menu.popup(area.topLeft() + QPoint(area.width() - 10, 10));
        ASSERT_TRUE(waitFor([&] { return menu.isVisible(); }));
        testing::settleFor(200);
        QAction* quit = nullptr;
        for (QAction* a : menu.actions()) {
            if (a->text().startsWith(QStringLiteral("Quit Larkspan")))
                quit = a;
        }
        ASSERT_NE(quit, nullptr);
        const QRect quitOnScreen(
            menu.mapToGlobal(menu.actionGeometry(quit).topLeft()), menu.actionGeometry(quit).size());
        EXPECT_TRUE(area.contains(quitOnScreen)) << count << " messages";
        EXPECT_TRUE(area.contains(menu.geometry())) << count << " messages";
        // On the screen to its last pixel, as the server places it.
        const QRect onServer = serverGeometry(menu.winId());
        EXPECT_TRUE(serverScreen().contains(onServer))
            << count << " messages: the menu at " << onServer.x() << "," << onServer.y() << " "
            << onServer.width() << "x" << onServer.height() << " on a screen of " << serverScreen().width()
            << "x" << serverScreen().height();
        // One column: every entry starts at the same place.
        for (QAction* a : menu.actions()) {
            if (a->isVisible() && !a->isSeparator())
                EXPECT_EQ(menu.actionGeometry(a).x(), menu.actionGeometry(quit).x())
                    << a->text().toStdString();
        }
        if (variant() == QStringLiteral("1x"))
            EXPECT_LE(menu.width(), area.width() / 2) << count << " messages";
        std::printf("tray menu, %d messages: %dx%d px\n", count, menu.width(), menu.height());
        // The long label is drawn cut (the menu is narrow) but kept whole: in the entry's text,
        // which the accessibility bus reads, and in its tooltip.
        QAction* first = menu.actions().value(1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->text(), longLabel);
        EXPECT_EQ(first->toolTip(), longLabel);
        saveScreen(QStringLiteral("tray-menu-%1-%2-messages-%3")
                       .arg(variant())
                       .arg(count)
                       .arg(testing::Appearance::name(dark)));
        menu.hide();
    }
}

} // namespace
} // namespace larkspan
