#pragma once

#include "shell/headless_hooks.h"

namespace larkspan {

class HotkeyManager;

// The interface the engine core reaches once the windows exist: global hotkeys go to the
// hotkey manager. Banners, window questions, the Quick Panel, the people finder, the command
// bar and the quit reply still answer as the headless application does, until their views
// take them over.
class ViewHooks : public HeadlessInterfaceHooks {
public:
    // The manager defaults to the application's own (HotkeyManager::shared()).
    explicit ViewHooks(HotkeyManager* hotkeys = nullptr);

    QStringList rebuildHotkeys(const HotkeyRequest& request) override;

    HotkeyManager& hotkeys() { return *hotkeys_; }

private:
    HotkeyManager* hotkeys_;
};

} // namespace larkspan
