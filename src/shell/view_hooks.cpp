#include "shell/view_hooks.h"

#include "panels/hotkey_manager.h"

namespace larkspan {

ViewHooks::ViewHooks(HotkeyManager* hotkeys)
    : hotkeys_(hotkeys ? hotkeys : &HotkeyManager::shared())
{
}

QStringList ViewHooks::rebuildHotkeys(const HotkeyRequest& request)
{
    return hotkeys_->rebuild(request);
}

} // namespace larkspan
