/*
 * Tests how a quick item's id is split, when its key fields amount to a panel or global shortcut,
 * and when a row counts as live against a list of presets. Items are built with QuickItem::make or
 * with the preset and action shorthands, which have to agree with it. Liveness depends on whether
 * a preset's text is blank, so the last test pins down what blank means.
 */
#include "engine/preset.h"
#include "engine/preset_store.h"
#include "engine/quick_item.h"

#include <gtest/gtest.h>

using namespace larkspan;

TEST(QuickItem, TargetIdNamesWhatTheRowFires)
{
    // The table fits a single split at the first colon that follows some text. Leading colons are
    // skipped, so "::x" gives "x", while later ones stay in the target, so "preset::a" gives ":a".
    // With nothing after the colon, the part before it is the target.
    const std::pair<QString, QString> cases[] = {
        { "preset:welcome", "welcome" },
        { "action:polls", "polls" },
        { "preset:a:b", "a:b" },
        { "preset::a", ":a" },
        { "preset:", "preset" },
        { ":x", "x" },
        { "::x", "x" },
        { "::", "" },
        { "", "" },
        { "plain", "plain" },
    };
    for (const auto& [id, target] : cases)
        EXPECT_EQ(QuickItem::make(id, true).targetId(), target) << id.toStdString();
}

TEST(QuickItem, ConstructorsAndKeys)
{
    const QuickItem p = QuickItem::preset("welcome", "1");
    EXPECT_EQ(p, QuickItem::make("preset:welcome", true, "1"));
    EXPECT_EQ(p.kind(), QuickItem::Kind::preset);
    EXPECT_TRUE(p.hasPanelKey());
    EXPECT_FALSE(p.hasGlobal());

    // The shorthands differ in more than their prefix: preset() equals make() with true, action()
    // equals make() with false.
    const QuickItem a = QuickItem::action("polls");
    EXPECT_EQ(a, QuickItem::make("action:polls", false));
    EXPECT_EQ(a.kind(), QuickItem::Kind::hostAction);

    // A panel key counts only when it is exactly one character long.
    EXPECT_FALSE(QuickItem::make("x", true, "").hasPanelKey());
    EXPECT_FALSE(QuickItem::make("x", true, "12").hasPanelKey());
}

TEST(QuickItem, ARowIsLiveWhileWhatItNamesCanFire)
{
    // Two presets share an id: a send posts the first, so the first decides.
    const QList<Preset> presets = { { "hello", "Hello", "Hi all" }, { "blank", "Blank", " \n" },
        { "twice", "First", "  " }, { "twice", "Second", "Text" } };
    const std::pair<QuickItem, bool> cases[] = {
        { QuickItem::preset("hello"), true }, { QuickItem::preset("blank"), false },
        { QuickItem::preset("gone"), false }, { QuickItem::preset("twice"), false },
        { QuickItem::action("polls"), true }, { QuickItem::action("no-such-action"), false },
        { QuickItem::make("polls", true), true }, // a bare id reads as a host action's
    };
    for (const auto& [item, live] : cases)
        EXPECT_EQ(isLiveQuickItem(item, presets), live) << item.id.toStdString();
}

TEST(QuickItem, GlobalDisplayUsesTheFixedModifierOrder)
{
    using M = ShortcutModifier;
    // The modifiers go in as option, command and come out as Ctrl, Alt; below, a repeated shift is
    // shown once.
    EXPECT_EQ(QuickItem::make("x", true, "", "s", { M::option, M::command }).globalDisplay(), "Ctrl+Alt+S");
    EXPECT_EQ(QuickItem::make("x", true, "", "q", { M::shift, M::command, M::shift }).globalDisplay(),
        "Ctrl+Shift+Q");
    // A global shortcut needs both a key and at least one modifier; with either missing, the text
    // is empty.
    EXPECT_EQ(QuickItem::make("x", true, "", "q", {}).globalDisplay(), "");
    EXPECT_EQ(QuickItem::make("x", true, "", "", { M::command }).globalDisplay(), "");
    EXPECT_TRUE(QuickItem::make("x", true, "", "q", { M::control }).hasGlobal());
}

TEST(Preset, BlankMeansOnlyWhiteSpace)
{
    EXPECT_TRUE((Preset { "a", "A", "   \n" }).isBlank());
    EXPECT_TRUE((Preset { "a", "A", "" }).isBlank());
    EXPECT_FALSE((Preset { "a", "A", "." }).isBlank());
}
