/*
 * Lets widgets that paint themselves answer screen readers through callbacks. makeAccessible files
 * a control under its widget and installs a Qt factory, which wraps a filed widget in an interface
 * that runs the callbacks at each query. The announce functions say only that a state changed, and
 * the new value is read through that interface.
 */
#include "ui/accessible_control.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace larkspan {

namespace {

QHash<QObject*, AccessibleControl>& described()
{
    static QHash<QObject*, AccessibleControl> controls;
    return controls;
}

class ControlAccessible : public QAccessibleWidget {
public:
    ControlAccessible(QWidget* widget, const AccessibleControl& control)
        : QAccessibleWidget(widget, control.role)
        , control_(control)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && control_.name)
            return control_.name();
        if (t == QAccessible::Description && control_.description)
            return control_.description();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (control_.expanded) {
            const bool open = control_.expanded();
            s.expandable = true;
            s.expanded = open;
            s.collapsed = !open;
        }
        if (control_.selected) {
            s.selectable = true;
            s.selected = control_.selected();
        }
        return s;
    }
    QStringList actionNames() const override
    {
        // With a press callback this list replaces the widget's own actions, though doAction still
        // passes other names to the base class.
        return control_.press ? QStringList { pressAction() } : QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && control_.press)
            control_.press();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    AccessibleControl control_;
};

QAccessibleInterface* controlFactory(const QString&, QObject* object)
{
    const auto found = described().constFind(object);
    // A null answer lets Qt go on to its other factories, so widgets never described keep their
    // stock interface.
    if (found == described().constEnd() || !object->isWidgetType())
        return nullptr;
    return new ControlAccessible(static_cast<QWidget*>(object), *found);
}

} // namespace

void makeAccessible(QWidget* widget, AccessibleControl control)
{
    static const bool installed = [] {
        QAccessible::installFactory(controlFactory);
        return true;
    }();
    (void)installed;
    // The entry must be in place before the query below, since the factory looks it up there.
    described().insert(widget, std::move(control));
    // The widget part is already destroyed when this signal comes, so the pointer serves only as a
    // key. Removing it keeps a later object at the same address from inheriting the description.
    QObject::connect(widget, &QObject::destroyed, [widget] { described().remove(widget); });
    // Setting a name or tooltip earlier may already have made the stock description: replace it.
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(widget);
    // Qt caches one interface per object, so a stock one must go before the factory is asked
    // again.
    if (current && !dynamic_cast<ControlAccessible*>(current))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
}

namespace {

void announce(QWidget* widget, const QAccessible::State& changed)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void announceExpanded(QWidget* widget)
{
    // The flags mark what changed, not the new value; opening and closing each flip both.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    announce(widget, changed);
}

void announceSelected(QWidget* widget)
{
    QAccessible::State changed;
    changed.selected = true;
    announce(widget, changed);
}

} // namespace larkspan
