#include "platform/linux/atspi_roles.h"
#include "platform/linux/x11_session.h"

#include <gtest/gtest.h>

namespace larkspan::platform {
namespace {

using namespace atspi;

TEST(AtspiRoles, ReadAsTheEnginesRoleNames)
{
    const States none;
    const States multiLine { 1u << state::multiLine, 0 };
    struct Case {
        quint32 role;
        States states;
        const char* expected;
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
        { role::menuBar, none, "AXMenuBar" },
        { role::panel, none, "AXGroup" },
        { role::section, none, "AXGroup" },
        { role::paragraph, none, "AXGroup" },
        { role::landmark, none, "AXGroup" },
        { role::listItem, none, "AXGroup" },
        { 27 /* image */, none, "AXUnknown" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(axRole(c.role, c.states), QString::fromLatin1(c.expected)) << c.role;
}

TEST(AtspiRoles, StatesOfTheSecondWordAreRead)
{
    const States high { 0, 1u << (41 - 32) };
    EXPECT_TRUE(high.has(41));
    EXPECT_FALSE(high.has(9));
}

TEST(AtspiRoles, PressTakesTheFirstPressLikeActionElseTheFirst)
{
    EXPECT_EQ(pressActionIndex({ QStringLiteral("showMenu"), QStringLiteral("Press") }), 1);
    EXPECT_EQ(
        pressActionIndex({ QStringLiteral("SetFocus"), QStringLiteral("toggle"), QStringLiteral("click") }),
        1);
    EXPECT_EQ(pressActionIndex({ QStringLiteral("expand or contract") }), 0);
    EXPECT_EQ(pressActionIndex({}), -1);
}

TEST(X11Keys, CodePointsBecomeKeysyms)
{
    EXPECT_EQ(keysymForCodePoint(U'a'), 0x61u);
    EXPECT_EQ(keysymForCodePoint(U'ß'), 0xdfu); // Latin-1 keysyms are the code point
    EXPECT_EQ(keysymForCodePoint(U'—'), 0x1002014u);
    EXPECT_EQ(keysymForCodePoint(U'日'), 0x10065e5u);
    EXPECT_EQ(keysymForCodePoint(U'\t'), 0xff09u);
}

} // namespace
} // namespace larkspan::platform
