#pragma once

// What assistive technology reads from a widget that paints itself rather than being a standard
// control: its role, its name, and, for a disclosure, whether it is open. The answers are asked
// for whenever a screen reader reads, so they follow the widget without being pushed.

#include <functional>
#include <QAccessible>
#include <QString>

class QWidget;

namespace larkspan {

struct AccessibleControl {
    QAccessible::Role role = QAccessible::Button;
    std::function<QString()> name;
    std::function<QString()> description; // none: no description
    // A disclosure answers whether it is open; none: the control does not open or close.
    std::function<bool()> expanded;
    // A row of a list answers whether it is the chosen one; none: it is never chosen.
    std::function<bool()> selected;
    // What the press action does; none: the control has no action.
    std::function<void()> press;
};

// Describes `widget` to assistive technology, once, where the widget is made.
void makeAccessible(QWidget* widget, AccessibleControl control);

// Tells a screen reader that the disclosure `widget` opened or closed.
void announceExpanded(QWidget* widget);
// Tells a screen reader that the row `widget` became the chosen one or stopped being it.
void announceSelected(QWidget* widget);

} // namespace larkspan
