// Learning whether another program holds the keyboard means taking it for an instant. A key the
// person presses in that instant would reach no window: on a real X server, with the person typing
// quickly while the probe runs again and again, every key still arrives where they type.

#include "managed_window.h"
#include "platform/linux/x11_session.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace larkspan::platform {
namespace {

constexpr xcb_keycode_t letterA = 38;

// The window the person types in, counting the keys pressed in it.
class TypingWindow {
public:
    TypingWindow()
        : connection_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const uint32_t events = XCB_EVENT_MASK_KEY_PRESS;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 300, 100, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }
    ~TypingWindow() { xcb_disconnect(connection_); }

    bool takeKeyboard() { return testing::giveKeyboard(connection_, window_); }

    // The keys pressed in it so far, once `expected` have come or a moment passed without them.
    int pressed(int expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (pressed_ < expected && std::chrono::steady_clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                pressed_ += (event->response_type & 0x7f) == XCB_KEY_PRESS ? 1 : 0;
                std::free(event);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return pressed_;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
    int pressed_ = 0;
};

TEST(X11KeyboardProbe, KeysTypedWhileItLooksStillReachTheWindow)
{
    auto session = X11Session::open();
    ASSERT_TRUE(session);
    TypingWindow window;
    ASSERT_TRUE(window.takeKeyboard());

    constexpr int keys = 600;
    std::atomic<bool> typing = true;
    std::thread typist([&] {
        xcb_connection_t* keyboard = xcb_connect(nullptr, nullptr);
        for (int i = 0; i < keys; ++i) {
            for (const uint8_t type : { XCB_KEY_PRESS, XCB_KEY_RELEASE })
                xcb_test_fake_input(keyboard, type, letterA, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            std::free(xcb_get_input_focus_reply(keyboard, xcb_get_input_focus(keyboard), nullptr));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        xcb_disconnect(keyboard);
        typing = false;
    });
    int probes = 0;
    while (typing) {
        EXPECT_FALSE(session->keyboardHeldElsewhere());
        ++probes;
    }
    typist.join();

    EXPECT_EQ(window.pressed(keys), keys) << "over " << probes << " looks at the keyboard";
}

} // namespace
} // namespace larkspan::platform
