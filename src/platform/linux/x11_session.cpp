/*
 * Drives an X11 display over one connection: finds windows, brings them forward, and sends keys
 * and pointer input. Session methods lock the mutex and hand the work to Impl, which talks to the
 * server and takes no lock itself. Input travels by two routes: events addressed to one window,
 * and XTEST events that the server treats as real device input. Both turn keysyms into keycodes
 * through a keymap copy read once in open() and updated by remap(). activateWindow() must have
 * confirmed a target before sendKeysymToTarget() will send anything.
 */
#include "platform/linux/x11_session.h"

#include "platform/linux/x11_key_activity.h"
#include "platform/linux/xcb_reply.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace larkspan::platform {

namespace {

// Looked up in the keymap like any other keysym when a faked key sits in the shifted column, so
// the keycode follows the person's layout.
constexpr quint32 shiftKeysym = 0xffe1; // Shift_L
// After a keycode is given a new keysym, clients need a moment to read the changed keymap; a
// key pressed sooner can arrive as the keycode's old meaning.
constexpr auto afterRemap = std::chrono::milliseconds(20);

} // namespace

// Keysyms for printable Latin-1 equal the code point, so U+00E9 stays 0xe9. Other characters take
// the Unicode form with 0x01000000 added: U+20AC becomes 0x010020ac. The result says nothing about
// whether the current keymap has a key for it; lookUp() and remap() settle that.
quint32 keysymForCodePoint(char32_t codePoint)
{
    if ((codePoint >= 0x20 && codePoint <= 0x7e) || (codePoint >= 0xa0 && codePoint <= 0xff))
        return codePoint;
    // Tab and line breaks are keys rather than printable characters, so they need the keysyms of
    // those keys; the Unicode form below would not name them.
    if (codePoint == U'\t')
        return 0xff09;
    // Both line-break characters become Return, so text holding "\r\n" gives two presses if the
    // caller passes both characters.
    if (codePoint == U'\n' || codePoint == U'\r')
        return 0xff0d;
    return 0x01000000u | quint32(codePoint);
}

// Holds the connection and all state of a session. Its methods expect the caller to hold the
// mutex, except while open() is still building the object. A window can vanish between two
// requests, so a missing reply is an ordinary outcome here and becomes an empty result.
struct X11Session::Impl {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    // Not recursive: a session method that holds it must call the Impl version of a helper, since
    // calling another locking session method would deadlock. It also keeps the keymap copy and the
    // three remembered windows consistent between threads.
    std::mutex mutex;

    // Atoms are looked up once in open() and reused for each property request. One that could not
    // be interned stays 0.
    xcb_atom_t netWmPid = 0;
    xcb_atom_t netActiveWindow = 0;
    xcb_atom_t netClientListStacking = 0;
    xcb_atom_t netSupportingWmCheck = 0;
    xcb_atom_t netWmName = 0;
    xcb_atom_t utf8String = 0;
    // A window of our own, never mapped, whose property changes tell the server's time.
    xcb_window_t clockWindow = 0;
    // The window confirmed to have taken the focus in activateWindow(). Activating a different
    // window or giving the keyboard back clears it, and sendKeysymToTarget() refuses to send while
    // it is empty.
    std::optional<xcb_window_t> target;
    // Unlike target, this is not cleared when the keyboard moves on; it names the window last
    // brought forward by activate(pid) or confirmed by activateWindow().
    std::optional<xcb_window_t> lastTarget;
    // Set by giveKeyboardTo() and kept until forgetKeyboardGivenBack(), whatever is activated in
    // between.
    std::optional<xcb_window_t> givenBack;

    // The keyboard map as last read (or as changed by us), keysymsPerKeycode columns a keycode.
    xcb_keycode_t minKeycode = 8;
    xcb_keycode_t maxKeycode = 255;
    // Stays 0 when the keymap could not be read; open() then gives no session, so later code can
    // index the keymap and count on at least one spare keycode.
    int perKeycode = 0;
    std::vector<xcb_keysym_t> keymap;
    // Keycodes that had no keysym at all, lent in turn to characters the keymap lacks.
    std::vector<xcb_keycode_t> spare;
    // Only ever grows; remap() takes it modulo the number of spare keycodes.
    size_t nextSpare = 0;

