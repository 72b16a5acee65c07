#include "platform/linux/xcb_hotkeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <xcb/xcb.h>

namespace larkspan::platform {

namespace x11Keys {

std::optional<std::uint8_t> keycode(std::uint32_t shortcutKeyCode)
{
    // Shortcut key code (the ANSI position) → evdev code + 8 of the same physical key.
    // clang-format off
    struct Row { std::uint32_t code; std::uint8_t x; };
    static constexpr Row rows[] = {
        { 0, 38 },  { 1, 39 },  { 2, 40 },  { 3, 41 },  { 4, 43 },  { 5, 42 },  { 6, 52 },  { 7, 53 },
        { 8, 54 },  { 9, 55 },  { 11, 56 }, { 12, 24 }, { 13, 25 }, { 14, 26 }, { 15, 27 }, { 16, 29 },
        { 17, 28 }, { 18, 10 }, { 19, 11 }, { 20, 12 }, { 21, 13 }, { 22, 15 }, { 23, 14 }, { 25, 18 },
        { 26, 16 }, { 28, 17 }, { 29, 19 }, { 31, 32 }, { 32, 30 }, { 34, 31 }, { 35, 33 }, { 37, 46 },
        { 38, 44 }, { 40, 45 }, { 45, 57 }, { 46, 58 },
    };
    // clang-format on
    for (const Row& r : rows) {
        if (r.code == shortcutKeyCode)
            return r.x;
    }
    return std::nullopt;
}

std::uint16_t modifiers(std::uint32_t carbonModifiers)
{
    std::uint16_t mask = 0;
    if (carbonModifiers & 0x100)
        mask |= XCB_MOD_MASK_CONTROL;
    if (carbonModifiers & 0x800)
        mask |= XCB_MOD_MASK_1;
    if (carbonModifiers & 0x1000)
        mask |= XCB_MOD_MASK_4;
    if (carbonModifiers & 0x200)
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

std::uint16_t significantModifiers()
{
    return XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
}

} // namespace x11Keys

namespace {

// The grabs made for one combination: without locks, Caps Lock, Num Lock (Mod2), both.
constexpr std::uint16_t lockVariants[]
    = { 0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 };

struct Grab {
    std::uint8_t keycode = 0;
    std::uint16_t modifiers = 0;
};

} // namespace

struct XcbHotkeyBackend::Impl : public QAbstractNativeEventFilter {
    XcbHotkeyBackend* owner = nullptr;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    QHash<std::uint32_t, Grab> grabs;
    bool filterInstalled = false;
    // The last key let go, when no key was pressed since: the server repeats a held key as a
    // release and a press of the same keycode with the same time.
    std::uint8_t releasedKeycode = 0;
    xcb_timestamp_t releasedAt = 0;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const std::uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        // Every key is followed, our own windows' included: the release before a repeated press
        // may reach a window of ours, before a rebuild grabbed the combination still held.
        bool repeated = false;
        if (type == XCB_KEY_RELEASE) {
            releasedKeycode = key->detail;
            releasedAt = key->time;
        } else {
            repeated = releasedKeycode == key->detail && releasedAt == key->time;
            releasedKeycode = 0;
        }
        const std::uint16_t state = key->state & x11Keys::significantModifiers();
        for (auto it = grabs.cbegin(); it != grabs.cend(); ++it) {
            if (it->keycode == key->detail && it->modifiers == state) {
                // A combination held down runs once, not at the keyboard's repeat rate: the
                // repeats are taken so they reach no window either.
                if (type == XCB_KEY_PRESS && !repeated)
                    Q_EMIT owner->pressed(it.key());
                return true;
            }
        }
        return false;
    }

    void ungrab(const Grab& grab)
    {
        for (int i = 0; i < 4; ++i)
            xcb_ungrab_key(connection, grab.keycode, root, grab.modifiers | lockVariants[i]);
    }
};

std::unique_ptr<XcbHotkeyBackend> XcbHotkeyBackend::create()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->connection = connection;
    impl->root = screens.data->root;
    return std::unique_ptr<XcbHotkeyBackend>(new XcbHotkeyBackend(std::move(impl)));
}

XcbHotkeyBackend::XcbHotkeyBackend(std::unique_ptr<Impl> impl)
    : d(std::move(impl))
{
    d->owner = this;
}

XcbHotkeyBackend::~XcbHotkeyBackend()
{
    if (d->filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(d.get());
    for (const Grab& grab : std::as_const(d->grabs))
        d->ungrab(grab);
    xcb_flush(d->connection);
}

bool XcbHotkeyBackend::registerHotkey(std::uint32_t id, std::uint32_t keyCode, std::uint32_t carbonModifiers)
{
    const auto keycode = x11Keys::keycode(keyCode);
    if (!keycode)
        return false;
    if (!d->filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(d.get());
        d->filterInstalled = true;
    }
    const Grab grab { *keycode, x11Keys::modifiers(carbonModifiers) };
    // X lets a client grab the same combination twice without complaint; one combination
    // answers one hotkey, so a second registration of it is refused like any taken one.
    for (const Grab& held : std::as_const(d->grabs)) {
        if (held.keycode == grab.keycode && held.modifiers == grab.modifiers)
            return false;
    }
    xcb_void_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i) {
        cookies[i] = xcb_grab_key_checked(d->connection, 1, d->root, grab.modifiers | lockVariants[i],
            grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    // Every answer is collected, so no error is left behind for Qt's own event handling.
    bool refused = false;
    bool granted[4] = {};
    for (int i = 0; i < 4; ++i) {
        xcb_generic_error_t* error = xcb_request_check(d->connection, cookies[i]);
        granted[i] = !error;
        refused = refused || error;
        free(error);
    }
    if (refused) {
        // Another client holds one of the variants (BadAccess): release the ones we did get,
        // so a refused combination holds nothing.
        for (int i = 0; i < 4; ++i) {
            if (granted[i])
                xcb_ungrab_key(d->connection, grab.keycode, d->root, grab.modifiers | lockVariants[i]);
        }
        xcb_flush(d->connection);
        return false;
    }
    d->grabs.insert(id, grab);
    return true;
}

void XcbHotkeyBackend::unregisterHotkey(std::uint32_t id)
{
    const auto it = d->grabs.constFind(id);
    if (it == d->grabs.cend())
        return;
    d->ungrab(*it);
    d->grabs.erase(it);
    xcb_flush(d->connection);
}

} // namespace larkspan::platform
