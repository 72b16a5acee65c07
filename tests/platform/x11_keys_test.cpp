#include "engine/shortcut_keys.h"
#include "platform/linux/xcb_hotkeys.h"

#include <gtest/gtest.h>
#include <QSet>

namespace larkspan {
namespace {

using platform::x11Keys::keycode;
using platform::x11Keys::modifiers;

TEST(X11Keys, ShortcutKeysMapToTheXKeycodeOfTheSamePhysicalKey)
{
    const std::pair<const char*, int> cases[] = {
        { "a", 38 },
        { "s", 39 },
        { "k", 45 },
        { "z", 52 },
        { "y", 29 },
        { "q", 24 },
        { "m", 58 },
        { "1", 10 },
        { "5", 14 },
        { "9", 18 },
        { "0", 19 },
    };
    for (const auto& [key, x] : cases)
        EXPECT_EQ(keycode(*keyCodes::code(QString::fromLatin1(key))), x) << key;

    // Every one of the 36 keys has its own keycode, in the alphanumeric block (10–58).
    QSet<int> seen;
    for (const keyCodes::Entry& e : keyCodes::map()) {
        const auto x = keycode(e.code);
        ASSERT_TRUE(x) << e.key;
        EXPECT_GE(*x, 10);
        EXPECT_LE(*x, 58);
        seen.insert(*x);
    }
    EXPECT_EQ(seen.size(), 36);
    EXPECT_FALSE(keycode(10)); // a code no shortcut key has
    EXPECT_FALSE(keycode(200));
}

TEST(X11Keys, ModifierMasks)
{
    using M = ShortcutModifier;
    const std::pair<QList<M>, int> cases[] = {
        { { M::command }, 0x04 }, // Control
        { { M::option }, 0x08 }, // Mod1 (Alt)
        { { M::control }, 0x40 }, // Mod4 (Super)
        { { M::shift }, 0x01 }, // Shift
        { { M::option, M::command }, 0x0c },
        { { M::control, M::shift }, 0x41 },
        { {}, 0 },
    };
    for (const auto& [mods, mask] : cases)
        EXPECT_EQ(modifiers(shortcutModifier::carbonModifiers(mods)), mask);
    // Caps Lock (0x02), Num Lock (Mod2, 0x10) and the group bits never count.
    EXPECT_EQ(platform::x11Keys::significantModifiers() & (0x02 | 0x10 | 0x2000), 0);
}

} // namespace
} // namespace larkspan
