#include "panels/hotkey_manager.h"
#include "platform/hotkeys_recording.h"
#include "shell/view_hooks.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

TEST(ViewHooks, HotkeyRequestsGoToTheManagerAndRefusalsComeBack)
{
    auto owned = std::make_unique<platform::RecordingHotkeyBackend>();
    auto* backend = owned.get();
    HotkeyManager manager(std::move(owned));
    ViewHooks hooks(&manager);

    HotkeyRequest request;
    request.panelKey = QStringLiteral("s");
    request.panelMods = { ShortcutModifier::command };
    request.panelToggle = [] {};
    backend->taken = { { 1, 0x100 } };
    InterfaceHooks& asCore = hooks;
    EXPECT_EQ(asCore.rebuildHotkeys(request),
        QStringList { comboDisplay(QStringLiteral("s"), request.panelMods) + QStringLiteral(" (panel)") });
    backend->taken.clear();
    EXPECT_EQ(asCore.rebuildHotkeys(request), QStringList());
    EXPECT_EQ(manager.refs(), QList<std::uint32_t> { 2 });
    EXPECT_FALSE(asCore.isVisible(quickPanelWindowId));
}

} // namespace
} // namespace larkspan
