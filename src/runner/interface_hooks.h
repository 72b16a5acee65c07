#pragma once

#include "engine/asset.h"
#include "engine/quick_item.h"
#include "engine/shortcut_keys.h"

#include <functional>
#include <memory>
#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

namespace larkspan {

class ActionRunner;

// One hotkey registration request: the manager drops what it holds and registers these.
struct HotkeyRequest {
    bool panelToggleEnabled = true;
    QString panelKey;
    QList<ShortcutModifier> panelMods;
    std::function<void()> panelToggle;
    QString barKey;
    QList<ShortcutModifier> barMods;
    std::function<void()> commandBar; // empty: no command-bar hotkey
    QList<QuickItem> items;
    std::function<void(const QuickItem&)> fire;
    // Where the desktop answers after the rebuild returned (a shortcuts portal): the labels it
    // refused, and whether it offers no global hotkeys at all.
    std::function<void(const QStringList& refused, bool unavailable)> settled;
};

// What the engine core asks of the interface. The views layer installs the real one at
// start-up; tests install a recording fake. Every call is made on the main thread.
class InterfaceHooks {
public:
    virtual ~InterfaceHooks() = default;

    // The top-right failure banner: red, or orange for a warning. Never takes the keyboard.
    virtual void showFailure(const QString& message) = 0;
    virtual void showWarning(const QString& message) = 0;

    // The window registry: on screen and not being hidden / registered at all.
    virtual bool isVisible(const QString& windowId) = 0;
    virtual bool isOpen(const QString& windowId) = 0;

    virtual void toggleQuickPanel(ActionRunner& runner) = 0;
    // Shows the Quick Panel without taking the keyboard; nothing when it is already visible.
    virtual void surfaceQuickPanel(ActionRunner& runner) = 0;
    virtual void toggleCommandBar(ActionRunner& runner) = 0;
    // The people finder of the Quick Panel, opened on a name.
    virtual void openPeopleFinder(const QString& query) = 0;

    // Registers the hotkeys; answers the display labels of the combinations the system
    // refused, in request order (the manager logs them itself).
    virtual QStringList rebuildHotkeys(const HotkeyRequest& request) = 0;

    // Answers the application's pending quit request.
    virtual void replyToTerminate(bool quit) = 0;
};

// What the engine core asks of the AI producer until it is wired in.
class ProducerHooks {
public:
    virtual ~ProducerHooks() = default;
    // A meeting has just gone live: the producer may start its preflight.
    virtual void meetingStarted(ActionRunner& runner) = 0;
    // Rewrites the producer folder's library file from the vault (nothing when the folder is
    // missing); a failed write answers the sentence the host reads.
    virtual std::optional<QString> writeLibrary(const QList<Asset>& assets) = 0;
};

// Window ids of the registry the finish consults.
inline const QString quickPanelWindowId = QStringLiteral("quick");
inline const QString onboardingWindowId = QStringLiteral("onboarding");

// Does nothing and sees no window: what runs before the interface is installed (the command
// line never installs one).
class NoInterfaceHooks : public InterfaceHooks {
public:
    void showFailure(const QString&) override { }
    void showWarning(const QString&) override { }
    bool isVisible(const QString&) override { return false; }
    bool isOpen(const QString&) override { return false; }
    void toggleQuickPanel(ActionRunner&) override { }
    void surfaceQuickPanel(ActionRunner&) override { }
    void toggleCommandBar(ActionRunner&) override { }
    void openPeopleFinder(const QString&) override { }
    QStringList rebuildHotkeys(const HotkeyRequest&) override { return {}; }
    void replyToTerminate(bool) override { }
};

class NoProducerHooks : public ProducerHooks {
public:
    void meetingStarted(ActionRunner&) override { }
    std::optional<QString> writeLibrary(const QList<Asset>&) override { return std::nullopt; }
};

} // namespace larkspan