    ~Impl()
    {
        // A connection that failed to open must be released too, so the early returns in open()
        // rely on this destructor.
        if (connection)
            xcb_disconnect(connection);
    }

    xcb_atom_t atom(const char* name)
    {
        // The 0 after the connection asks the server to create the atom if no client has used the
        // name yet, so a name is still usable when a window manager starts later.
        auto r = reply(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : 0;
    }

    std::optional<quint32> cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        // The read length counts 32-bit units, so 1 asks for four bytes. When the property has
        // another type, the server answers with its real format but no data, which is why the
        // length is checked besides the format.
        auto r = reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, 1), nullptr));
        if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
            return std::nullopt;
        return *static_cast<quint32*>(xcb_get_property_value(r.get()));
    }

    std::vector<xcb_window_t> windowList(xcb_window_t window, xcb_atom_t property)
    {
        // Asks for up to 65536 window ids. A property that is absent, of another type or
        // unreadable gives an empty list, so callers treat those cases alike.
        auto r = reply(xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 65536), nullptr));
        if (!r || r->format != 32)
            return {};
        const auto* values = static_cast<xcb_window_t*>(xcb_get_property_value(r.get()));
        // The reply length is in bytes and an id takes four, so 12 bytes give three windows. The
        // ids are copied out before the reply is freed.
        return { values, values + xcb_get_property_value_length(r.get()) / 4 };
    }

    bool windowManagerRuns() { return !windowList(root, netSupportingWmCheck).empty(); }

    QString text(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        // 4096 units of four bytes limit the text to 16384 bytes; anything beyond that is cut off.
        auto r = reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, 4096), nullptr));
        if (!r || r->format != 8)
            return {};
        const int length = xcb_get_property_value_length(r.get());
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(r.get()));
        return type == XCB_ATOM_STRING ? QString::fromLatin1(bytes, length)
                                       : QString::fromUtf8(bytes, length);
    }

    QString titleOf(xcb_window_t window)
    {
        // The UTF-8 name comes first because the older WM_NAME is read here as Latin-1, which
        // cannot carry most scripts.
        const QString utf8 = text(window, netWmName, utf8String);
        return utf8.isEmpty() ? text(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : utf8;
    }

    // The server's current time: the stamp of a property change on our own window. Window
    // managers weigh an activation against the time of the person's last input; this is never
    // earlier than that.
    xcb_timestamp_t serverTime()
    {
        if (!clockWindow)
            return XCB_CURRENT_TIME;
        // Appending zero bytes leaves the property as it was, yet the server still reports a
        // change with its timestamp, which is all that is wanted.
        xcb_change_property(
            connection, XCB_PROP_MODE_APPEND, clockWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(connection);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        // Polls rather than blocks, so a server that stays silent costs half a second at most and
        // the caller gets XCB_CURRENT_TIME. Other events met on the way are freed and dropped.
        while (std::chrono::steady_clock::now() < deadline) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            // The top bit of the response type marks events sent by a client, so it is masked off
            // before the type is compared.
            const bool ours = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                && reinterpret_cast<xcb_property_notify_event_t*>(event)->window == clockWindow;
            const xcb_timestamp_t time
                = ours ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : XCB_CURRENT_TIME;
            std::free(event);
            if (ours)
                return time;
        }
        return XCB_CURRENT_TIME;
    }

    // The window's ancestor that is a child of the root: the frame a window manager put around it,
    // or the window itself.
    xcb_window_t topLevelOf(xcb_window_t window)
    {
        // Ids 0 and 1 are None and PointerRoot, not windows. A failed parent lookup yields None,
        // so the climb ends even if a window is destroyed midway.
        for (xcb_window_t w = window; w > 1 && w != root;) {
            const xcb_window_t parent = parentOf(w);
            if (parent == root)
                return w;
            if (parent == XCB_WINDOW_NONE)
                return XCB_WINDOW_NONE;
            w = parent;
        }
        return XCB_WINDOW_NONE;
    }

    // Climbs from `inner` towards the root, and a window counts as inside itself. The root is
    // never matched, so focus on the root is inside no window.
    bool isInside(xcb_window_t inner, xcb_window_t outer)
    {
        for (xcb_window_t w = inner; w > 1 && w != root; w = parentOf(w)) {
            if (w == outer)
                return true;
        }
        return false;
    }

    // With a window manager, both its active window and the server's focus must agree, because the
    // property can change before the focus does, or the other way round. Without one, the focus
    // alone decides.
    bool holdsFocus(xcb_window_t window)
    {
        if (windowManagerRuns()) {
            const auto active = windowList(root, netActiveWindow);
            if (active.empty() || active.front() != window)
                return false;
        }
        auto focus = reply(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        // The focus may sit on the window or on a window inside it, never on one outside.
        return focus && isInside(focus->focus, window);
    }

    bool isOnTopAt(xcb_window_t window, QPoint at)
    {
        // Translating from the root to the root leaves the point unchanged; the useful part is the
        // reply's child, the topmost mapped root child at that point. Under a window manager this
        // is usually a frame, hence the comparison with topLevelOf() rather than the window
        // itself.
        auto found = reply(xcb_translate_coordinates_reply(connection,
            xcb_translate_coordinates(connection, root, root, int16_t(at.x()), int16_t(at.y())), nullptr));
        if (!found || found->child == XCB_WINDOW_NONE)
            return false;
        if (found->child == topLevelOf(window))
            return true;
        // A menu open over the window, its own pop-up, is part of what the person sees of it.
        if (!describe(found->child, true, true))
            return false;
        // A pop-up counts only when it names exactly this window as its owner; one belonging to
        // another window of the same process does not.
        const auto owners = windowList(found->child, XCB_ATOM_WM_TRANSIENT_FOR);
        return !owners.empty() && owners.front() == window;
    }

    std::optional<qint32> pidOf(xcb_window_t window)
    {
        // The pid is what the client wrote on its own window. Absent and 0 both mean unknown, so
        // such a window never matches a pid search.
        const auto pid = cardinal(window, netWmPid, XCB_ATOM_CARDINAL);
        if (!pid || *pid == 0)
            return std::nullopt;
        return qint32(*pid);
    }

    // `needPopup`: only a window the window manager leaves alone (override-redirect: menus).
    std::optional<X11Window> describe(xcb_window_t window, bool needMapped, bool needPopup = false)
    {
        auto attributes = reply(xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, window), nullptr));
        // Input-only windows show nothing, so they are left out of every search that goes through
        // here.
        if (!attributes || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            return std::nullopt;
        if (needMapped && attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return std::nullopt;
        if (needPopup && !attributes->override_redirect)
            return std::nullopt;
        auto geometry
            = reply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
        if (!geometry)
            return std::nullopt;
        // Geometry is relative to the parent, which may be a frame. A borderless client at 4,30 in
        // a frame whose inside starts at 100,200 is really at 104,230, and translating its corner
        // to the root gives that. The plain geometry is only the fallback.
        auto at = reply(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
        X11Window described;
        described.id = window;
        described.pid = pidOf(window);
        described.title = titleOf(window);
        described.bounds = QRect(
            at ? at->dst_x : geometry->x, at ? at->dst_y : geometry->y, geometry->width, geometry->height);
        return described;
    }

    // `withMinimised`: also the managed windows that are not mapped now (minimised ones).
    QList<X11Window> windows(bool withMinimised = false)
    {
        // The window manager's list is preferred because it names the clients themselves; the
        // root's children would be their frames, which often carry neither pid nor title.
        std::vector<xcb_window_t> order = windowList(root, netClientListStacking);
        const bool managed = !order.empty();
        // No window manager: the top-level windows are the root's own children.
        if (order.empty())
            order = rootChildren();
        // Both lists run bottom to top.
        QList<X11Window> front;
        // Walks backwards so that the front-most window comes first, an order activate(pid)
        // depends on. Unmapped windows pass only when the list came from a window manager; without
        // one, an unmapped root child cannot be told from a hidden helper window.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            if (auto described = describe(*it, !(withMinimised && managed)))
                front.append(*described);
        }
        return front;
    }

    xcb_window_t parentOf(xcb_window_t window)
    {
        auto tree = reply(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        return tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
    }

    // Asks the window manager's active window first, then climbs from the focused window until an
    // ancestor has a pid, since toolkits often put the focus on an inner window without one.
    std::optional<qint32> frontPid()
    {
        const auto active = windowList(root, netActiveWindow);
        if (!active.empty() && active.front() != XCB_WINDOW_NONE) {
            if (auto pid = pidOf(active.front()))
                return pid;
        }
        auto focus = reply(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        if (!focus)
            return std::nullopt;
        // None and PointerRoot name no window.
        for (xcb_window_t w = focus->focus; w > 1 && w != root; w = parentOf(w)) {
            if (auto pid = pidOf(w))
                return pid;
        }
        return std::nullopt;
    }

    std::vector<xcb_window_t> rootChildren()
    {
        auto tree = reply(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
        if (!tree)
            return {};
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        return { children, children + xcb_query_tree_children_length(tree.get()) };
    }

    // Requests without a reply are only queued, so this asks for something cheap and waits. The
    // server handles a connection's requests in order, so once the answer is back the earlier ones
    // have been processed. The focus itself is discarded.
    void sync() { reply(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    bool raise(xcb_window_t window)
    {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        sync();
        return true;
    }

    // True means the request was made, not that the window has the focus: a window manager may act
    // later or decline. A caller that needs certainty polls holdsFocus(), as activateWindow()
    // does.
    bool activate(const X11Window& window)
    {
        // A window the engines made their input target stays theirs only while it is the
        // window being activated.
        if (target && *target != window.id)
            target.reset();
        if (windowManagerRuns()) {
            xcb_client_message_event_t event {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window.id;
            event.type = netActiveWindow;
            event.data.data32[0] = 2; // from a pager: the user asked for it
            event.data.data32[1] = serverTime();
            // The message goes to the root with the substructure masks because that is where a
            // window manager listens for such requests.
            xcb_send_event(connection, 0, root,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char*>(&event));
            sync();
            return true;
        }
        // Without a window manager these steps are done directly. Mapping comes first because the
        // server refuses the focus to a window that is not viewable.
        xcb_map_window(connection, window.id);
        raise(window.id);
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window.id, XCB_CURRENT_TIME);
        sync();
        return true;
    }

    void readKeymap()
    {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        minKeycode = setup->min_keycode;
        maxKeycode = setup->max_keycode;
        // The range includes both ends: keycodes 8 to 255 make 248 rows. Row k of the flat table
        // belongs to keycode minKeycode + k and starts at k * perKeycode.
        const int count = maxKeycode - minKeycode + 1;
        auto r = reply(xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, minKeycode, uint8_t(count)), nullptr));
        if (!r)
            return;
        perKeycode = r->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r.get());
        keymap.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(r.get()));
        spare.clear();
        for (int k = 0; k < count; ++k) {
            bool empty = true;
            // One keysym in any column makes the keycode used, even if lookUp() would not find it
            // there, so rarer layout levels are not overwritten.
            for (int c = 0; c < perKeycode; ++c)
                empty = empty && keymap[size_t(k * perKeycode + c)] == 0;
            if (empty)
                spare.push_back(xcb_keycode_t(minKeycode + k));
        }
        // Without an unused keycode, the highest one is borrowed.
        if (spare.empty())
            spare.push_back(maxKeycode);
    }

    // The keycode making `keysym`, and whether Shift is needed for it.
    std::optional<std::pair<xcb_keycode_t, bool>> lookUp(xcb_keysym_t keysym)
    {
        const int count = maxKeycode - minKeycode + 1;
        // Only the plain and shifted columns are searched, as the other levels need modifiers that
        // are not sent here. The whole plain column goes first, so a key that needs no Shift wins.
        // With 7 columns and lowest keycode 8, a capital A on keycode 38 is found at index 30 * 7
        // + 1 = 211 and reported as needing Shift.
        for (int column = 0; column < std::min(perKeycode, 2); ++column) {
            for (int k = 0; k < count; ++k) {
                if (keymap[size_t(k * perKeycode + column)] == keysym)
                    return std::pair { xcb_keycode_t(minKeycode + k), column == 1 };
            }
        }
        return std::nullopt;
    }

    xcb_keycode_t remap(xcb_keysym_t keysym)
    {
        // Spare keycodes are lent in a circle. With three of them, the fourth new character takes
        // the first again; the character it held is then gone from the keymap and must be remapped
        // before its next press.
        const xcb_keycode_t keycode = spare[nextSpare++ % spare.size()];
        // The keysym fills every column, so the key gives the same character whatever Shift or
        // layout group is active, and lookUp() then finds it in the plain column.
        std::vector<xcb_keysym_t> syms(size_t(perKeycode), keysym);
        xcb_change_keyboard_mapping(connection, 1, keycode, uint8_t(perKeycode), syms.data());
        sync();
        // The copy must follow the server's map, or the release of this key would not find the
        // keycode its press used.
        std::copy(syms.begin(), syms.end(), keymap.begin() + (keycode - minKeycode) * perKeycode);
        std::this_thread::sleep_for(afterRemap);
        return keycode;
    }

    // A key event addressed to that window alone, with the modifiers `state` names: the server's
    // keyboard takes no part, so no key the person holds changes it and it reaches no other window.
    void sendKey(xcb_window_t window, xcb_keycode_t keycode, bool down, uint16_t state)
    {
        xcb_key_press_event_t event {};
        event.response_type = down ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        event.detail = keycode;
        event.time = XCB_CURRENT_TIME;
        event.root = root;
        event.event = window;
        event.child = XCB_WINDOW_NONE;
        event.state = state;
        event.same_screen = 1;
        xcb_send_event(connection, 0, window, down ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
            reinterpret_cast<const char*>(&event));
    }

    void fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0)
    {
        // The server treats this as device input, so it goes wherever the focus or pointer is, and
        // held modifiers apply. The time field is a delay for this request, and XCB_CURRENT_TIME,
        // being 0, means at once.
        xcb_test_fake_input(connection, type, detail, XCB_CURRENT_TIME, root, x, y, XCB_NONE);
    }
};

X11Session::X11Session(std::unique_ptr<Impl> impl)
    : d(std::move(impl))
{
}

X11Session::~X11Session() = default;

bool X11Session::displayAnswers()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    // xcb_connect() returns an object even on failure, so the error is asked for separately and
    // the connection is released either way.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return answers;
}

