// Telling a pause in the person's typing on a real X server. Keys are made through XTest as a
// fast typist's reach a slow-looking process: pressed and released in one go, so a look at which
// keys are down now almost never catches one.

#include "platform/linux/x11_session.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace larkspan::platform {
namespace {

using namespace std::chrono_literals;

constexpr xcb_keycode_t letterA = 38;

// Another program on the display: types, holds keys, or holds the keyboard.
class OtherClient {
public:
    OtherClient()
        : connection_(xcb_connect(nullptr, nullptr))
        , root_(xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root)
    {
    }
    ~OtherClient()
    {
        stopTyping();
        xcb_disconnect(connection_);
    }

    // Taps a key every 20 ms until stopped or `typingFor` has passed.
    void typeFor(std::chrono::milliseconds typingFor)
    {
        typist_ = std::thread([this, typingFor] {
            const auto end = std::chrono::steady_clock::now() + typingFor;
            while (!stop_ && std::chrono::steady_clock::now() < end) {
                key(true);
                key(false);
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    void stopTyping()
    {
        stop_ = true;
        if (typist_.joinable())
            typist_.join();
    }
    void key(bool down)
    {
        xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, letterA, XCB_CURRENT_TIME,
            XCB_NONE, 0, 0, 0);
        xcb_flush(connection_);
    }
    bool grabKeyboard()
    {
        auto* answer = xcb_grab_keyboard_reply(connection_,
            xcb_grab_keyboard(
                connection_, 0, root_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        const bool grabbed = answer && answer->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(answer);
        return grabbed;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::thread typist_;
    std::atomic<bool> stop_ = false;
};

// The pause asked for is long beside the typist's 20 ms between keys, so that a busy machine
// delaying the typist never makes a pause of that length.
constexpr auto pause = 1000ms;
constexpr auto patience = 2000ms;

TEST(X11KeyActivity, QuickTypingIsNoPauseWhateverHoldsTheKeyboard)
{
    auto session = X11Session::open();
    ASSERT_TRUE(session);
    for (const bool keyboardHeld : { false, true }) {
        SCOPED_TRACE(keyboardHeld ? "another program holds the keyboard" : "nothing holds the keyboard");
        OtherClient other;
        if (keyboardHeld)
            ASSERT_TRUE(other.grabKeyboard());
        other.typeFor(4s);
        EXPECT_FALSE(session->waitForQuiet(pause, patience));
    }
}

TEST(X11KeyActivity, AKeyHeldDownIsNoPause)
{
    auto session = X11Session::open();
    ASSERT_TRUE(session);
    OtherClient other;
    other.key(true);
    EXPECT_FALSE(session->waitForQuiet(pause, patience));
    other.key(false);
}

TEST(X11KeyActivity, APauseIsToldOnceTheTypingStops)
{
    auto session = X11Session::open();
    ASSERT_TRUE(session);
    OtherClient other;
    other.typeFor(1s);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(session->waitForQuiet(pause, 5s));
    // The typing was heard until it stopped: the pause counts from then.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s + pause - 100ms);
}

} // namespace
} // namespace larkspan::platform
