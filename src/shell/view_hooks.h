#pragma once

#include "shell/headless_hooks.h"

namespace larkspan {

class HotkeyManager;

// The interface the engine core reaches once the windows exist: global hotkeys go to the
// hotkey manager, the Quick Panel and its people finder to the panel. Banners, window
// questions, the command bar and the quit reply still answer as the headless application
// does, until their views take them over.
class ViewHooks : public HeadlessInterfaceHooks {
public:
    // The manager defaults to the application's own (HotkeyManager::shared()).
    explicit ViewHooks(HotkeyManager* hotkeys = nullptr);

    QStringList rebuildHotkeys(const HotkeyRequest& request) override;
    void toggleQuickPanel(ActionRunner& runner) override;
    void surfaceQuickPanel(ActionRunner& runner) override;
    // Opens the panel's find-by-name field on the name; the caller surfaces the panel.
    void openPeopleFinder(const QString& query) override;

    HotkeyManager& hotkeys() { return *hotkeys_; }

private:
    HotkeyManager* hotkeys_;
};

} // namespace larkspan