// Gives a session only when the display answers, XTEST is present, the screen exists and the
// keymap could be read. An early return destroys the half-built Impl, which closes the connection.
std::shared_ptr<X11Session> X11Session::open()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    auto impl = std::make_unique<Impl>();
    int screenNumber = 0;
    impl->connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(impl->connection))
        return nullptr;
    // This reply belongs to the connection and must not be freed, unlike the others.
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(impl->connection, &xcb_test_id);
    if (!xtest || !xtest->present)
        return nullptr;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(impl->connection));
    // Steps to the screen named by DISPLAY: ":0.1" gives number 1, so one step. Running out of
    // screens leaves `rem` at 0, caught below.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return nullptr;
    impl->root = screens.data->root;
    impl->netWmPid = impl->atom("_NET_WM_PID");
    impl->netActiveWindow = impl->atom("_NET_ACTIVE_WINDOW");
    impl->netClientListStacking = impl->atom("_NET_CLIENT_LIST_STACKING");
    impl->netSupportingWmCheck = impl->atom("_NET_SUPPORTING_WM_CHECK");
    impl->netWmName = impl->atom("_NET_WM_NAME");
    impl->utf8String = impl->atom("UTF8_STRING");
    impl->clockWindow = xcb_generate_id(impl->connection);
    // serverTime() depends on this mask; without it the server would not report the property
    // changes and each call would run into its time limit.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(impl->connection, XCB_COPY_FROM_PARENT, impl->clockWindow, impl->root, -1, -1, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    impl->readKeymap();
    if (impl->perKeycode == 0)
        return nullptr;
    return std::shared_ptr<X11Session>(new X11Session(std::move(impl)));
}

