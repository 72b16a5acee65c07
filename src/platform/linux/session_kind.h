#pragma once

#include <QByteArray>
#include <QString>

namespace larkspan::platform::sessionKind {

// What the process was started with that tells which desktop session it runs in.
struct Environment {
    QString sessionType; // XDG_SESSION_TYPE
    bool waylandDisplay = false; // WAYLAND_DISPLAY set
    bool x11Display = false; // DISPLAY set (XWayland on a Wayland session)
    bool platformChosen = false; // QT_QPA_PLATFORM set by whoever started us

    static Environment current();
};

// A Wayland session: the desktop's portals carry hotkeys and typed keys, whatever platform
// plug-in our own windows use. XDG_SESSION_TYPE says so, or a Wayland display is set.
bool isWayland(const Environment& environment);

// The Qt platform plug-in to ask for before the application object is made: "xcb" on a Wayland
// session that also has XWayland, so panels keep their anchors and shapes; empty where Qt's own
// choice stands (an X11 session, a Wayland session without XWayland, or a plug-in already set).
QByteArray windowPlatform(const Environment& environment);

} // namespace larkspan::platform::sessionKind
