#pragma once

#include "platform/hotkeys.h"

#include <QList>
#include <QMap>
#include <QSet>

namespace larkspan::platform {

// Keeps what was registered, refuses the combinations a test marks as taken, and presses on
// request, for tests.
class RecordingHotkeyBackend : public HotkeyBackend {
public:
    struct Combo {
        std::uint32_t keyCode = 0;
        std::uint32_t carbonModifiers = 0;
        friend bool operator==(const Combo&, const Combo&) = default;
    };
    struct Attempt {
        std::uint32_t id = 0;
        Combo combo;
        bool accepted = false;
        friend bool operator==(const Attempt&, const Attempt&) = default;
    };

    bool registerHotkey(std::uint32_t id, std::uint32_t keyCode, std::uint32_t carbonModifiers) override
    {
        const Combo combo { keyCode, carbonModifiers };
        const bool ok = !taken.contains(combo);
        attempts << Attempt { id, combo, ok };
        if (ok)
            held.insert(id, combo);
        return ok;
    }
    void unregisterHotkey(std::uint32_t id) override
    {
        unregistered << id;
        held.remove(id);
    }
    // What the system would report for a press of the combination held under `id`.
    void press(std::uint32_t id) { Q_EMIT pressed(id); }

    QList<Combo> taken; // combinations another application holds
    QList<Attempt> attempts;
    QList<std::uint32_t> unregistered;
    QMap<std::uint32_t, Combo> held;
};

} // namespace larkspan::platform