QList<X11Window> X11Session::windows()
{
    std::lock_guard lock(d->mutex);
    return d->windows();
}

std::optional<qint32> X11Session::frontPid()
{
    std::lock_guard lock(d->mutex);
    return d->frontPid();
}

bool X11Session::activate(qint32 pid)
{
    std::lock_guard lock(d->mutex);
    const QList<X11Window> windows = d->windows();
    const auto bringForward = [&](const X11Window& window) {
        d->lastTarget = window.id;
        return d->activate(window);
    };
    // The front-most window of a process with two windows may be the wrong one (and the stacking
    // list lags behind a restack): the window brought forward on purpose comes first.
    if (d->target) {
        // The target is used only if it is still listed and still belongs to this pid; otherwise
        // the front-most window of the process is taken.
        for (const X11Window& window : windows) {
            if (window.id == *d->target && window.pid == pid)
                return bringForward(window);
        }
    }
    for (const X11Window& window : windows) {
        if (window.pid == pid)
            return bringForward(window);
    }
    return false;
}

std::optional<quint32> X11Session::windowMatching(
    qint32 pid, const QRect& bounds, int tolerance, const QString& title)
{
    std::lock_guard lock(d->mutex);
    // The tolerance is inclusive: with 2, an edge at 102 matches 100 and one at 103 does not.
    auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    QList<X11Window> matches;
    for (const X11Window& window : d->windows(true)) {
        const QRect& w = window.bounds;
        if (window.pid == pid && near(w.x(), bounds.x()) && near(w.y(), bounds.y())
            && near(w.width(), bounds.width()) && near(w.height(), bounds.height()))
            matches.append(window);
    }
    // The title only breaks a tie, so a single match is accepted even if its title differs. If the
    // tie remains, or no title fits, there is no answer rather than a guess.
    if (matches.size() > 1)
        matches.removeIf([&](const X11Window& window) { return window.title != title; });
    if (matches.size() != 1)
        return std::nullopt;
    return matches.front().id;
}

