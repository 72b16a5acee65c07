#pragma once

#include <memory>
#include <QtGlobal>

namespace larkspan::platform {

// A native window as the window system names it (an X11 window id; 0 is none).
using NativeWindow = quintptr;

// What the window registry needs from the window system beyond what Qt offers: panels that stay
// above every window on every desktop, and handing the keyboard back to the window that had it.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Keeps the window above others, on every desktop, out of the taskbar and the pager.
    // Called at every show, since a window manager may drop the state when the window is hidden.
    virtual void makeFloatingPanel(NativeWindow window) = 0;
    // The window that has the keyboard now, ours or another application's; 0 when unknown.
    virtual NativeWindow activeWindow() = 0;
    // Asks the window manager to give the keyboard to a window, another application's included.
    virtual void activate(NativeWindow window) = 0;
    // A compositing manager draws the screen, so a window can be see-through (rounded corners
    // over what lies behind, fades). Without one, a translucent pixel shows black.
    virtual bool compositing() = 0;
    // Sends what our windows have asked of the window system so far, now. A change made while
    // nothing else follows (the last frame of a fade) would otherwise wait in the queue for the
    // next request, and the window would rest as the frame before left it.
    virtual void flush() = 0;
};

// X11 on the application's own connection when Qt runs on xcb; elsewhere a window system that
// does nothing and knows no active window.
std::shared_ptr<WindowSystem> makeWindowSystem();

} // namespace larkspan::platform
