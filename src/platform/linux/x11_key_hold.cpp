#include "platform/linux/x11_key_hold.h"

#include "platform/linux/xcb_reply.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace larkspan::platform {

namespace {

// A program that grabbed the keyboard for a moment (a hotkey still held, a menu closing) lets go
// soon; one that holds it longer keeps the send from holding the person's keys.
constexpr auto grabWait = std::chrono::milliseconds(600);
constexpr auto grabRetry = std::chrono::milliseconds(20);
// A modifier the person holds down for a capital or a shortcut is let go within this.
constexpr auto modifiersUpWait = std::chrono::milliseconds(1000);
constexpr auto modifierRetry = std::chrono::milliseconds(5);
// A hold outliving every wait of a send is a fault of ours: the person gets their keyboard back.
constexpr auto longestHold = std::chrono::seconds(20);

struct KeptPress {
    xcb_keycode_t keycode = 0;
    uint16_t state = 0;
};

// Keys that make no character, by the name a person reads on them.
QString keyName(xcb_keysym_t keysym)
{
    switch (keysym) {
    case 0xff08:
        return QStringLiteral("Backspace");
    case 0xff09:
        return QStringLiteral("Tab");
    case 0xff0d:
    case 0xff8d:
        return QStringLiteral("Return");
    case 0xff1b:
        return QStringLiteral("Esc");
    case 0xffff:
        return QStringLiteral("Delete");
    case 0xff50:
        return QStringLiteral("Home");
    case 0xff57:
        return QStringLiteral("End");
    case 0xff51:
        return QStringLiteral("Left");
    case 0xff52:
        return QStringLiteral("Up");
    case 0xff53:
        return QStringLiteral("Right");
    case 0xff54:
        return QStringLiteral("Down");
    case 0xff55:
        return QStringLiteral("Page Up");
    case 0xff56:
        return QStringLiteral("Page Down");
    default:
        break;
    }
    if (keysym >= 0xffbe && keysym <= 0xffc9)
        return QStringLiteral("F%1").arg(keysym - 0xffbe + 1);
    return QStringLiteral("key %1").arg(keysym, 0, 16);
}

// The character a keysym types; none for a key that types none.
std::optional<char32_t> characterOf(xcb_keysym_t keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return char32_t(keysym);
    if ((keysym & 0xff000000u) == 0x01000000u)
        return char32_t(keysym & 0x00ffffffu);
    return std::nullopt;
}

// Shift, Control, Lock, Alt and the other modifier keys: pressed alone they type nothing.
bool isModifierKey(xcb_keysym_t keysym)
{
    return (keysym >= 0xffe1 && keysym <= 0xffee) || (keysym >= 0xfe01 && keysym <= 0xfe13);
}

} // namespace

struct X11KeyHold::Impl {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    std::mutex mutex;
    std::condition_variable ended;
    bool held = false;
    // What keys the watchdog had to take from the server, kept for the end.
    QString keptText;
    std::thread watchdog;

