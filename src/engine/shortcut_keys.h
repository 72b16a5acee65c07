#pragma once

#include <cstdint>
#include <optional>
#include <QList>
#include <QString>
#include <QtCore/qnamespace.h>

namespace larkspan {

// The four modifier keys a shortcut may use, named as they are stored. On this platform command
// is Ctrl, option is Alt, control is Super and shift is Shift. The declaration order is the
// display order of the whole application: Ctrl first, then Alt, Super and Shift.
enum class ShortcutModifier {
    command,
    option,
    control,
    shift,
};

namespace shortcutModifier {

// command, option, control, shift.
const QList<ShortcutModifier>& allCases();
// Exact, case-sensitive: "command", "option", "control" or "shift"; anything else is none.
std::optional<ShortcutModifier> fromRawValue(const QString& raw);
// The stored form in presets.json.
QString rawValue(ShortcutModifier modifier);
// The name of the key the person presses: "Ctrl", "Alt", "Super" or "Shift".
QString keyName(ShortcutModifier modifier);
// The Carbon modifier mask the hotkey registration expects.
std::uint32_t carbonMask(ShortcutModifier modifier);
// The bitwise OR of the members' masks; 0 for an empty list.
std::uint32_t carbonModifiers(const QList<ShortcutModifier>& modifiers);

} // namespace shortcutModifier

// The modifier list of a key press, in display order: Ctrl → command, Alt → option,
// Meta (Super) → control, Shift → shift. The keypad and group-switch flags are ignored.
QList<ShortcutModifier> modifiersOf(Qt::KeyboardModifiers flags);
// The inverse: the Qt modifier flags of a list (for key hints in menus).
Qt::KeyboardModifiers qtModifiers(const QList<ShortcutModifier>& modifiers);

namespace keyCodes {

// The 36 keys a shortcut may use (a–z, 0–9) and the virtual key code of each key's position
// on the ANSI keyboard layout.
struct Entry {
    char key;
    std::uint32_t code;
};
const QList<Entry>& map();

// The key code of one character, lower-cased first; none for anything outside a–z and 0–9
// (and for a text that is not exactly one character).
std::optional<std::uint32_t> code(const QString& character);

} // namespace keyCodes

// The label of a combination: the key names of the modifiers present, in display order and each
// once, then the key upper-cased, all joined with "+". Key s with option and command reads
// "Ctrl+Alt+S"; an empty key leaves just the modifiers ("Shift").
QString comboDisplay(const QString& key, const QList<ShortcutModifier>& mods);

} // namespace larkspan
