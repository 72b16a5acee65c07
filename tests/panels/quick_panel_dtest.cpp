/*
 * Drives the Quick Panel from outside, with key presses sent by xdotool, against a simulated
 * desktop loaded from a scenario. The results are read where a user or another program would find
 * them: the active window, the panel's visibility and the transcript file. The desktop and meeting
 * engines go in first, then the shared presenter, the hotkeys and the runner that the panel is
 * preloaded with. The window system, hotkeys and panel answer in their own time, so most checks
 * poll with eventually.
 */
#include "engine/preset_store.h"
#include "meeting/meeting_engines.h"
#include "panels/hotkey_manager.h"
#include "panels/quick_panel.h"
#include "panels/quick_panel_view.h"
#include "panels/window_presenter.h"
#include "platform/desktop.h"
#include "platform/hotkeys.h"
#include "platform/sim/scenario.h"
#include "platform/window_system.h"
#include "runner/action_runner.h"
#include "shell/view_hooks.h"
#include "x_display.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace larkspan {
namespace {

using testing::eventually;
using testing::xdotool;

// A transcript that cannot be opened counts as no lines, so the count works before anything is
// posted. Empty parts are skipped, so the newline that ends the last message adds no line:
// "a\nb\n" gives two.
QStringList transcriptLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The whole road on a real X server: the global hotkey opens the panel with the keyboard, a bare
// row key posts into the simulated meeting, and the hotkey closes the panel and hands the keyboard
// back.
TEST(QuickPanelDisplay, HotkeyOpensThePanelARowKeyPostsAndTheHotkeyCloses)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString savedDir = QDir::currentPath();
    QDir::setCurrent(work.path()); // the scenario's transcript is relative to the working folder
    const sim::LoadedScenario scenario
        = sim::loadScenario(QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/scenarios/demo-zoom.json"));
    ASSERT_TRUE(scenario.desktop) << scenario.error.toStdString();
    platform::installDesktop(scenario.desktop);
    meetingEngines::install();
    const QString transcript = QDir(work.path()).filePath(QStringLiteral("sim-transcript.txt"));

    WindowPresenter::installShared(WindowPresenter::defaultServices());
    HotkeyManager hotkeys(platform::makeSystemHotkeyBackend());
    ActionRunner::Services services;
    services.interface = std::make_shared<ViewHooks>(&hotkeys);
    ActionRunner runner(services);
    runner.rebuildHotkeys();
    // A hotkey in conflict stops the test here with its name, not later as an unexplained
    // time-out.
    ASSERT_TRUE(runner.hotkeyConflicts().isEmpty()) << runner.hotkeyConflicts().join(", ").toStdString();
    QuickPanel::preload(runner);

    const QuickItem first = runner.store().effectiveQuickItems().first();
    ASSERT_EQ(first.panelKey, QStringLiteral("1"));
    const QString firstText = runner.store().preset(first.targetId())->text;

    auto system = platform::makeWindowSystem();
    QWidget testWindow;
    testWindow.setWindowTitle(QStringLiteral("Test window"));
    testWindow.setGeometry(100, 100, 600, 400);
    ASSERT_TRUE(testing::activated(&testWindow));
    // The test window must be active before the hotkey is pressed, or there would be no known
    // window for the keyboard to return to.
    system->activate(testWindow.winId());
    ASSERT_TRUE(eventually([&] { return system->activeWindow() == testWindow.winId(); }));

    xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+s") });
    WindowPresenter& presenter = WindowPresenter::shared();
    ASSERT_TRUE(eventually([&] { return presenter.isVisible(QuickPanel::id); }));
    QWidget* panel = presenter.window(QuickPanel::id);
    // The window system and Qt must both see the panel as active before the bare "1" is sent, or
    // the key could land in the test window.
    ASSERT_TRUE(
        eventually([&] { return system->activeWindow() == panel->winId() && panel->isActiveWindow(); }));
    auto* view = panel->findChild<QuickPanelView*>();
    ASSERT_NE(view, nullptr);

    // Counted before the key, so that lines already there are not taken for the new post.
    const int before = int(transcriptLines(transcript).size());
    xdotool({ QStringLiteral("key"), QStringLiteral("1") });
    ASSERT_TRUE(eventually([&] { return transcriptLines(transcript).size() == before + 1; }));
    EXPECT_EQ(transcriptLines(transcript).last(), firstText.trimmed());
    EXPECT_TRUE(eventually([&] {
        const QuickPanelState s = view->model().state();
        return !s.rows.isEmpty() && s.rows.first().badge == RowBadge::succeeded;
    })) << "the row shows its tick";
    EXPECT_TRUE(presenter.isVisible(QuickPanel::id)) << "the right-edge panel stays open";

    xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+s") });
    EXPECT_TRUE(eventually([&] { return !presenter.isVisible(QuickPanel::id) && !panel->isVisible(); }));
    EXPECT_TRUE(eventually([&] { return system->activeWindow() == testWindow.winId(); }));

    // Escape closes it too, once it has the keyboard again.
    xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+s") });
    ASSERT_TRUE(
        eventually([&] { return system->activeWindow() == panel->winId() && panel->isActiveWindow(); }));
    xdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
    EXPECT_TRUE(eventually([&] { return !panel->isVisible(); }));
    EXPECT_TRUE(eventually([&] { return system->activeWindow() == testWindow.winId(); }));

    hotkeys.unregisterAll();
    QuickPanel::invalidate();
    // The view goes now, with its timers, while the runner they reach is still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Back before the temporary folder is removed at the end of the test, so the process is not
    // left in a folder that is gone.
    QDir::setCurrent(savedDir);
}

} // namespace
} // namespace larkspan
