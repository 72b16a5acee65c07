/*
 * Asks the X server directly about a window's state and its focus, and sends the window manager
 * activation requests. Queries are polled until they hold or a deadline passes, because the
 * manager acts in its own time. Giving a window the keyboard chains the steps: wait until it is
 * managed, ask once for activation, then poll the input focus. The overloads without a connection
 * share one that is opened on first use.
 */
#include "managed_window.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

namespace larkspan::testing {
namespace {

// xcb allocates replies with malloc, so they are released with free; a failed request gives a null
// reply, which callers must test.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* r)
{
    return Reply<T>(r, &std::free);
}

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name)
{
    // The 0 creates the atom if no client has interned it yet, so NONE means that the request
    // itself failed.
    auto r = reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.data()), nullptr));
    return r ? r->atom : XCB_ATOM_NONE;
}

bool holdsUntil(const std::function<bool()>& done, int ms)
{
    // The condition is tried before the deadline is looked at, so even a wait of 0 ms checks once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A connection of the test's own to its display, for the windows Qt made.
xcb_connection_t* ownConnection()
{
    // Opened once and kept until the program ends. xcb_connect returns an object even on failure,
    // hence the error checks in the callers.
    static xcb_connection_t* const own = xcb_connect(nullptr, nullptr);
    return own;
}

} // namespace

bool isManaged(xcb_connection_t* connection, xcb_window_t window)
{
    auto attributes = reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    const xcb_atom_t wmState = atom(connection, "WM_STATE");
    auto state = reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, wmState, wmState, 0, 1), nullptr));
    // The length is in bytes: one 32-bit item makes 4. A missing property, or one of another type,
    // yields 0.
    if (!state || xcb_get_property_value_length(state.get()) < 4)
        return false;
    constexpr uint32_t normalState = 1;
    return *static_cast<const uint32_t*>(xcb_get_property_value(state.get())) == normalState;
}

bool isManaged(xcb_window_t window)
{
    return !xcb_connection_has_error(ownConnection()) && isManaged(ownConnection(), window);
}

bool waitUntilManaged(xcb_connection_t* connection, xcb_window_t window, int ms)
{
    return holdsUntil([&] { return isManaged(connection, window); }, ms);
}

void askToActivate(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(connection, "_NET_ACTIVE_WINDOW");
    constexpr uint32_t fromAPager = 2;
    message.data.data32[0] = fromAPager;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root window with the substructure masks, which is where a window manager listens
    // for such requests.
    xcb_send_event(connection, 0, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    // xcb buffers requests; unflushed, this one could stay in the client while the caller waits.
    xcb_flush(connection);
}

void askToActivate(xcb_window_t window)
{
    if (!xcb_connection_has_error(ownConnection()))
        askToActivate(ownConnection(), window);
}

// Each of the two waits gets the full time, so with 10000 ms a failing call can take about 20
// seconds.
bool giveKeyboard(xcb_connection_t* connection, xcb_window_t window, int ms)
{
    if (!waitUntilManaged(connection, window, ms))
        return false;
    askToActivate(connection, window);
    return holdsUntil(
        [&] {
            auto focus
                = reply(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
            return focus && focus->focus == window;
        },
        ms);
}

} // namespace larkspan::testing
