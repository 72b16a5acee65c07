/*
 * Checks the conversions behind keyboard shortcuts: key text to key code, modifiers to display
 * labels, raw names and numeric masks, and modifiers to and from the flags of a Qt key press. A
 * shortcut is handled as a key text plus a list of modifiers, and the tests pin how those two
 * parts translate. They share no state, so their order doesn't matter.
 */
#include "engine/shortcut_keys.h"

#include <gtest/gtest.h>

using namespace larkspan;
using M = ShortcutModifier;

TEST(ShortcutKeys, KeyCodesFollowTheAnsiLayout)
{
    EXPECT_EQ(keyCodes::map().size(), 36);
    EXPECT_EQ(keyCodes::code("Z"), 6u);
    EXPECT_EQ(keyCodes::code("z"), 6u);
    // A has code 0, so 0 is a valid code and no sign of a missing key.
    EXPECT_EQ(keyCodes::code("A"), 0u);
    EXPECT_EQ(keyCodes::code("5"), 23u);
    EXPECT_EQ(keyCodes::code("s"), 1u);
    EXPECT_EQ(keyCodes::code("0"), 29u);
    for (const char* none : { "é", "-", " ", "", "ab" })
        EXPECT_FALSE(keyCodes::code(QString::fromUtf8(none))) << none;
}

TEST(ShortcutKeys, ComboDisplayNamesTheKeysInAFixedOrder)
{
    struct Case {
        QList<M> mods;
        const char* key;
        const char* label;
    };
    // The label follows one fixed order whatever the list's order, names a repeated modifier once,
    // and puts a plus sign only between parts: Shift with an empty key gives "Shift", not
    // "Shift+".
    const Case cases[] = {
        { { M::command, M::option }, "s", "Ctrl+Alt+S" },
        { { M::option, M::command }, "s", "Ctrl+Alt+S" },
        { { M::control, M::shift }, "j", "Super+Shift+J" },
        { { M::command, M::option, M::control, M::shift }, "k", "Ctrl+Alt+Super+Shift+K" },
        { { M::shift, M::control, M::option, M::command }, "1", "Ctrl+Alt+Super+Shift+1" },
        { { M::command, M::command }, "s", "Ctrl+S" },
        { {}, "7", "7" },
        { { M::shift }, "", "Shift" },
        { {}, "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(comboDisplay(c.key, c.mods), c.label) << c.label;
}

TEST(ShortcutKeys, ModifierNamesAndMasks)
{
    EXPECT_EQ(shortcutModifier::allCases(), (QList { M::command, M::option, M::control, M::shift }));
    for (M m : shortcutModifier::allCases())
        EXPECT_EQ(shortcutModifier::fromRawValue(shortcutModifier::rawValue(m)), m);
    for (const char* bad : { "Command", "cmd", "opt", "" })
        EXPECT_FALSE(shortcutModifier::fromRawValue(bad)) << bad;
    // 2304 is 2048 + 256 and 4608 is 4096 + 512: one bit for each modifier and none shared, so
    // masks combine without clashing.
    EXPECT_EQ(shortcutModifier::carbonModifiers({ M::command, M::option }), 2304u);
    EXPECT_EQ(shortcutModifier::carbonModifiers({ M::control, M::shift }), 4608u);
    EXPECT_EQ(shortcutModifier::carbonModifiers({}), 0u);
}

TEST(ShortcutKeys, ModifiersOfAKeyPressAndBack)
{
    // Command pairs with Qt's Control flag and control with Qt's Meta flag; pairing them by name
    // would swap the two.
    const struct {
        Qt::KeyboardModifiers flags;
        QList<M> mods;
    } cases[] = {
        { Qt::ControlModifier | Qt::AltModifier, { M::command, M::option } },
        { Qt::MetaModifier | Qt::ShiftModifier, { M::control, M::shift } },
        { Qt::ShiftModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier,
            { M::command, M::option, M::control, M::shift } },
        { Qt::NoModifier, {} },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modifiersOf(c.flags), c.mods);
        // The keypad and group-switch flags never add a modifier.
        EXPECT_EQ(modifiersOf(c.flags | Qt::KeypadModifier | Qt::GroupSwitchModifier), c.mods);
        EXPECT_EQ(qtModifiers(c.mods), c.flags);
    }
    // Any order and repeats give the same flags.
    EXPECT_EQ(qtModifiers({ M::shift, M::command, M::shift }), Qt::ShiftModifier | Qt::ControlModifier);
}
