/*
 * Checks the menu as plain data, without creating a widget: menuModel() turns one MenuInputs into
 * an ordered list of MenuItem, and the tests compare titles, kinds, children, arguments and
 * shortcuts. Most start from inputs(), change the fields they care about and build the list again,
 * so a difference in the result comes from that change. The helpers menuShortcut() and
 * menuEntryText() are also tested directly, with tables of cases. Items are often picked by
 * position, so a new entry in the menu shifts the indexes used here.
 */
#include "shell/menu_model.h"

#include "engine/host_action.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

// A fixed instant instead of the real clock, so the age of a status can be set to the millisecond.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);

// Fields not set here keep their defaults, which the tests rely on to mean no recent status, no
// update and no connected producer.
MenuInputs inputs()
{
    MenuInputs in;
    // One ordinary message, one with only white space and one without a label. The menu should
    // offer the first and the last.
    in.presets = { { "hello", "Hello", "Hi all" }, { "blank", "Blank", " \n " }, { "nolabel", "", "Text" } };
    in.platformStatus = "Zoom meeting found";
    in.now = now;
    in.panelKey = "s";
    // Option and command stand for Alt and Ctrl here, so the panel's hint comes out as
    // "Ctrl+Alt+S".
    in.panelMods = { ShortcutModifier::option, ShortcutModifier::command };
    in.barKey = "k";
    in.barMods = { ShortcutModifier::option, ShortcutModifier::command };
    return in;
}

// Lists the top level only, so children have to be checked separately. Separators become "---" to
// make their places part of the comparison.
QStringList titles(const QList<MenuItem>& items)
{
    QStringList out;
    for (const MenuItem& item : items)
        out << (item.kind == MenuItem::Kind::separator ? QStringLiteral("---") : item.title);
    return out;
}

TEST(MenuModel, TheItemsInTheirOrder)
{
    const QList<MenuItem> items = menuModel(inputs());
    EXPECT_EQ(titles(items),
        QStringList({ "Send to chat", "---", "Host controls", "---", "Zoom meeting found", "Quick Panel",
            "Search your vault…", "About Larkspan", "Settings…", "Quit Larkspan" }));

    // Messages with text, in stored order; an empty label still gets its button.
    const MenuItem& send = items[0];
    EXPECT_EQ(send.kind, MenuItem::Kind::section);
    // Three messages go in and two come out, as the white space one is dropped. ASSERT is used
    // because the next lines index into the list.
    ASSERT_EQ(send.children.size(), 2);
    EXPECT_EQ(send.children[0].title, "Hello");
    EXPECT_EQ(send.children[0].argument, "hello");
    EXPECT_EQ(send.children[1].title, "");
    // The argument carries the message's id, so an entry with an empty title still says which
    // message to send.
    EXPECT_EQ(send.children[1].argument, "nolabel");

    const MenuItem& controls = items[2];
    EXPECT_EQ(controls.kind, MenuItem::Kind::submenu);
    // The submenu has one entry for each offered host action.
    ASSERT_EQ(controls.children.size(), hostAction::offered().size());
    EXPECT_EQ(controls.children[3].title, "Lock meeting");
    EXPECT_EQ(controls.children[3].argument, "lock-on");
    EXPECT_EQ(controls.children.last().argument, "livestream");

    EXPECT_EQ(items[4].kind, MenuItem::Kind::text);
    EXPECT_EQ(items[8].shortcut, "Ctrl+,");
    EXPECT_EQ(items[9].shortcut, "Ctrl+Q");
    EXPECT_EQ(items[9].action, MenuItem::Action::quit);
}

TEST(MenuModel, NoMessagesLeaveTheSectionEmptyAndTheRestAlone)
{
    MenuInputs in = inputs();
    in.presets = { { "blank", "Blank", "   " } };
    const QList<MenuItem> items = menuModel(in);
    EXPECT_TRUE(items[0].children.isEmpty());
    // The empty section keeps its place and heading, so the positions of the other items do not
    // move.
    EXPECT_EQ(titles(items), titles(menuModel(inputs())));
}

