#include "platform/linux/x11_key_hold.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace larkspan::platform {

namespace {

// A program that grabbed the keyboard for a moment (a hotkey still held, a menu closing) lets go
// soon; one that holds it longer keeps the send from holding the person's keys.
constexpr auto grabWait = std::chrono::milliseconds(600);
constexpr auto grabRetry = std::chrono::milliseconds(20);
// A hold outliving every wait of a send is a fault of ours: the person gets their keyboard back.
constexpr auto longestHold = std::chrono::seconds(20);

struct KeptKey {
    bool press = false;
    xcb_keycode_t keycode = 0;
};

} // namespace

struct X11KeyHold::Impl {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    std::mutex mutex;
    std::condition_variable ended;
    bool held = false;
    std::vector<KeptKey> kept;
    // The modifier keys (Shift, Control, Alt…) down as the hold began.
    std::set<xcb_keycode_t> modifiersDownAtStart;
    std::thread watchdog;

    ~Impl()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    // The grab is made on the root window, which stays viewable whatever happens to the window
    // that had the keyboard (a panel of ours hides as the send begins; an ended grab would let
    // the person's keys through).
    bool grab()
    {
        const auto deadline = std::chrono::steady_clock::now() + grabWait;
        for (;;) {
            // Read just before the grab, with the server held between the two: a modifier let go
            // after it is a kept release. A Shift pressed by another program's request in between
            // would reach its window while the letter it makes capital is kept, and be typed again
            // without it.
            xcb_grab_server(connection);
            noteModifiersDown();
            auto* answer = xcb_grab_keyboard_reply(connection,
                xcb_grab_keyboard(
                    connection, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                nullptr);
            xcb_ungrab_server(connection);
            xcb_flush(connection);
            const bool grabbed = answer && answer->status == XCB_GRAB_STATUS_SUCCESS;
            std::free(answer);
            if (grabbed || std::chrono::steady_clock::now() >= deadline)
                return grabbed;
            std::this_thread::sleep_for(grabRetry);
        }
    }

    void roundTrip()
    {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    // Adds the keys the grab kept since the last look, in the order the person typed them.
    void collect()
    {
        roundTrip();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE)
                kept.push_back(
                    { type == XCB_KEY_PRESS, reinterpret_cast<xcb_key_press_event_t*>(event)->detail });
            std::free(event);
        }
    }

    bool anyPressKept() const
    {
        return std::any_of(kept.begin(), kept.end(), [](const KeptKey& key) { return key.press; });
    }

    // Keys down on the keyboard right now: a kept key another program still holds down through
    // the same synthetic keyboard would swallow the replayed press.
    std::set<xcb_keycode_t> keysDownNow()
    {
        std::set<xcb_keycode_t> down;
        auto* keymap = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
        for (int keycode = 0; keymap && keycode < 256; ++keycode) {
            if (keymap->keys[keycode / 8] & (1 << (keycode % 8)))
                down.insert(xcb_keycode_t(keycode));
        }
        std::free(keymap);
        return down;
    }

    std::set<xcb_keycode_t> modifierKeys()
    {
        std::set<xcb_keycode_t> modifiers;
        auto* map = xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
        if (!map)
            return modifiers;
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(map);
        for (int i = 0; i < xcb_get_modifier_mapping_keycodes_length(map); ++i) {
            if (keycodes[i])
                modifiers.insert(keycodes[i]);
        }
        std::free(map);
        return modifiers;
    }

    void noteModifiersDown()
    {
        modifiersDownAtStart.clear();
        const std::set<xcb_keycode_t> down = keysDownNow();
        for (const xcb_keycode_t keycode : modifierKeys()) {
            if (down.count(keycode))
                modifiersDownAtStart.insert(keycode);
        }
    }

    void fake(uint8_t type, xcb_keycode_t keycode)
    {
        xcb_test_fake_input(connection, type, keycode, XCB_CURRENT_TIME, root, 0, 0, XCB_NONE);
    }

    // Types the kept keys as they came. A key that is down as the replay starts is let up first
    // (a key the person holds on their own keyboard is not touched by it); a release whose press
    // came before the hold is left out, and a key still down at the end is released unless the
    // person still holds it (their Shift held across the end of the hold goes on making capitals):
    // the replay leaves the keys as they are on the keyboard. A modifier that was down as the hold began and
    // was let go during it still applied to the keys typed before it was let go (Shift for "ABC", Control for
    // Ctrl+T): it is pressed again first and let go where the person let go of it.
    void replay()
    {
        const std::set<xcb_keycode_t> heldNow = keysDownNow();
        for (const KeptKey& key : kept) {
            if (key.press && heldNow.count(key.keycode))
                fake(XCB_KEY_RELEASE, key.keycode);
        }
        std::set<xcb_keycode_t> down;
        std::set<xcb_keycode_t> seen;
        for (const KeptKey& key : kept) {
            if (!seen.insert(key.keycode).second || key.press)
                continue;
            if (modifiersDownAtStart.count(key.keycode) && !heldNow.count(key.keycode)) {
                fake(XCB_KEY_PRESS, key.keycode);
                down.insert(key.keycode);
            }
        }
        for (const KeptKey& key : kept) {
            if (!key.press && !down.erase(key.keycode))
                continue;
            if (key.press)
                down.insert(key.keycode);
            fake(key.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key.keycode);
        }
        for (const xcb_keycode_t keycode : down) {
            if (!heldNow.count(keycode))
                fake(XCB_KEY_RELEASE, keycode);
        }
    }

    // Ungrabs and replays with the server held, so no other program's input request comes between
    // the end of the grab and the replay and overtakes the kept keys.
    void release(bool replayKept)
    {
        xcb_grab_server(connection);
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
        collect();
        if (replayKept)
            replay();
        xcb_ungrab_server(connection);
        roundTrip();
    }
};

X11KeyHold::X11KeyHold(std::unique_ptr<Impl> impl)
    : d(std::move(impl))
{
}

std::unique_ptr<X11KeyHold> X11KeyHold::start()
{
    auto impl = std::make_unique<Impl>();
    int screenNumber = 0;
    impl->connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(impl->connection))
        return nullptr;
    const auto* xtest = xcb_get_extension_data(impl->connection, &xcb_test_id);
    if (!xtest || !xtest->present)
        return nullptr;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(impl->connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return nullptr;
    impl->root = screens.data->root;
    if (!impl->grab())
        return nullptr;
    impl->held = true;
    Impl* d = impl.get();
    impl->watchdog = std::thread([d] {
        std::unique_lock lock(d->mutex);
        if (!d->ended.wait_for(lock, longestHold, [d] { return !d->held; })) {
            d->held = false;
            d->release(false);
        }
    });
    return std::unique_ptr<X11KeyHold>(new X11KeyHold(std::move(impl)));
}

void X11KeyHold::end(const std::function<bool(bool keysKept)>& mayReplay)
{
    bool keysKept = false;
    {
        std::lock_guard lock(d->mutex);
        if (!d->held)
            return;
        d->collect();
        keysKept = d->anyPressKept();
    }
    // Asked while the keyboard is still held and before the server is: the answer may take a
    // moment and need the server.
    const bool replay = mayReplay(keysKept);
    {
        std::lock_guard lock(d->mutex);
        if (!d->held)
            return;
        d->held = false;
        d->release(replay);
    }
    d->ended.notify_all();
}

X11KeyHold::~X11KeyHold()
{
    end([](bool) { return false; });
    if (d->watchdog.joinable())
        d->watchdog.join();
}

} // namespace larkspan::platform
