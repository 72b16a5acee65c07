#include "platform/linux/x11_key_activity.h"

#include "platform/linux/xcb_reply.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace larkspan::platform::x11KeyActivity {

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// A connection of its own that hears every key press and release from now on; none where the
// server lacks XInput 2.2 (raw events regardless of grabs).
Connection listeningConnection(uint8_t& inputOpcode)
{
    int screenNumber = 0;
    Connection connection(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get()))
        return nullptr;
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection.get(), &xcb_input_id);
    if (!input || !input->present)
        return nullptr;
    inputOpcode = input->major_opcode;
    const auto version = reply(xcb_input_xi_query_version_reply(
        connection.get(), xcb_input_xi_query_version(connection.get(), 2, 2), nullptr));
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 2))
        return nullptr;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return nullptr;
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } keys { { XCB_INPUT_DEVICE_ALL, 1 },
        XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE };
    const xcb_void_cookie_t selected
        = xcb_input_xi_select_events_checked(connection.get(), screens.data->root, 1, &keys.head);
    if (reply(xcb_request_check(connection.get(), selected)))
        return nullptr;
    return connection;
}

bool isKeyEvent(const xcb_generic_event_t* event, uint8_t inputOpcode)
{
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    return generic->extension == inputOpcode
        && (generic->event_type == XCB_INPUT_RAW_KEY_PRESS
            || generic->event_type == XCB_INPUT_RAW_KEY_RELEASE);
}

} // namespace

Quiet waitForPause(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
{
    uint8_t inputOpcode = 0;
    const Connection connection = listeningConnection(inputOpcode);
    if (!connection)
        return Quiet::unknown;
    const auto start = std::chrono::steady_clock::now();
    // The pause is watched from the start: a key typed a moment before may be between two presses
    // of a person still typing.
    auto lastKey = start;
    for (;;) {
        // The keymap's reply comes after every event the server made before it: once it is in,
        // each key pressed or released until then has been heard. A key held down makes no events
        // while it is held, so the keymap says whether one is.
        const auto keymap
            = reply(xcb_query_keymap_reply(connection.get(), xcb_query_keymap(connection.get()), nullptr));
        if (!keymap)
            return Quiet::unknown;
        const auto now = std::chrono::steady_clock::now();
        bool heard
            = std::any_of(std::begin(keymap->keys), std::end(keymap->keys), [](uint8_t b) { return b; });
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection.get())) {
            heard = heard || isKeyEvent(event, inputOpcode);
            std::free(event);
        }
        if (heard)
            lastKey = now;
        if (now - lastKey >= quiet)
            return Quiet::paused;
        if (now - start >= timeout)
            return Quiet::typing;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
}

} // namespace larkspan::platform::x11KeyActivity
