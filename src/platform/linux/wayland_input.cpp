/*
 * Sends keys and moves the keyboard between windows on a Wayland session, with both resting on one
 * source: the process that KWin says holds the keyboard. `WaylandInput` owns that source and the
 * portal's keyboard, and hands them to the poster and the workspace as callbacks, so neither knows
 * KWin or the portal directly. Without a known holder the poster refuses keys and the workspace
 * reports no application in front.
 */
#include "platform/linux/wayland_input.h"

#include "platform/linux/data_control_pasteboard.h"
#include "platform/linux/key_symbols.h"
#include "platform/linux/kwin_keyboard_holder.h"
#include "platform/linux/portal_keyboard.h"
#include "platform/linux/session_kind.h"
#include "platform/linux/x11_session.h"

namespace larkspan::platform {

WaylandEventPoster::WaylandEventPoster(Keysym keysym, KeyboardHolder holder)
    : keysym_(std::move(keysym))
    , holder_(std::move(holder))
{
}

bool WaylandEventPoster::postKey(quint16 virtualKey, bool down, KeyFlags flags, const QString& text)
{
    // Keys go wherever the keyboard is: with nobody known to hold it, nothing is sent at all.
    if (!holder_ || !holder_())
        return false;
    // A typed character goes whole on the way down, as the keysyms of its code points.
    if (!text.isEmpty() && !flags.command) {
        // The press already sent both halves of each character, so the release has nothing left to
        // send and counts as done.
        if (!down)
            return true;
        for (char32_t codePoint : text.toUcs4()) {
            const quint32 keysym = keysymForCodePoint(codePoint);
            if (!keysym_(keysym, true) || !keysym_(keysym, false))
                return false;
        }
        return true;
    }
    // Looked up before any modifier is pressed, so an unknown key leaves nothing held.
    const auto keysym = keySymbols::forVirtualKey(virtualKey);
    if (!keysym)
        return false;
    // Modifiers go down before the key and come up after it, so the key is modified from its press
    // to its release.
    if (down) {
        if (flags.command && !keysym_(keySymbols::control, true))
            return false;
        if (flags.shift && !keysym_(keySymbols::shift, true))
            return false;
        return keysym_(*keysym, true);
    }
    // Every release is sent even after a failure, so no modifier stays held.
    bool ok = keysym_(*keysym, false);
    // The call stands left of `&& ok`: the other way round, an earlier failure would skip it.
    if (flags.shift)
        ok = keysym_(keySymbols::shift, false) && ok;
    if (flags.command)
        ok = keysym_(keySymbols::control, false) && ok;
    return ok;
}

bool WaylandEventPoster::postChord(quint16 virtualKey, KeyFlags flags)
{
    if (!holder_ || !holder_())
        return false;
    const auto keys = keySymbols::chordFor(virtualKey, flags);
    if (!keys)
        return false;
    const QList<quint32>& chord = *keys;
    // Pressed in order, released in reverse at once. A press the desktop refuses ends the presses;
    // it and everything before it are still released (a refusal may come after the key went down).
    qsizetype pressed = 0;
    while (pressed < chord.size() && keysym_(chord[pressed], true))
        ++pressed;
    bool ok = pressed == chord.size();
    // With three keys and the second refused, `pressed` is 1 and the releases run from index 1 to
    // 0. With all three down it is 3, which the minimum brings back to the last index, 2. An empty
    // chord starts at -1 and releases nothing.
    for (qsizetype i = std::min(pressed, chord.size() - 1); i >= 0; --i)
        ok = keysym_(chord[i], false) && ok;
    return ok;
}

WaylandWorkspace::WaylandWorkspace(
    Workspace& inner, KeyboardHolder holder, KeyboardGiver giver, WindowNamer namer, WindowGiver windowGiver)
    : inner_(inner)
    , holder_(std::move(holder))
    , giver_(std::move(giver))
    , namer_(std::move(namer))
    , windowGiver_(std::move(windowGiver))
{
}

std::optional<KeyboardFocus> WaylandWorkspace::keyboardFocus()
{
    const auto front = frontmostApplication();
    if (!front)
        return std::nullopt;
    return KeyboardFocus { *front, namer_ ? namer_() : QString() };
}

bool WaylandWorkspace::giveKeyboardTo(const KeyboardFocus& focus)
{
    // The named window is tried first because an application may have several; with no name, no
    // giver or a refusal, any window of the process has to do.
    if (!focus.window.isEmpty() && windowGiver_ && windowGiver_(focus.window))
        return true;
    return activate(focus.application.pid);
}

std::optional<RunningApplication> WaylandWorkspace::frontmostApplication()
{
    const auto pid = holder_ ? holder_() : std::nullopt;
    if (!pid)
        return std::nullopt;
    for (const RunningApplication& app : inner_.runningApplications()) {
        if (app.pid == *pid)
            return app;
    }
    // A holder that `inner_` doesn't list is still answered, by its pid alone, so it isn't
    // mistaken for nobody having the keyboard.
    return RunningApplication { *pid, {} };
}

// The callbacks read `kwin_` through `this` at each call, so they work only while this object
// lives, and they allow for it being null. `inner` is kept by reference and must outlive this
// object.
WaylandInput::WaylandInput(Workspace& inner)
    : kwin_(KWinKeyboardHolder::start())
    , keyboard_(std::make_shared<PortalKeyboard>())
    , workspace_(
          inner, [this] { return kwin_ ? kwin_->holder() : std::nullopt; },
          [this](ax::ProcessId pid) { return kwin_ && kwin_->activate(pid); },
          [this] { return kwin_ ? kwin_->holderWindow() : QString(); },
          [this](const QString& window) { return kwin_ && kwin_->activateWindow(window); })
    , events_([keyboard = keyboard_](quint32 keysym, bool down) { return keyboard->keysym(keysym, down); },
          [this] { return kwin_ ? kwin_->holder() : std::nullopt; })
    , pasteboard_(DataControlPasteboard::connect())
{
}

// Defined here because the header only forward-declares the types its unique_ptr members must
// delete.
WaylandInput::~WaylandInput() = default;

std::function<bool(ax::ProcessId, const QString&)> WaylandInput::windowRaiser() const
{
    if (!kwin_)
        return {};
    // Captures nothing of this object, so the function stays usable after it is gone.
    return [](ax::ProcessId pid, const QString& title) {
        return KWinKeyboardHolder::raiseWindow(QDBusConnection::sessionBus(), pid, title);
    };
}

Pasteboard* WaylandInput::pasteboard()
{
    // Still owned here: the caller's pointer is valid only as long as this object.
    return pasteboard_.get();
}

std::unique_ptr<WaylandInput> WaylandInput::forSession(Workspace& inner)
{
    if (!sessionKind::isWayland(sessionKind::Environment::current()))
        return nullptr;
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<WaylandInput>(new WaylandInput(inner));
}

} // namespace larkspan::platform
