/*
 * Converts shortcut modifiers and keys between stored names, Qt flags, Carbon masks, key codes and
 * display labels. The modifier conversions share one constant table, so a key press read by
 * modifiersOf gives a list that carbonModifiers and comboDisplay can take further. Nothing here
 * changes after it is first built.
 */
#include "engine/shortcut_keys.h"

#include "platform/text.h"

#include <QStringList>

namespace larkspan {

namespace shortcutModifier {

namespace {

struct Row {
    ShortcutModifier modifier;
    const char* raw;
    const char* keyName;
    std::uint32_t carbonMask;
    Qt::KeyboardModifier qtFlag;
};

// clang-format off
constexpr Row rows[] = {
    { ShortcutModifier::command, "command", "Ctrl", 0x100, Qt::ControlModifier },
    { ShortcutModifier::option, "option", "Alt", 0x800, Qt::AltModifier },
    { ShortcutModifier::control, "control", "Super", 0x1000, Qt::MetaModifier },
    { ShortcutModifier::shift, "shift", "Shift", 0x200, Qt::ShiftModifier },
};
// clang-format on

const Row& row(ShortcutModifier modifier)
{
    // The enum value is the index: command is 0 and finds the first row, shift is 3 and finds the
    // last. The rows must therefore keep the order of the enum, and a new modifier needs a row in
    // the same place.
    return rows[static_cast<int>(modifier)];
}

} // namespace

const QList<ShortcutModifier>& allCases()
{
    static const QList<ShortcutModifier> cases { ShortcutModifier::command, ShortcutModifier::option,
        ShortcutModifier::control, ShortcutModifier::shift };
    return cases;
}

std::optional<ShortcutModifier> fromRawValue(const QString& raw)
{
    for (const Row& r : rows) {
        if (raw == QLatin1String(r.raw))
            return r.modifier;
    }
    return std::nullopt;
}

QString rawValue(ShortcutModifier modifier)
{
    return QString::fromLatin1(row(modifier).raw);
}

QString keyName(ShortcutModifier modifier)
{
    return QString::fromLatin1(row(modifier).keyName);
}

std::uint32_t carbonMask(ShortcutModifier modifier)
{
    return row(modifier).carbonMask;
}

std::uint32_t carbonModifiers(const QList<ShortcutModifier>& modifiers)
{
    std::uint32_t mask = 0;
    // OR rather than addition, so a repeated modifier changes nothing: command and option give
    // 0x100 | 0x800 = 0x900, however often each is listed.
    for (ShortcutModifier m : modifiers)
        mask |= carbonMask(m);
    return mask;
}

} // namespace shortcutModifier

QList<ShortcutModifier> modifiersOf(Qt::KeyboardModifiers flags)
{
    QList<ShortcutModifier> list;
    // Walking the table instead of the flags fixes the order: Shift and Ctrl held together give
    // command, then shift.
    for (const auto& r : shortcutModifier::rows) {
        if (flags.testFlag(r.qtFlag))
            list << r.modifier;
    }
    return list;
}

Qt::KeyboardModifiers qtModifiers(const QList<ShortcutModifier>& modifiers)
{
    Qt::KeyboardModifiers flags;
    for (const auto& r : shortcutModifier::rows) {
        if (modifiers.contains(r.modifier))
            flags |= r.qtFlag;
    }
    return flags;
}

namespace keyCodes {

const QList<Entry>& map()
{
    // clang-format off
    static const QList<Entry> table {
        { 'a', 0 }, { 'b', 11 }, { 'c', 8 }, { 'd', 2 }, { 'e', 14 }, { 'f', 3 }, { 'g', 5 },
        { 'h', 4 }, { 'i', 34 }, { 'j', 38 }, { 'k', 40 }, { 'l', 37 }, { 'm', 46 }, { 'n', 45 },
        { 'o', 31 }, { 'p', 35 }, { 'q', 12 }, { 'r', 15 }, { 's', 1 }, { 't', 17 }, { 'u', 32 },
        { 'v', 9 }, { 'w', 13 }, { 'x', 7 }, { 'y', 16 }, { 'z', 6 },
        { '0', 29 }, { '1', 18 }, { '2', 19 }, { '3', 20 }, { '4', 21 }, { '5', 23 }, { '6', 22 },
        { '7', 26 }, { '8', 28 }, { '9', 25 },
    };
    // clang-format on
    return table;
}

std::optional<std::uint32_t> code(const QString& character)
{
    // The length is tested on the lowered text, the one that is matched. "S" finds the code of s,
    // while a character that takes two UTF-16 units is refused.
    const QString key = text::lower(character);
    if (key.size() != 1)
        return std::nullopt;
    for (const Entry& e : map()) {
        // Code 0 is a real answer, the one for a, so callers must test whether there is a value
        // and not whether it is zero.
        if (key.at(0) == QLatin1Char(e.key))
            return e.code;
    }
    return std::nullopt;
}

} // namespace keyCodes

QString comboDisplay(const QString& key, const QList<ShortcutModifier>& mods)
{
    QStringList parts;
    // The outer loop runs over the fixed order and only asks whether the list holds each modifier,
    // which makes the label independent of the list's order and repeats.
    for (ShortcutModifier m : shortcutModifier::allCases()) {
        if (mods.contains(m))
            parts << shortcutModifier::keyName(m);
    }
    if (!key.isEmpty())
        parts << key.toUpper();
    return parts.join(QLatin1Char('+'));
}

} // namespace larkspan
