#pragma once

#include "platform/hotkeys.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace larkspan::platform {

namespace x11Keys {

// The X keycode of the physical key a shortcut key code names (the evdev code + 8), whatever
// the keyboard layout: the key at the ANSI position of "z" is keycode 52 on every layout.
// None for a code outside the shortcut keys.
std::optional<std::uint8_t> keycode(std::uint32_t shortcutKeyCode);

// The X modifier mask of a Carbon mask: command → Control, option → Mod1 (Alt),
// control → Mod4 (Super), shift → Shift.
std::uint16_t modifiers(std::uint32_t carbonModifiers);

// The modifier bits a press is compared on; Caps Lock, Num Lock and the keyboard group are not
// among them.
std::uint16_t significantModifiers();

} // namespace x11Keys

// Global hotkeys as passive key grabs on the root window of Qt's own X connection. Each
// combination is grabbed four times, with and without Caps Lock and Num Lock, so the hotkey
// works whatever the lock keys say. Presses reach a native event filter, installed with the
// first registration, which consumes them; a combination held down runs once, however long the
// keyboard repeats it.
class XcbHotkeyBackend : public HotkeyBackend {
public:
    // None when the application does not run on X11.
    static std::unique_ptr<XcbHotkeyBackend> create();
    ~XcbHotkeyBackend() override;

    bool registerHotkey(std::uint32_t id, std::uint32_t keyCode, std::uint32_t carbonModifiers) override;
    void unregisterHotkey(std::uint32_t id) override;

    struct Impl;

private:
    explicit XcbHotkeyBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace larkspan::platform