std::optional<quint32> X11Session::popupMatching(qint32 pid, const QRect& bounds, int tolerance)
{
    std::lock_guard lock(d->mutex);
    auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    std::optional<quint32> found;
    // Pop-ups are looked for among the root's children because window managers do not manage them,
    // so their client list leaves them out.
    for (const xcb_window_t candidate : d->rootChildren()) {
        const auto window = d->describe(candidate, true, true);
        if (!window || window->pid != pid)
            continue;
        const QRect& w = window->bounds;
        if (!near(w.x(), bounds.x()) || !near(w.y(), bounds.y()) || !near(w.width(), bounds.width())
            || !near(w.height(), bounds.height()))
            continue;
        // The owner must belong to the same process as the pop-up. A second pop-up that passes all
        // checks makes the answer ambiguous, and none is returned.
        const auto owners = d->windowList(candidate, XCB_ATOM_WM_TRANSIENT_FOR);
        if (owners.empty() || d->pidOf(owners.front()) != pid)
            continue;
        if (found)
            return std::nullopt;
        found = candidate;
    }
    return found;
}

bool X11Session::sendKeyTo(quint32 window, quint32 keysym)
{
    std::lock_guard lock(d->mutex);
    const auto found = d->lookUp(keysym);
    // The event is sent with no modifiers, so a keysym that needs Shift would arrive as the
    // unshifted one and is refused. A keysym missing from the keymap is refused too, without
    // remapping.
    if (!found || found->second)
        return false;
    d->sendKey(window, found->first, true, 0);
    d->sendKey(window, found->first, false, 0);
    d->sync();
    return true;
}

