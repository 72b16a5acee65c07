/*
 * Gives plain widgets an AccessibleControl, a set of callbacks, and checks what Qt's accessibility
 * interface then reports for them. The callbacks capture local variables by reference. Each test
 * changes those variables after makeAccessible and reads again through the same interface pointer,
 * so a value copied at setup would fail.
 */
#include "ui/accessible_control.h"

#include <gtest/gtest.h>
#include <QAccessibleActionInterface>
#include <QWidget>

namespace larkspan {
namespace {

// A painted disclosure as a screen reader reads it: a named button whose open state and press
// follow the widget, even when a name set earlier had already made Qt's stock description.
TEST(AccessibleControl, APaintedDisclosureReadsAsAButtonThatOpensAndCloses)
{
    QWidget chip;
    chip.setAccessibleName(QStringLiteral("stale"));
    (void)QAccessible::queryAccessibleInterface(&chip); // the stock description, made early
    bool open = false;
    int presses = 0;
    AccessibleControl control;
    control.name = [] { return QStringLiteral("2 questions"); };
    control.expanded = [&] { return open; };
    control.press = [&] {
        ++presses;
        open = !open;
    };
    makeAccessible(&chip, std::move(control));

    // Qt's accessibility cache owns the returned interface, so the test must not delete it.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&chip);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::Button);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("2 questions"));
    EXPECT_TRUE(read->state().expandable);
    EXPECT_TRUE(read->state().collapsed);
    EXPECT_FALSE(read->state().expanded);
    EXPECT_FALSE(read->state().selectable) << "not a row";

    QAccessibleActionInterface* actions = read->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The exact list matters: a second action, or none, stops the test before doAction runs.
    ASSERT_EQ(actions->actionNames(), QStringList { QAccessibleActionInterface::pressAction() });
    // The callback must run before doAction returns, since presses and the flipped state are read
    // on the next lines without an event loop.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(read->state().expanded);
    EXPECT_FALSE(read->state().collapsed);
}

// Only the selected callback is set here, so the row must report selectable and not expandable,
// the reverse of the disclosure.
TEST(AccessibleControl, ARowReadsWhetherItIsTheChosenOneAndItsSecondLine)
{
    QWidget row;
    bool chosen = false;
    AccessibleControl control;
    control.name = [] { return QStringLiteral("Course workbook"); };
    control.description = [] { return QStringLiteral("example.com"); };
    control.selected = [&] { return chosen; };
    makeAccessible(&row, std::move(control));
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&row);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("example.com"));
    EXPECT_TRUE(read->state().selectable);
    EXPECT_FALSE(read->state().selected);
    EXPECT_FALSE(read->state().expandable) << "not a disclosure";
    chosen = true;
    EXPECT_TRUE(read->state().selected);
}

} // namespace
} // namespace larkspan
