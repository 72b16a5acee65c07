#pragma once

#include "engine/shortcut_keys.h"

#include <functional>
#include <QList>
#include <QString>
#include <QtCore/qnamespace.h>

namespace larkspan {

// A recorded shortcut: one lower-case key (a–z, 0–9), or empty for none, and its modifiers in
// display order. The recorder hands both back as one change.
struct RecordedShortcut {
    QString key;
    QList<ShortcutModifier> modifiers;

    friend bool operator==(const RecordedShortcut&, const RecordedShortcut&) = default;
};

// The owner's check of a candidate combination before it is written.
using ShortcutAvailability
    = std::function<bool(const QString& key, const QList<ShortcutModifier>& modifiers)>;

// What one key press does to a recording.
enum class PressOutcome {
    accept, // write the shortcut and stop
    refuse, // beep, flash, keep recording
    clear, // write an empty shortcut and stop
    cancel, // stop, change nothing
    ignore, // a modifier key on its own: keep recording quietly
};

struct PressDecision {
    PressOutcome outcome = PressOutcome::refuse;
    RecordedShortcut shortcut; // the candidate when accepted; empty when cleared

    friend bool operator==(const PressDecision&, const PressDecision&) = default;
};

// Whether a Qt key only modifies others (Shift, Ctrl, Alt, Super, the locks): pressed alone it
// names no key of its own.
bool isModifierKey(int qtKey);

// Classifies a press by its Qt key (QKeyEvent::key(): Key_A for a and A alike, so Caps Lock
// plays no part; Shift+1 arrives as Key_Exclam) and its modifier flags. Backspace and Delete
// clear, Escape cancels; only a–z and 0–9 may be recorded. A global combination
// (`requireModifiers`) needs at least one modifier, a panel key none, Shift included. The
// availability check is asked last, only for an otherwise acceptable candidate.
PressDecision classifyPress(
    int qtKey, Qt::KeyboardModifiers flags, bool requireModifiers, const ShortcutAvailability& isAvailable);

// The text a recorder shows: "Press…" while recording, the placeholder without a key, else the
// combination's label ("Ctrl+Alt+S", "7").
QString recorderDisplay(
    bool recording, const QString& key, const QList<ShortcutModifier>& modifiers, const QString& placeholder);

} // namespace larkspan
