/*
 * These tests pin down pure lookups: how AT-SPI roles, states and action names map to the AX names
 * the engine uses, and how Unicode code points become X11 keysyms. No bus or X server is
 * contacted, since each test feeds constants to a function and compares the result. The forward
 * mapping, axRole, depends on role, states and sometimes the parent, so the reverse one,
 * rolesReadingAs, has to return a list of candidates rather than a single role.
 */
#include "platform/linux/atspi_roles.h"
#include "platform/linux/x11_session.h"

#include <gtest/gtest.h>

namespace larkspan::platform {
namespace {

using namespace atspi;

TEST(AtspiRoles, ReadAsTheEnginesRoleNames)
{
    const States none;
    // States holds two 32-bit words, and this bit goes in the first.
    const States multiLine { 1u << state::multiLine, 0 };
    struct Case {
        quint32 role;
        States states;
        const char* expected;
        // Left at 0 where the parent does not matter. The two rows that set it show why it exists:
        // the same check box reads as AXMenuItem under a menu but as AXCheckBox under a panel.
        quint32 parent = 0;
    };
    const Case cases[] = {
        { role::pushButton, none, "AXButton" },
        { role::toggleButton, none, "AXButton" },
        { role::pushButtonMenu, none, "AXMenuButton" },
        { role::comboBox, none, "AXPopUpButton" },
        { role::checkBox, none, "AXCheckBox" },
        { role::entry, none, "AXTextField" },
        { role::entry, multiLine, "AXTextArea" },
        { role::passwordText, none, "AXTextField" },
        { role::text, multiLine, "AXTextArea" },
        { role::staticText, none, "AXStaticText" },
        { role::label, none, "AXStaticText" },
        { role::caption, none, "AXStaticText" },
        { role::documentWeb, none, "AXWebArea" },
        { role::frame, none, "AXWindow" },
        { role::window, none, "AXWindow" },
        { role::dialog, none, "AXWindow" },
        { role::list, none, "AXList" },
        { role::menuItem, none, "AXMenuItem" },
        // Checkable entries of a menu are its items, as the host tools menu of a Qt program shows.
        { role::checkMenuItem, none, "AXMenuItem" },
        { role::radioMenuItem, none, "AXMenuItem" },
        { role::checkBox, none, "AXMenuItem", role::menu },
        { role::checkBox, none, "AXCheckBox", role::panel },
        { role::menuBar, none, "AXMenuBar" },
        { role::menu, none, "AXMenu" },
        { role::popupMenu, none, "AXMenu" },
        { role::panel, none, "AXGroup" },
        { role::section, none, "AXGroup" },
        { role::paragraph, none, "AXGroup" },
        { role::landmark, none, "AXGroup" },
        { role::listItem, none, "AXGroup" },
        { role::pageTab, none, "AXTab" },
        { role::pageTabList, none, "AXTabGroup" },
        { 27 /* image */, none, "AXUnknown" },
    };
    // The role number is streamed because a failure in any row reports the same source line.
    for (const Case& c : cases)
        EXPECT_EQ(axRole(c.role, c.states, c.parent), QString::fromLatin1(c.expected)) << c.role;
}

TEST(AtspiRoles, CheckedStateIsTheValueOfTogglesAndMenuItems)
{
    EXPECT_TRUE(readsAsToggle(role::checkMenuItem));
    EXPECT_TRUE(readsAsToggle(role::checkBox));
    // Qt publishes a checkable menu item as a plain one, without CHECKABLE.
    EXPECT_TRUE(readsAsToggle(role::menuItem));
    EXPECT_FALSE(readsAsToggle(role::pushButton));
    EXPECT_FALSE(readsAsToggle(role::menuBar));
}

TEST(AtspiRoles, HiddenNodesAreNotShownButScrolledOnesAre)
{
    // Visible alone decides between these cases: dropping showing keeps the node shown, while
    // focused without visible does not.
    EXPECT_TRUE(isShown({ (1u << state::showing) | (1u << state::visible), 0 }));
    EXPECT_TRUE(isShown({ 1u << state::visible, 0 })); // scrolled out of view
    EXPECT_FALSE(isShown({ 1u << state::focused, 0 })); // a hidden widget
    EXPECT_TRUE(isMenuRole(role::checkMenuItem));
    EXPECT_FALSE(isMenuRole(role::checkBox));
}

TEST(AtspiRoles, AnEngineRoleIsAskedForByEveryBusRoleThatReadsAsIt)
{
    // List equality also checks order. passwordText belongs here although it reads as AXTextField
    // without states, because the lookup sees no states and must cover what a role could read as.
    EXPECT_EQ(rolesReadingAs(QStringLiteral("AXTextArea")),
        (QList<quint32> { role::entry, role::passwordText, role::text }));
    EXPECT_EQ(rolesReadingAs(QStringLiteral("AXStaticText")),
        (QList<quint32> { role::staticText, role::label, role::caption }));
    EXPECT_EQ(rolesReadingAs(QStringLiteral("AXButton")),
        (QList<quint32> { role::pushButton, role::toggleButton }));
    // A check box is a candidate because it reads as AXMenuItem when its parent is a menu.
    EXPECT_TRUE(rolesReadingAs(QStringLiteral("AXMenuItem")).contains(role::checkBox));
    // Roles without a mapping read as AXUnknown, yet asking for that name yields no roles to
    // search for.
    EXPECT_TRUE(rolesReadingAs(QStringLiteral("AXUnknown")).isEmpty());
}

TEST(AtspiRoles, StatesOfTheSecondWordAreRead)
{
    // State 41 is bit 41 - 32 = 9 of the second word. Asking for state 9 must look in the first
    // word, so a lookup that mixed up the words would fail the second check.
    const States high { 0, 1u << (41 - 32) };
    EXPECT_TRUE(high.has(41));
    EXPECT_FALSE(high.has(9));
}

TEST(AtspiRoles, PressTakesTheFirstPressLikeActionElseTheFirst)
{
    EXPECT_EQ(pressActionIndex({ QStringLiteral("showMenu"), QStringLiteral("Press") }), 1);
    // Position in the list decides, not a ranking of names: toggle at 1 and click at 2 both count
    // as a press, and SetFocus at 0 is passed over.
    EXPECT_EQ(
        pressActionIndex({ QStringLiteral("SetFocus"), QStringLiteral("toggle"), QStringLiteral("click") }),
        1);
    // With no press-like name the first action is used, and -1 is left to mean that there are no
    // actions at all.
    EXPECT_EQ(pressActionIndex({ QStringLiteral("expand or contract") }), 0);
    EXPECT_EQ(pressActionIndex({}), -1);
}

TEST(X11Keys, CodePointsBecomeKeysyms)
{
    EXPECT_EQ(keysymForCodePoint(U'a'), 0x61u);
    EXPECT_EQ(keysymForCodePoint(U'ß'), 0xdfu); // Latin-1 keysyms are the code point
    // Beyond Latin-1 the keysym is 0x1000000 plus the code point, so U+2014 gives 0x1002014.
    EXPECT_EQ(keysymForCodePoint(U'—'), 0x1002014u);
    EXPECT_EQ(keysymForCodePoint(U'日'), 0x10065e5u);
    // Tab has a keysym of its own in the function key range, so its code point 0x09 must not be
    // passed through.
    EXPECT_EQ(keysymForCodePoint(U'\t'), 0xff09u);
}

} // namespace
} // namespace larkspan::platform
