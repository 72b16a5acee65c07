// The person's keys held on a real X server: typed while the hold lives they reach no window; they
// follow, in order, into the window with the keyboard once it ends, or, where they may not go
// there, go nowhere and are answered as typed; no key is left down either way.

#include "managed_window.h"
#include "platform/linux/x11_key_hold.h"
#include "window_manager_held.h"
#include "x_keys_down.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <QProcess>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace larkspan::platform {
namespace {

// The keycodes of the letters typed here in the X server's default keymap.
constexpr xcb_keycode_t n = 57, w = 25, l = 46, t = 28, shift = 50;

void xdotool(const QStringList& args)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
}

// A window of the test's own, recording the keys pressed in it. It is mapped while the window
// manager is held still, as on a machine too busy to run it at once: the manager takes it on only
// later, and the keyboard must still reach it.
class KeyWindow {
public:
    // `managerHeld`: mapped while the window manager is held still.
    explicit KeyWindow(bool managerHeld = true)
    {
        testing::WindowManagerHeld held;
        if (!managerHeld)
            held.release();
        connection_ = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        window_ = xcb_generate_id(connection_);
        const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 300, 100, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
        mappedBeforeTheManagerRan_ = held.held() && !testing::isManaged(connection_, window_);
    }
    ~KeyWindow() { xcb_disconnect(connection_); }

    // Through the window manager, as a person's click gives it, once the manager has the window.
    void takeKeyboard()
    {
        ASSERT_TRUE(testing::giveKeyboard(connection_, window_))
            << "managed by the window manager: " << testing::isManaged(connection_, window_);
    }
    bool mappedBeforeTheManagerRan() const { return mappedBeforeTheManagerRan_; }
    xcb_window_t id() const { return window_; }

    // The keys pressed in the window so far, waiting a moment for more to arrive.
    std::vector<xcb_keycode_t> pressed(size_t atLeast = 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        do {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                    const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
                    pressed_.push_back(press->detail);
                    if (press->state & XCB_MOD_MASK_SHIFT)
                        shifted_.push_back(press->detail);
                }
                std::free(event);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (pressed_.size() < atLeast && std::chrono::steady_clock::now() < deadline);
        return pressed_;
    }

    // The letters among them pressed with Shift.
    std::vector<xcb_keycode_t> shiftedPresses()
    {
        pressed();
        return shifted_;
    }

    bool anyKeyDown() { return testing::anyKeyDown(connection_); }

    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    bool mappedBeforeTheManagerRan_ = false;
    std::vector<xcb_keycode_t> pressed_;
    std::vector<xcb_keycode_t> shifted_;
};

// The server keeps the keys and hands them over itself as the hold ends: in order, with the Shift
// the person held for a capital, and a key still down at the end goes on being down.
TEST(X11KeyHold, KeysTypedDuringTheHoldFollowInOrderOnceItEnds)
{
    KeyWindow window;
    EXPECT_TRUE(window.mappedBeforeTheManagerRan()) << "scripts/with-x names its window manager";
    ASSERT_NO_FATAL_FAILURE(window.takeKeyboard());
    xdotool({ QStringLiteral("key"), QStringLiteral("n") });
    ASSERT_EQ(window.pressed(1), std::vector<xcb_keycode_t> { n });

    auto hold = X11KeyHold::start();
    ASSERT_TRUE(hold);
    xdotool({ QStringLiteral("key"), QStringLiteral("w"), QStringLiteral("shift+l"),
        QStringLiteral("keydown"), QStringLiteral("t") });
    EXPECT_EQ(window.pressed(), std::vector<xcb_keycode_t> { n }) << "a key reached the window";
    // While the keys wait, the keyboard looks to every program as it was when the hold began.
    EXPECT_FALSE(window.anyKeyDown());

    EXPECT_EQ(hold->end(window.id()), QString());
    EXPECT_EQ(window.pressed(5), (std::vector<xcb_keycode_t> { n, w, shift, l, t }));
    EXPECT_EQ(window.shiftedPresses(), (std::vector<xcb_keycode_t> { l }));
    EXPECT_TRUE(window.anyKeyDown());
    xdotool({ QStringLiteral("keyup"), QStringLiteral("t") });
    EXPECT_FALSE(window.anyKeyDown());
}

// Where the window the keys may go to does not have the keyboard as the hold ends, or no window
// is named, the keys reach no window and the hold answers what they typed; no key is left down.
TEST(X11KeyHold, KeysThatMayNotGoWhereTheKeyboardIsAreAnswered)
{
    KeyWindow window;
    // A manager held still while it is busy with a window mapped just before may hold the whole
    // server: the second window is mapped with the manager running.
    KeyWindow other(false);
    ASSERT_NO_FATAL_FAILURE(window.takeKeyboard());
    for (const std::optional<quint32> to : { std::optional<quint32>(), std::optional<quint32>(other.id()) }) {
        SCOPED_TRACE(to ? "another window named" : "no window named");
        auto hold = X11KeyHold::start();
        ASSERT_TRUE(hold);
        xdotool({ QStringLiteral("type"), QStringLiteral("Ab c!") });
        xdotool({ QStringLiteral("key"), QStringLiteral("Return"), QStringLiteral("ctrl+w"),
            QStringLiteral("BackSpace"), QStringLiteral("keydown"), QStringLiteral("l") });
        EXPECT_EQ(hold->end(to), QStringLiteral("Ab c![Return][Ctrl+W][Backspace]l"));
        xdotool({ QStringLiteral("keyup"), QStringLiteral("l") });
        EXPECT_TRUE(window.pressed().empty());
        EXPECT_TRUE(other.pressed().empty());
        EXPECT_FALSE(window.anyKeyDown());
        // Ending it again, as its destructor does, answers and changes nothing.
        EXPECT_EQ(hold->end(window.id()), QString());
        hold.reset();
        EXPECT_TRUE(window.pressed().empty());
    }
}

TEST(X11KeyHold, AKeyboardAnotherProgramHoldsIsNotTaken)
{
    KeyWindow window;
    auto* grab = xcb_grab_keyboard_reply(window.connection(),
        xcb_grab_keyboard(window.connection(), 0, window.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
            XCB_GRAB_MODE_ASYNC),
        nullptr);
    ASSERT_TRUE(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);
    std::free(grab);
    EXPECT_FALSE(X11KeyHold::start());

    xcb_ungrab_keyboard(window.connection(), XCB_CURRENT_TIME);
    xcb_flush(window.connection());
    EXPECT_TRUE(X11KeyHold::start());
}

} // namespace
} // namespace larkspan::platform
