#pragma once

#include "platform/events.h"
#include "platform/workspace.h"

#include <functional>
#include <memory>
#include <optional>

namespace larkspan::platform {

class DataControlPasteboard;
class KWinKeyboardHolder;
class Pasteboard;
class PortalKeyboard;

// The application whose window has the keyboard; none where nothing can tell.
using KeyboardHolder = std::function<std::optional<ax::ProcessId>()>;

// Keys on a Wayland session: through the RemoteDesktop portal, and only while the compositor
// names the window that will get them (the engines check that it is the meeting's before every
// key). No clicks at points: elements are pressed by their actions.
class WaylandEventPoster : public EventPoster {
public:
    using Keysym = std::function<bool(quint32 keysym, bool down)>;
    WaylandEventPoster(Keysym keysym, KeyboardHolder holder);

    bool postMouse(MouseEvent, QPointF) override { return false; }
    bool postKey(quint16 virtualKey, bool down, KeyFlags flags, const QString& text = {}) override;
    // The portal's modifiers are the seat's own: a Control held between two calls would turn the
    // person's next letter into a shortcut of whatever has the keyboard. A chord goes as one burst.
    bool postChord(quint16 virtualKey, KeyFlags flags) override;
    // Whatever the burst, the person's key can land between two of the portal's calls.
    bool modifiersMeetPersonsKeys() const override { return true; }
    bool pressesByAction() const override { return true; }

private:
    Keysym keysym_;
    KeyboardHolder holder_;
};

// Asks the compositor to give the keyboard to a window of the application; false where it
// cannot be asked.
using KeyboardGiver = std::function<bool(ax::ProcessId)>;

// The workspace of a Wayland session: what runs and how to open things as `inner` says, but the
// application in front is the one whose window has the keyboard as the compositor says, and
// none where it cannot tell. A program may bring another to the front only where the compositor
// lets it (`giver`; KWin's scripting); elsewhere nothing is activated.
class WaylandWorkspace : public Workspace {
public:
    // The compositor's name for the window that has the keyboard (empty: none known), and the
    // way to give the keyboard back to a window so named.
    using WindowNamer = std::function<QString()>;
    using WindowGiver = std::function<bool(const QString& window)>;
    WaylandWorkspace(Workspace& inner, KeyboardHolder holder, KeyboardGiver giver = {},
        WindowNamer namer = {}, WindowGiver windowGiver = {});

    QList<RunningApplication> runningApplications() override { return inner_.runningApplications(); }
    std::optional<RunningApplication> frontmostApplication() override;
    bool activate(ax::ProcessId pid) override { return giver_ && giver_(pid); }
    std::optional<KeyboardFocus> keyboardFocus() override;
    bool giveKeyboardTo(const KeyboardFocus& focus) override;
    bool terminate(ax::ProcessId pid) override { return inner_.terminate(pid); }
    std::optional<QString> urlForApplication(const QString& id) override
    {
        return inner_.urlForApplication(id);
    }
    bool openApplication(const QString& location) override { return inner_.openApplication(location); }
    bool openUrl(const QUrl& url) override { return inner_.openUrl(url); }
    bool reveal(const QString& path) override { return inner_.reveal(path); }

private:
    Workspace& inner_;
    KeyboardHolder holder_;
    KeyboardGiver giver_;
    WindowNamer namer_;
    WindowGiver windowGiver_;
};

// Input on a Wayland session for the real desktop: the compositor's keyboard holder, the portal's
// keyboard, the workspace and poster over them, and the compositor's clipboard where it lets a
// program without the keyboard set it. None off a Wayland session.
class WaylandInput {
public:
    static std::unique_ptr<WaylandInput> forSession(Workspace& inner);
    ~WaylandInput();

    Workspace& workspace() { return workspace_; }
    EventPoster& events() { return events_; }
    // Brings forward one window of an application by its title, where the compositor lets a
    // program do that (KWin); none elsewhere.
    std::function<bool(ax::ProcessId, const QString& title)> windowRaiser() const;
    // None where the compositor offers no data control.
    Pasteboard* pasteboard();

private:
    explicit WaylandInput(Workspace& inner);

    std::unique_ptr<KWinKeyboardHolder> kwin_;
    std::shared_ptr<PortalKeyboard> keyboard_;
    WaylandWorkspace workspace_;
    WaylandEventPoster events_;
    std::unique_ptr<DataControlPasteboard> pasteboard_;
};

} // namespace larkspan::platform
