#pragma once

#include <cstdint>
#include <memory>
#include <QObject>

namespace larkspan::platform {

// System-wide key combinations that reach the application while another one is in front.
// Combinations are given as a shortcut key code (keyCodes::code, the key's position on the
// ANSI layout) and a Carbon modifier mask (shortcutModifier::carbonModifiers). Main thread only.
class HotkeyBackend : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Grabs the combination under `id`; false when the system refused it (another application
    // holds it, or this platform has no global hotkeys). A refused id holds nothing.
    virtual bool registerHotkey(std::uint32_t id, std::uint32_t keyCode, std::uint32_t carbonModifiers) = 0;
    // Releases what `id` holds; nothing for an id that holds nothing.
    virtual void unregisterHotkey(std::uint32_t id) = 0;
    // False where there is no display to press keys on (the offscreen platform): then nothing
    // is asked for and no combination counts as taken.
    virtual bool hasDisplay() const { return true; }

Q_SIGNALS:
    // A registered combination was pressed. Emitted on the main thread.
    void pressed(quint32 id);
};

// The backend of the running Qt platform: X11 key grabs under xcb; without a display (the
// offscreen and minimal platforms) one that has none; under any other platform one that refuses
// every combination.
std::unique_ptr<HotkeyBackend> makeSystemHotkeyBackend();

// A backend without global hotkeys: refuses everything.
class RefusingHotkeyBackend : public HotkeyBackend {
public:
    bool registerHotkey(std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    void unregisterHotkey(std::uint32_t) override { }
};

// No display at all: nothing to grab and nothing to refuse.
class NoDisplayHotkeyBackend : public RefusingHotkeyBackend {
public:
    bool hasDisplay() const override { return false; }
};

} // namespace larkspan::platform