bool X11Session::sendKeysymToTarget(quint32 keysym, bool down, bool control, bool shift)
{
    std::lock_guard lock(d->mutex);
    if (!d->target)
        return false;
    // The focus is checked again for every key, so typing stops once the person moves to another
    // window. The event goes to the focused inner window, since that is where the toolkit expects
    // keys.
    auto focus = reply(xcb_get_input_focus_reply(d->connection, xcb_get_input_focus(d->connection), nullptr));
    if (!focus || !d->isInside(focus->focus, *d->target))
        return false;
    auto found = d->lookUp(keysym);
    if (!found) {
        // A release never remaps: a keysym without a keycode cannot have been pressed, or its
        // keycode has since been lent to another character.
        if (!down)
            return false;
        found = std::pair { d->remap(keysym), false };
    }
    // An addressed event carries its own modifiers, so no Shift or Control key is pressed. A
    // capital A with Control gives 1 | 4 = 5.
    const uint16_t state
        = (found->second || shift ? XCB_MOD_MASK_SHIFT : 0) | (control ? XCB_MOD_MASK_CONTROL : 0);
    d->sendKey(focus->focus, found->first, down, state);
    d->sync();
    return true;
}

bool X11Session::activateWindow(quint32 window, std::chrono::milliseconds timeout)
{
    std::lock_guard lock(d->mutex);
    // Cleared before anything can fail, so after a false answer no old target is left for keys to
    // go to.
    d->target.reset();
    const auto described = d->describe(window, false);
    if (!described)
        return false;
    d->activate(*described);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Focus is checked before the deadline, so even a timeout of zero gets one look. The mutex
    // stays locked throughout, and other calls on this session wait.
    for (;;) {
        if (d->holdsFocus(window)) {
            d->target = window;
            d->lastTarget = window;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::optional<X11Window> X11Session::keyboardWindow()
{
    std::lock_guard lock(d->mutex);
    xcb_window_t window = XCB_WINDOW_NONE;
    const auto active = d->windowList(d->root, d->netActiveWindow);
    if (!active.empty())
        window = active.front();
    // Without an active window, the focused window's nearest ancestor with a pid is taken, as that
    // is normally the client's own window rather than a part of it.
    if (window == XCB_WINDOW_NONE) {
        auto focus
            = reply(xcb_get_input_focus_reply(d->connection, xcb_get_input_focus(d->connection), nullptr));
        // None and PointerRoot name no window; the focus may sit inside a client's window.
        for (xcb_window_t w = focus ? focus->focus : XCB_WINDOW_NONE; w > 1 && w != d->root;
             w = d->parentOf(w)) {
            if (d->pidOf(w)) {
                window = w;
                break;
            }
        }
    }
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;
    return d->describe(window, false);
}

bool X11Session::giveKeyboardTo(quint32 window)
{
    std::lock_guard lock(d->mutex);
    const auto described = d->describe(window, false);
    if (!described)
        return false;
    // With the target gone, a late sendKeysymToTarget() cannot type into the window the person is
    // getting back. The window is remembered even though activation is only requested here.
    d->target.reset();
    d->givenBack = window;
    return d->activate(*described);
}

std::optional<quint32> X11Session::keyboardGivenBack()
{
    std::lock_guard lock(d->mutex);
    return d->givenBack;
}

void X11Session::forgetKeyboardGivenBack()
{
    std::lock_guard lock(d->mutex);
    d->givenBack.reset();
}

std::optional<quint32> X11Session::inputTarget()
{
    std::lock_guard lock(d->mutex);
    return d->target;
}

std::optional<quint32> X11Session::lastInputTarget()
{
    std::lock_guard lock(d->mutex);
    return d->lastTarget;
}

std::optional<qint32> X11Session::windowPid(quint32 window)
{
    std::lock_guard lock(d->mutex);
    return d->pidOf(window);
}

bool X11Session::holdsFocus(quint32 window)
{
    std::lock_guard lock(d->mutex);
    return d->holdsFocus(window);
}

bool X11Session::isOnTopAt(quint32 window, QPoint at)
{
    std::lock_guard lock(d->mutex);
    return d->isOnTopAt(window, at);
}

bool X11Session::fakeButton(bool down, QPoint at)
{
    std::lock_guard lock(d->mutex);
    // The pointer is moved first because a faked button acts wherever the pointer is; detail 0
    // makes the coordinates absolute. A release moves it as well, so a press and a release at
    // different points make a drag.
    d->fake(XCB_MOTION_NOTIFY, 0, int16_t(at.x()), int16_t(at.y()));
    d->fake(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1);
    d->sync();
    return true;
}

bool X11Session::fakeKeysym(quint32 keysym, bool down)
{
    std::lock_guard lock(d->mutex);
    auto found = d->lookUp(keysym);
    if (!found) {
        if (!down)
            return false;
        found = std::pair { d->remap(keysym), false };
    }
    const auto [keycode, shifted] = *found;
    const auto shift = shifted ? d->lookUp(shiftKeysym) : std::nullopt;
    // Shift goes down before the key and comes up after it, so the key is under Shift for its
    // whole press. Press and release each look up the keycode, which works as long as the keysym
    // was not displaced between them.
    if (down) {
        if (shift)
            d->fake(XCB_KEY_PRESS, shift->first);
        d->fake(XCB_KEY_PRESS, keycode);
    } else {
        d->fake(XCB_KEY_RELEASE, keycode);
        if (shift)
            d->fake(XCB_KEY_RELEASE, shift->first);
    }
    d->sync();
    return true;
}

bool X11Session::fakeChord(const QList<quint32>& keysyms)
{
    std::lock_guard lock(d->mutex);
    std::vector<xcb_keycode_t> keycodes;
    // All keycodes are found before the first press, so an unknown keysym fails with no key left
    // down. Nothing is remapped here.
    for (const quint32 keysym : keysyms) {
        const auto found = d->lookUp(keysym);
        if (!found)
            return false;
        if (found->second) {
            const auto shift = d->lookUp(shiftKeysym);
            if (!shift)
                return false;
            // Shift goes just before the key that needs it: Control with a capital A presses
            // Control, Shift, A and then releases A, Shift, Control.
            keycodes.push_back(shift->first);
        }
        keycodes.push_back(found->first);
    }
    for (const xcb_keycode_t keycode : keycodes)
        d->fake(XCB_KEY_PRESS, keycode);
    for (auto it = keycodes.rbegin(); it != keycodes.rend(); ++it)
        d->fake(XCB_KEY_RELEASE, *it);
    d->sync();
    return true;
}

bool X11Session::keyboardHeldElsewhere()
{
    std::lock_guard lock(d->mutex);
    // A key the person presses while the keyboard is ours must still reach their window. Taken
    // with the keyboard frozen, the server keeps such a key and hands it on as the keyboard is let
    // go, as if it had never been taken. It is let go in the request right after the one that
    // takes it, sent together rather than once the answer is back, so the person's keys wait no
    // longer than the server takes for the two, however late a busy machine lets this process
    // hear the answer. Letting go of a keyboard this client does not hold changes nothing.
    const xcb_grab_keyboard_cookie_t grab = xcb_grab_keyboard(
        d->connection, 0, d->root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
    xcb_ungrab_keyboard(d->connection, XCB_CURRENT_TIME);
    xcb_flush(d->connection);
    auto answer = reply(xcb_grab_keyboard_reply(d->connection, grab, nullptr));
    if (answer && answer->status == XCB_GRAB_STATUS_SUCCESS)
        return false;
    // Only these two statuses show that another client holds the keyboard. No answer, or a grab
    // refused for another reason, counts as not held.
    return answer
        && (answer->status == XCB_GRAB_STATUS_ALREADY_GRABBED || answer->status == XCB_GRAB_STATUS_FROZEN);
}

bool X11Session::waitForKeysUp(std::chrono::milliseconds timeout)
{
    return keymapQuiet(std::chrono::milliseconds(0), timeout);
}

bool X11Session::waitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
{
    // Runs without the mutex, since keymapQuiet() locks it itself. The key reports decide when
    // they are available, and the keymap is polled only on `unknown`.
    switch (x11KeyActivity::waitForPause(quiet, timeout)) {
    case x11KeyActivity::Quiet::paused:
        return true;
    case x11KeyActivity::Quiet::typing:
        return false;
    case x11KeyActivity::Quiet::unknown:
        break;
    }
    // Looking at the keys down now misses a key pressed and released between two looks: a busy
    // machine that looks seldom may take quick typing for a pause. The best where the server cannot
    // report every key.
    return keymapQuiet(quiet, timeout);
}

bool X11Session::keymapQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
{
    const auto start = std::chrono::steady_clock::now();
    // The pause is watched from the start: a key typed a moment before may be between two presses
    // of a person still typing.
    auto lastDown = start;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        {
            // Locked for one look at a time and released before the sleep, so other calls on the
            // session can run while this waits.
            std::lock_guard lock(d->mutex);
            auto keymap
                = reply(xcb_query_keymap_reply(d->connection, xcb_query_keymap(d->connection), nullptr));
            // Without an answer nothing is known about the keys, so the wait ends as not quiet
            // instead of reporting a pause.
            if (!keymap)
                return false;
            if (!std::all_of(
                    std::begin(keymap->keys), std::end(keymap->keys), [](uint8_t b) { return b == 0; }))
                lastDown = now;
        }
        if (now - lastDown >= quiet)
            return true;
        // Checked after the pause, so a pause completed just as the time runs out still counts.
        if (now - start >= timeout)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
}

} // namespace larkspan::platform
