/*
 * Keeps a window floating above the others on all desktops, reads and sets the active window and
 * detects a compositing manager, all over the X connection Qt already has open. makeWindowSystem
 * picks the X11 implementation when there is such a connection, else one whose requests do
 * nothing. Requests to the window manager go out as client messages to the root window; the active
 * window is read back from a root property. Both need atoms, which are looked up by name once and
 * then cached without a lock, so calls must not overlap between threads.
 */
#include "platform/window_system.h"

#include <array>
#include <cstring>
#include <QGuiApplication>
#include <QHash>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

namespace larkspan::platform {

namespace {

// Source indication of a pager in the window-manager hints: window managers let a pager's
// request through their focus-stealing prevention, which an application's would not pass.
constexpr uint32_t sourcePager = 2;
constexpr uint32_t allDesktops = 0xFFFFFFFF;
// Adding, unlike toggling, leaves a state that is already set alone, so makeFloatingPanel may be
// called again on the same window.
constexpr uint32_t stateAdd = 1;

// Reports 0 for the active window, the value X11WindowSystem also gives when it finds none.
class NoWindowSystem : public WindowSystem {
public:
    void makeFloatingPanel(NativeWindow) override { }
    NativeWindow activeWindow() override { return 0; }
    void activate(NativeWindow) override { }
    // Wayland compositors and offscreen rendering both blend translucent windows.
    bool compositing() override { return true; }
    void flush() override { }
};

class X11WindowSystem : public WindowSystem {
public:
    X11WindowSystem(xcb_connection_t* connection, int screen)
        : c_(connection)
        , screen_(screen)
    {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        // Stops at the last screen when the number is too high, so `it.data` stays valid: with two
        // screens, number 5 steps once and gives the second root.
        for (int i = 0; i < screen && it.rem > 1; ++i)
            xcb_screen_next(&it);
        root_ = it.data->root;
    }

    void makeFloatingPanel(NativeWindow window) override
    {
        const auto w = xcb_window_t(window);
        const xcb_atom_t wanted[] = { atom("_NET_WM_STATE_ABOVE"), atom("_NET_WM_STATE_STICKY"),
            atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER") };

        // A window not yet managed takes its state from its properties; a managed one from
        // requests to the window manager. Both are sent, so the order of map and call is free.
        QList<xcb_atom_t> state = currentState(w);
        // The property is replaced as a whole below, so states the window already has must be
        // carried over, each listed once.
        for (xcb_atom_t a : wanted) {
            if (!state.contains(a))
                state << a;
        }
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
            uint32_t(state.size()), state.constData());
        xcb_change_property(
            c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &allDesktops);

        // One _NET_WM_STATE message has room for two states, so the four travel in two messages.
        sendToRoot(w, atom("_NET_WM_STATE"), { stateAdd, wanted[0], wanted[1], sourcePager, 0 });
        sendToRoot(w, atom("_NET_WM_STATE"), { stateAdd, wanted[2], wanted[3], sourcePager, 0 });
        sendToRoot(w, atom("_NET_WM_DESKTOP"), { allDesktops, sourcePager, 0, 0, 0 });
        xcb_flush(c_);
    }

    NativeWindow activeWindow() override
    {
        auto cookie = xcb_get_property(c_, 0, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(c_, cookie, nullptr);
        NativeWindow active = 0;
        // Without a window manager the property is usually missing: the reply then has format 0
        // and no value, and the answer stays 0. A failed request gives a null reply, with the same
        // result.
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            active = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
        free(reply);
        return active;
    }

    void activate(NativeWindow window) override
    {
        // activeWindow answers 0 when it finds no window, so its result can be passed here
        // unchecked.
        if (!window)
            return;
        sendToRoot(
            xcb_window_t(window), atom("_NET_ACTIVE_WINDOW"), { sourcePager, XCB_CURRENT_TIME, 0, 0, 0 });
        xcb_flush(c_);
    }

    bool compositing() override
    {
        // A compositing manager holds the selection of its screen, and gives it up when it ends.
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen_);
        auto cookie = xcb_get_selection_owner(c_, atom(name.constData()));
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(c_, cookie, nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        free(reply);
        return owned;
    }

    void flush() override { xcb_flush(c_); }

private:
    // The first request for a name waits for the server; later ones are answered from the cache.
    // Passing 0 for only-if-exists makes the server create a name no client has used yet, so
    // XCB_ATOM_NONE stands only for a failed request.
    xcb_atom_t atom(const char* name)
    {
        auto found = atoms_.constFind(name);
        if (found != atoms_.constEnd())
            return *found;
        auto cookie = xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c_, cookie, nullptr);
        const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
        free(reply);
        atoms_.insert(name, a);
        return a;
    }

    // Gives an empty list when the property is missing or cannot be read, so makeFloatingPanel
    // then writes just its own four states.
    QList<xcb_atom_t> currentState(xcb_window_t w)
    {
        auto cookie = xcb_get_property(c_, 0, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(c_, cookie, nullptr);
        QList<xcb_atom_t> state;
        if (reply && reply->format == 32) {
            const auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(reply));
            // The length is in bytes and an atom takes four: 12 bytes are 3 atoms.
            const int count = xcb_get_property_value_length(reply) / 4;
            for (int i = 0; i < count; ++i)
                state << atoms[i];
        }
        free(reply);
        return state;
    }

    void sendToRoot(xcb_window_t w, xcb_atom_t type, std::array<uint32_t, 5> data)
    {
        xcb_client_message_event_t event;
        // xcb_send_event copies 32 raw bytes, so fields not set below must not hold stray memory.
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = type;
        for (size_t i = 0; i < data.size(); ++i)
            event.data.data32[i] = data[i];
        // The window manager selects substructure redirection on the root, so these masks deliver
        // the event to it. This only queues the event; the caller flushes.
        xcb_send_event(c_, 0, root_,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&event));
    }

    // Owned by Qt and not closed here, so this object must not be used after the QGuiApplication
    // is gone.
    xcb_connection_t* c_;
    int screen_;
    xcb_window_t root_;
    QHash<QByteArray, xcb_atom_t> atoms_;
};

// The screen number of the display Qt opened ("host:display.screen"), 0 when it names none.
int defaultScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    // Looking only past the last colon keeps dots in a host name out of it: "a.b:0" gives 0,
    // ":0.1" gives 1.
    const int dot = display.indexOf('.', colon + 1);
    return colon >= 0 && dot > colon ? display.mid(dot + 1).toInt() : 0;
}

} // namespace

// Must be called after the QGuiApplication is created: without one, even an X11 session gets
// NoWindowSystem.
std::shared_ptr<WindowSystem> makeWindowSystem()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        return std::make_shared<X11WindowSystem>(x11->connection(), defaultScreen());
    return std::make_shared<NoWindowSystem>();
}

} // namespace larkspan::platform