TEST(MenuModel, ConditionalItems)
{
    struct Case {
        const char* name;
        std::function<void(MenuInputs&)> change;
        QStringList expectedMiddle; // between the platform status and "About Larkspan"
    };
    // The middle of the menu when no condition adds or rewords an entry.
    const QStringList plain { "Quick Panel", "Search your vault…" };
    const Case cases[] = {
        { "defaults", [](MenuInputs&) {}, plain },
        { "no permission", [](MenuInputs& in) { in.axTrusted = false; },
            { "Fix permission…", "Quick Panel", "Search your vault…" } },
        { "fresh status",
            [](MenuInputs& in) {
                in.lastStatus = "Sent to Zoom chat";
                // One millisecond short of a minute: the status is still shown.
                in.lastStatusAt = now.addMSecs(-59'999);
            },
            { "Sent to Zoom chat", "Quick Panel", "Search your vault…" } },
        { "status a minute old",
            [](MenuInputs& in) {
                in.lastStatus = "Sent to Zoom chat";
                // Exactly a minute old is already too old, so the limit itself is excluded.
                in.lastStatusAt = now.addSecs(-60);
            },
            plain },
        { "status without a time", [](MenuInputs& in) { in.lastStatus = "Sent to Zoom chat"; }, plain },
        { "empty status", [](MenuInputs& in) { in.lastStatusAt = now; }, plain },
        { "producer connected", [](MenuInputs& in) { in.agentConnState = "connected"; },
            { "Quick Panel", "Search your vault or ask your producer…" } },
        { "producer not quite connected", [](MenuInputs& in) { in.agentConnState = "Connected"; }, plain },
        { "producer connected, its agent not on this computer",
            [](MenuInputs& in) {
                in.agentConnState = "connected";
                // The connection alone is not enough: this flag brings back the plain search
                // title.
                in.agentMissing = true;
            },
            plain },
        { "an update", [](MenuInputs& in) { in.updateVersion = "2.4.1"; },
            { "Quick Panel", "Search your vault…", "Update to Larkspan 2.4.1…" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so one case's change cannot reach the next.
        MenuInputs in = inputs();
        c.change(in);
        const QStringList all = titles(menuModel(in));
        // Cuts out the entries between the two fixed titles. With the defaults the status is at 4
        // and "About Larkspan" at 7, so the slice is mid(5, 2).
        const qsizetype from = all.indexOf("Zoom meeting found") + 1;
        const qsizetype to = all.indexOf("About Larkspan");
        EXPECT_EQ(all.mid(from, to - from), c.expectedMiddle);
    }
}

TEST(MenuModel, KeyHintsFollowTheHotkeySettings)
{
    using M = ShortcutModifier;
    // An empty key takes the fallback letter, but an empty modifier list stays empty, which gives
    // a bare "K". Only the first character of a key counts, so "7x" becomes "7", and letters are
    // shown in upper case.
    const struct {
        QString key;
        QList<M> mods;
        QChar fallback;
        QString expected;
    } cases[] = {
        { "s", { M::option, M::command }, u's', "Ctrl+Alt+S" },
        { "", { M::option, M::command }, u's', "Ctrl+Alt+S" },
        { "", {}, u'k', "K" },
        { "j", { M::control, M::shift }, u's', "Super+Shift+J" },
        { "7x", { M::command }, u's', "Ctrl+7" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(menuShortcut(c.key, c.fallback, c.mods), c.expected);
    }

    MenuInputs in = inputs();
    // The same two rules through the whole menu: the panel falls back to S with its modifiers,
    // while the bar keeps its K and loses them.
    in.panelKey.clear();
    in.barMods.clear();
    const QList<MenuItem> items = menuModel(in);
    EXPECT_EQ(items[5].shortcut, "Ctrl+Alt+S");
    EXPECT_EQ(items[6].shortcut, "K");
}

TEST(MenuModel, EntryTextsKeepAmpersandsAndPutTheHintInItsColumn)
{
    MenuItem item;
    // Qt reads a single ampersand in a menu text as the mnemonic mark and a doubled one as a
    // literal, so every ampersand is doubled: two become four. A tab puts the text after it in the
    // shortcut column. Angle brackets pass through unchanged.
    const struct {
        QString title, shortcut, expected;
    } cases[] = {
        { "Q&A time", "", "Q&&A time" },
        { "Tips && tricks", "", "Tips &&&& tricks" },
        { "Say <b>hi</b> & wave", "", "Say <b>hi</b> && wave" },
        { "Quick Panel", "Super+Shift+J", "Quick Panel\tSuper+Shift+J" },
    };
    for (const auto& c : cases) {
        item.title = c.title;
        item.shortcut = c.shortcut;
        EXPECT_EQ(menuEntryText(item), c.expected);
    }
}

// Where the live hotkeys are known, a hint names only what the desktop bound, as it bound it.
TEST(MenuModel, KeyHintsShowOnlyLiveCombinations)
{
    MenuInputs in = inputs();
    // From here the live values win over the settings: inputs() still asks for Ctrl+Alt+S and
    // Ctrl+Alt+K, yet neither appears.
    in.liveKnown = true;
    in.panelLive = QStringLiteral("Super+Shift+P"); // the desktop's own choice
    in.barLive = std::nullopt; // refused, or this desktop has no global hotkeys
    const QList<MenuItem> items = menuModel(in);
    EXPECT_EQ(items[5].shortcut, QStringLiteral("Super+Shift+P"));
    EXPECT_TRUE(items[6].shortcut.isEmpty());
}

} // namespace
} // namespace larkspan

namespace larkspan {
namespace {

// Sixty messages on a screen with room for thirty entries: the menu stays one column, the first
// messages in it and the rest, in order, in "More messages", with Quit still the last entry.
TEST(MenuModel, MessagesThatDoNotFitGoIntoASubmenuSoQuitStaysOnScreen)
{
    MenuInputs in = inputs();
    in.presets.clear();
    for (int i = 1; i <= 60; ++i)
        in.presets.append({ QStringLiteral("m%1").arg(i), QStringLiteral("Message %1").arg(i), "text" });

    struct Case {
        int rows;
        bool overflow;
    };
    // Zero rows means no limit, so the menu stays whole, as it does with 200 rows. Five rows are
    // fewer than the fixed entries alone need.
    for (const Case c : { Case { 30, true }, Case { 0, false }, Case { 200, false }, Case { 5, true } }) {
        in.menuRows = c.rows;
        const QList<MenuItem> items = menuModel(in);
        EXPECT_EQ(items.last().action, MenuItem::Action::quit);
        int entries = 0;
        QStringList ids;
        for (const MenuItem& item : items) {
            // A section's heading and its messages share the main column, so both count, while a
            // submenu counts as one entry whatever it holds. Unsplit, this gives 10 + 60 = 70.
            entries += 1 + (item.kind == MenuItem::Kind::section ? int(item.children.size()) : 0);
            // The section comes before the submenu, so the ids are collected across the split in
            // the order a reader meets them.
            if (item.kind == MenuItem::Kind::section || item.title == moreMessagesTitle) {
                for (const MenuItem& child : item.children)
                    ids << child.argument;
            }
        }
        // Every message is offered once, in the stored order, whichever way it is split.
        ASSERT_EQ(ids.size(), 60) << c.rows;
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ(ids[i], QStringLiteral("m%1").arg(i + 1));
        const bool hasMore = items.size() > 1 && items[1].title == moreMessagesTitle;
        EXPECT_EQ(hasMore, c.overflow) << c.rows;
        // With five rows the fixed entries cannot fit, so the size is not checked there; Quit must
        // still be last and no message may be lost.
        if (c.overflow && c.rows > 12) {
            EXPECT_LE(entries, c.rows) << c.rows;
        }
    }
}

} // namespace
} // namespace larkspan
