#pragma once

#include "shell/headless_hooks.h"

namespace larkspan {

class FailureHUD;
class HotkeyManager;
class WindowPresenter;

// The interface the engine core reaches once the windows exist: global hotkeys go to the
// hotkey manager, banners to the failure banner, window questions to the window registry, the
// command bar to the command bar, the Quick Panel and its people finder to the panel. The quit
// reply answers as the headless application does: it ends the event loop.
class ViewHooks : public HeadlessInterfaceHooks {
public:
    // Each defaults to the application's own (shared()), reached at first use.
    explicit ViewHooks(
        HotkeyManager* hotkeys = nullptr, WindowPresenter* windows = nullptr, FailureHUD* banner = nullptr);

    QStringList rebuildHotkeys(const HotkeyRequest& request) override;
    void showFailure(const QString& message) override;
    void showWarning(const QString& message) override;
    bool isVisible(const QString& windowId) override;
    bool isOpen(const QString& windowId) override;
    void toggleCommandBar(ActionRunner& runner) override;
    void toggleQuickPanel(ActionRunner& runner) override;
    void surfaceQuickPanel(ActionRunner& runner) override;
    // Opens the panel's find-by-name field on the name; the caller surfaces the panel.
    void openPeopleFinder(const QString& query) override;

    HotkeyManager& hotkeys() { return *hotkeys_; }

private:
    WindowPresenter& windows();
    FailureHUD& banner();

    HotkeyManager* hotkeys_;
    WindowPresenter* windows_;
    FailureHUD* banner_;
};

} // namespace larkspan
