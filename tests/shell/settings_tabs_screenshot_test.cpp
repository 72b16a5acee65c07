/*
 * Saves four images of the settings window in each appearance: Messages, Quick Panel, General, and
 * Messages with no presets. One view serves a whole pass, so each step starts from what the step
 * before left in the store, the nav and the tabs. That is why the hotkeys are prepared before the
 * view is built and the presets are emptied last.
 */
#include "engine/preset_store.h"
#include "panels/shortcut_recorder.h"
#include "runner_fixture.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "shell/general_tab.h"
#include "shell/messages_tab.h"
#include "shell/quick_panel_tab.h"
#include "shell/settings_tabs.h"
#include "shell/settings_view.h"
#include "ui/settings_nav.h"

#include <gtest/gtest.h>
#include <QApplication>

namespace larkspan {
namespace {

// The three tabs as the settings window shows them, through their factories, light
// and dark, to look at.
TEST(SettingsTabsScreenshots, MessagesQuickPanelAndGeneral)
{
    for (bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        testing::RunnerHarness h;
        // Set before rebuildHotkeys(), so the refusal is in place when the hotkeys are built; the
        // first quick item below gets a combination on the same key, 2.
        h.ui->refusedHotkeys = { "Super+Shift+2" };
        QList<QuickItem> items = h.store->effectiveQuickItems();
        items[0].globalKey = "2";
        items[0].globalModifiers = { ShortcutModifier::control, ShortcutModifier::shift };
        h.store->saveQuickItems(items);
        h.runner->rebuildHotkeys();
        SettingsNav nav;
        SettingsView view(nav, h.runner.get());
        view.show();

        nav.setTab("messages");
        auto* messages = view.findChild<MessagesTab*>();
        ASSERT_NE(messages, nullptr);
        messages->model().select("hello");
        QApplication::processEvents();
        EXPECT_FALSE(testing::saveScreenshot(&view, "settings-messages" + suffix).isEmpty());

        nav.setTab("quickpanel");
        QApplication::processEvents();
        auto* quick = view.findChild<QuickPanelTab*>();
        ASSERT_NE(quick, nullptr);
        // Left recording while the image is taken, then stopped before the tab changes.
        quick->barHotkeyRecorder()->start();
        EXPECT_FALSE(testing::saveScreenshot(&view, "settings-quickpanel" + suffix).isEmpty());
        quick->barHotkeyRecorder()->stop();

        nav.setTab("general");
        QApplication::processEvents();
        EXPECT_FALSE(testing::saveScreenshot(&view, "settings-general" + suffix).isEmpty());

        // The empty Messages tab.
        h.store->setPresets({});
        nav.setTab("messages");
        QApplication::processEvents();
        EXPECT_FALSE(testing::saveScreenshot(&view, "settings-messages-empty" + suffix).isEmpty());
    }
    // The views of both passes are gone by now; each of the three tags gets an empty factory.
    for (SettingsTabTag tag :
        { SettingsTabTag::messages, SettingsTabTag::quickPanel, SettingsTabTag::general })
        registerSettingsTab(tag, {});
}

} // namespace
} // namespace larkspan