    ~Impl()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    void roundTrip()
    {
        reply(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    std::vector<xcb_keycode_t> modifierKeys()
    {
        std::vector<xcb_keycode_t> keys;
        const auto map = reply(
            xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
        if (!map)
            return keys;
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(map.get());
        for (int i = 0; i < xcb_get_modifier_mapping_keycodes_length(map.get()); ++i) {
            if (keycodes[i])
                keys.push_back(keycodes[i]);
        }
        return keys;
    }

    bool anyDown(const std::vector<xcb_keycode_t>& keys)
    {
        const auto keymap = reply(xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
        for (const xcb_keycode_t keycode : keys) {
            if (keymap && keymap->keys[keycode / 8] & (1 << (keycode % 8)))
                return true;
        }
        return false;
    }

    // Frozen: the server processes none of the keyboard's keys, not even to say which are down,
    // until the grab ends. Made on the root window, which stays viewable whatever happens to the
    // window that had the keyboard (a panel of ours hides as the send begins; an ended grab would
    // let the person's keys through). The pointer goes on as it was.
    //
    // Taken, where it can be, while none of the person's modifiers is down (looked at with the
    // server held up to the grab): the keyboard then stays without one for the whole send, and a
    // click of the send is never a Shift- or Ctrl-click. A Shift held for a capital is let go
    // within a moment; one held longer is waited for only so long.
    bool grab()
    {
        const std::vector<xcb_keycode_t> modifiers = modifierKeys();
        const auto start = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::time_point> firstTry;
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            xcb_grab_server(connection);
            std::optional<bool> grabbed;
            if (now - start >= modifiersUpWait || !anyDown(modifiers)) {
                if (!firstTry)
                    firstTry = now;
                const auto answer = reply(xcb_grab_keyboard_reply(connection,
                    xcb_grab_keyboard(
                        connection, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC),
                    nullptr));
                grabbed = answer && answer->status == XCB_GRAB_STATUS_SUCCESS;
            }
            xcb_ungrab_server(connection);
            xcb_flush(connection);
            if (grabbed == true)
                return true;
            if (grabbed == false && std::chrono::steady_clock::now() - *firstTry >= grabWait)
                return false;
            std::this_thread::sleep_for(grabbed ? grabRetry : modifierRetry);
        }
    }

    bool focusInside(xcb_window_t window)
    {
        const auto focus
            = reply(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        // None and PointerRoot name no window.
        for (xcb_window_t w = focus ? focus->focus : XCB_WINDOW_NONE; w > 1 && w != root;) {
            if (w == window)
                return true;
            const auto tree = reply(xcb_query_tree_reply(connection, xcb_query_tree(connection, w), nullptr));
            w = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
        }
        return false;
    }

    // The kept keys come to this connection, the grab's owner, in the order they were typed; the
    // presses are answered as the text they type with the modifiers the server saw with each.
    QString takeKeys()
    {
        xcb_allow_events(connection, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
        roundTrip();
        std::vector<KeptPress> presses;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
                presses.push_back({ press->detail, press->state });
            }
            std::free(event);
        }
        return textOf(presses);
    }

    QString textOf(const std::vector<KeptPress>& presses)
    {
        if (presses.empty())
            return {};
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const auto map = reply(xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)), nullptr));
        if (!map)
            return {};
        const int perKeycode = map->keysyms_per_keycode;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(map.get());
        const int length = xcb_get_keyboard_mapping_keysyms_length(map.get());
        auto keysymAt = [&](xcb_keycode_t keycode, int column) -> xcb_keysym_t {
            const int at = (keycode - setup->min_keycode) * perKeycode + column;
            return column < perKeycode && at >= 0 && at < length ? keysyms[at] : 0;
        };
        QString text;
        for (const KeptPress& press : presses) {
            const xcb_keysym_t plain = keysymAt(press.keycode, 0);
            if (isModifierKey(plain))
                continue;
            const bool shift = press.state & XCB_MOD_MASK_SHIFT;
            const bool lock = press.state & XCB_MOD_MASK_LOCK;
            xcb_keysym_t keysym = shift ? keysymAt(press.keycode, 1) : plain;
            if (!keysym)
                keysym = plain;
            // Caps Lock turns a letter's case, not a digit's.
            const auto typed = characterOf(keysym);
            QString character = typed ? QString::fromUcs4(&*typed, 1) : QString();
            if (lock && character.size() == 1 && character.at(0).isLetter())
                character = shift ? character.toLower() : character.toUpper();
            const bool control = press.state & XCB_MOD_MASK_CONTROL;
            const bool alt = press.state & XCB_MOD_MASK_1;
            if (!character.isEmpty() && !control && !alt) {
                text += character;
                continue;
            }
            QString name = character.isEmpty() ? keyName(plain) : character.toUpper();
            if (shift && (control || alt || character.isEmpty()))
                name = QStringLiteral("Shift+") + name;
            if (alt)
                name = QStringLiteral("Alt+") + name;
            if (control)
                name = QStringLiteral("Ctrl+") + name;
            text += u'[' + name + u']';
        }
        return text;
    }

    // With the server held from the look at the focus to the end of the grab, no other program's
    // request comes between them: the keys go where the look saw the keyboard.
    QString release(std::optional<xcb_window_t> window)
    {
        xcb_grab_server(connection);
        QString taken;
        if (!window || !focusInside(*window))
            taken = takeKeys();
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
        xcb_ungrab_server(connection);
        roundTrip();
        return taken;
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
    // Whatever window has the keyboard by then, the send is still under way: the keys go to none.
    impl->watchdog = std::thread([d] {
        std::unique_lock lock(d->mutex);
        if (!d->ended.wait_for(lock, longestHold, [d] { return !d->held; })) {
            d->held = false;
            d->keptText = d->release(std::nullopt);
        }
    });
    return std::unique_ptr<X11KeyHold>(new X11KeyHold(std::move(impl)));
}

QString X11KeyHold::end(std::optional<quint32> window)
{
    QString taken;
    {
        std::lock_guard lock(d->mutex);
        if (d->held) {
            d->held = false;
            d->keptText += d->release(window);
        }
        taken = std::exchange(d->keptText, QString());
    }
    d->ended.notify_all();
    return taken;
}

X11KeyHold::~X11KeyHold()
{
    end(std::nullopt);
    if (d->watchdog.joinable())
        d->watchdog.join();
}

} // namespace larkspan::platform
