#include "panels/panel_keyboard.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>
#include <utility>

namespace larkspan {

bool isTextField(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
        || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

namespace {

bool isStop(const QWidget* w)
{
    // A scroll area is passed through: what it holds is reached, not the area. A text editor is a
    // scroll area too, but it is the control itself: it is a stop in its place.
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
        && (!qobject_cast<const QAbstractScrollArea*>(w) || isTextField(w));
}

void layoutWidgets(QLayout* layout, QList<QWidget*>& out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            out << w;
        else if (QLayout* inner = item->layout())
            layoutWidgets(inner, out);
    }
}

// The widget's shown children in the order they stand: those its layout places in the layout's
// order, then any others (a scroll area's content) in the order they were made.
void collectStops(const QWidget* parent, QList<QWidget*>& stops)
{
    QList<QWidget*> children;
    if (QLayout* layout = parent->layout())
        layoutWidgets(layout, children);
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !children.contains(w))
            children << w;
    }
    for (QWidget* w : std::as_const(children)) {
        if (w->isWindow() || w->isHidden())
            continue;
        if (isStop(w))
            stops << w;
        else
            collectStops(w, stops);
    }
}

// Return on a button does what a click does; a button that opens a menu opens it.
void press(QAbstractButton* button)
{
    if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->menu()) {
        tool->showMenu();
        return;
    }
    if (auto* push = qobject_cast<QPushButton*>(button); push && push->menu()) {
        push->showMenu();
        return;
    }
    button->click();
}

bool isPressKey(const QKeyEvent* key)
{
    const int k = key->key();
    return (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// +1 for a key that steps forward, -1 back, 0 for any other.
int arrowStep(const QKeyEvent* key, Qt::LayoutDirection direction)
{
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return 0;
    const int forward = direction == Qt::RightToLeft ? Qt::Key_Left : Qt::Key_Right;
    const int back = direction == Qt::RightToLeft ? Qt::Key_Right : Qt::Key_Left;
    const int k = key->key();
    if (k == Qt::Key_Down || k == forward)
        return 1;
    if (k == Qt::Key_Up || k == back)
        return -1;
    return 0;
}

} // namespace

PanelKeyboard::PanelKeyboard(QWidget* root)
    : QObject(root)
    , root_(root)
{
    root->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
}

QList<QWidget*> PanelKeyboard::stops() const
{
    QList<QWidget*> list;
    if (root_)
        collectStops(root_, list);
    return list;
}

QWidget* PanelKeyboard::focusedStop() const
{
    QWidget* f = QApplication::focusWidget();
    if (!f || !root_ || f == root_ || !root_->isAncestorOf(f) || !isStop(f))
        return nullptr;
    return f;
}

bool PanelKeyboard::move(bool forward)
{
    const QList<QWidget*> list = stops();
    if (list.isEmpty())
        return false;
    const qsizetype n = list.size();
    const qsizetype at = list.indexOf(QApplication::focusWidget());
    const qsizetype next = at < 0 ? (forward ? 0 : n - 1) : (at + (forward ? 1 : n - 1)) % n;
    give(list[next], forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void PanelKeyboard::give(QWidget* stop, Qt::FocusReason reason)
{
    stop->setFocus(reason);
    reveal(stop);
}

void PanelKeyboard::revealFocusedStop()
{
    if (QWidget* stop = focusedStop())
        reveal(stop);
}

void PanelKeyboard::reveal(QWidget* stop)
{
    // Inside a list that scrolls, the control comes into view; the outer areas last.
    QWidget* inner = stop;
    for (QWidget* p = stop->parentWidget(); p && p != root_->parentWidget(); p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(inner, 4, 4);
            inner = area;
        }
    }
}

namespace {

QString stopName(const QWidget* w)
{
    return w->objectName().isEmpty() ? w->accessibleName() : w->objectName();
}

int occurrence(const QList<QWidget*>& stops, qsizetype index)
{
    const QString name = stopName(stops[index]);
    int n = 0;
    for (qsizetype i = 0; i < index; ++i)
        n += stopName(stops[i]) == name;
    return n;
}

} // namespace

PanelKeyboard::Held PanelKeyboard::holdFocus(QWidget* part)
{
    Held held;
    QWidget* f = root_ ? root_->window()->focusWidget() : nullptr;
    // A text being edited is never made anew (its card is kept); it keeps the keyboard as it is.
    if (!f || !part || !part->isAncestorOf(f) || isTextField(f))
        return held;
    const QList<QWidget*> list = stops();
    held.index = int(list.indexOf(f));
    if (held.index < 0)
        return held;
    held.widget = f;
    held.name = stopName(f);
    held.occurrence = occurrence(list, held.index);
    // The focus waits on the panel itself while the part's controls are made anew.
    root_->setFocus(Qt::OtherFocusReason);
    return held;
}

void PanelKeyboard::restoreFocus(const Held& held)
{
    if (held.index < 0 || !root_)
        return;
    const QList<QWidget*> list = stops();
    if (list.isEmpty())
        return;
    if (held.widget && list.contains(held.widget.data())) {
        give(held.widget, Qt::OtherFocusReason);
        return;
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!held.name.isEmpty() && stopName(list[i]) == held.name
            && occurrence(list, i) == held.occurrence) {
            give(list[i], Qt::OtherFocusReason);
            return;
        }
    }
    give(list[std::min<qsizetype>(held.index, list.size() - 1)], Qt::OtherFocusReason);
}

void PanelKeyboard::follow(QWidget* now)
{
    QWidget* stop = now && root_ && now != root_ && root_->isAncestorOf(now) && isStop(now) ? now : nullptr;
    if (stop == watched_)
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = stop;
    if (watched_)
        watched_->installEventFilter(this);
    Q_EMIT focusedStopChanged();
}

bool PanelKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);

    // The panel itself has the focus (no control shows it yet): an arrow goes to the first or
    // the last control. Keys that reach the panel from a control below it are that control's.
    if (watched == root_) {
        if (type != QEvent::KeyPress || QApplication::focusWidget() != root_)
            return false;
        const int step = arrowStep(key, root_->layoutDirection());
        return step != 0 && move(step > 0);
    }
    if (watched != watched_ || isTextField(watched_))
        return false;

    auto* button = qobject_cast<QAbstractButton*>(watched_);
    if (type == QEvent::ShortcutOverride) {
        // The focused control's keys come before the window's: a draft's Return shortcut must
        // not approve it while the host is on another control.
        if (isPressKey(key) || arrowStep(key, watched_->layoutDirection()) != 0) {
            event->accept();
            return true;
        }
        return false;
    }
    if (const int step = arrowStep(key, watched_->layoutDirection())) {
        move(step > 0);
        return true;
    }
    if (button && isPressKey(key) && key->key() != Qt::Key_Space) {
        if (!key->isAutoRepeat())
            press(button);
        return true;
    }
    return false; // Space presses a button on its own (down on press, a click on release)
}

} // namespace larkspan
