#pragma once

#include <cstdint>
#include <memory>
#include <QList>
#include <QObject>
#include <QString>

namespace larkspan::platform {

// One combination of a set handed to the system as a whole.
struct HotkeyBinding {
    std::uint32_t id = 0;
    // Stays the same for the same hotkey from one set to the next ("panel", "item:preset:hello"),
    // so a desktop that keeps its own list of an application's shortcuts keeps this one's entry.
    QString name;
    // What the desktop's shortcut settings list it as ("Open the Quick Panel").
    QString description;
    std::uint32_t keyCode = 0;
    std::uint32_t carbonModifiers = 0;
    // The key as the person reads it, lower case ("s").
    QString key;
};

// What became of one combination of a committed set.
struct HotkeyOutcome {
    enum class Status {
        live, // pressing it runs its action
        pending, // asked for; the desktop has not answered yet
        refused, // another application or the desktop holds it
        unavailable, // this desktop offers no global hotkeys at all
    };
    Status status = Status::refused;
    // The combination the desktop bound it to, as the person reads it ("Ctrl+Alt+S"), when the
    // desktop says; empty when it is the combination asked for or the desktop does not say.
    QString trigger;
    friend bool operator==(const HotkeyOutcome&, const HotkeyOutcome&) = default;
};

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

    // Hands the whole set to the system in one go, after everything earlier was released, and
    // answers one outcome per binding in the same order. Here each combination is grabbed on its
    // own; a desktop that binds sets (the shortcuts portal) answers `pending` and reports later
    // through `settled`.
    virtual QList<HotkeyOutcome> commit(const QList<HotkeyBinding>& set);

Q_SIGNALS:
    // A registered combination was pressed. Emitted on the main thread.
    void pressed(quint32 id);
    // The desktop's answer for the last committed set, one outcome per binding in its order.
    void settled(const QList<larkspan::platform::HotkeyOutcome>& outcomes);
    // The desktop's shortcut service that holds the set went away (false) or is back (true), as
    // when it crashes or is updated; once back, the set is bound again and `settled` follows.
    void desktopServiceChanged(bool running);
};

// The backend of this session: on a Wayland session the desktop's shortcuts portal (even while
// our own windows run through XWayland, whose key grabs only see XWayland windows); X11 key
// grabs under xcb; without a display (the offscreen and minimal platforms) one that has none;
// otherwise one that refuses every combination.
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
