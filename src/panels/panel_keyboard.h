#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace larkspan {

// A control that takes typed text (a line, a text editor, a number field): there letters, digits,
// Return and the arrows are the text's own.
bool isTextField(const QWidget* w);

// Working a panel by keyboard alone. Every control in the panel that takes focus by Tab is a
// stop: Tab and Shift+Tab go round them in the order they stand, top to bottom (wherever and
// whenever they were made), and the arrow keys step through them as well, except in a text field,
// where they move the caret. Return and Space press the button that has the focus, ahead of any
// key of the window's own (a draft's Return approves the draft only while no control has the
// focus). The panel's other keys (the rows' bare keys, Escape) are left alone.
class PanelKeyboard : public QObject {
    Q_OBJECT

public:
    explicit PanelKeyboard(QWidget* root);

    // The stops in the order focus visits them.
    QList<QWidget*> stops() const;
    // Gives the focus to the next stop (or the previous one), round from the last to the first;
    // false when there is none.
    bool move(bool forward);
    // The stop that has the focus; none while the panel itself or nothing of it has it.
    QWidget* focusedStop() const;
    // Scrolls the areas around the stop that has the focus so it is in sight again (the panel
    // grew above it, or got shorter).
    void revealFocusedStop();

    // The panel redraws a part by making its controls anew. Before that the focus is taken off
    // the part (so it does not wander on to the next control as they go), and afterwards it goes
    // back to the control that stands where the focused one stood: the same one if it is still
    // there, else the one of the same name, else the one at the same place.
    struct Held {
        QPointer<QWidget> widget;
        QString name;
        int occurrence = 0; // among the stops of that name
        int index = -1; // none held
    };
    Held holdFocus(QWidget* part);
    void restoreFocus(const Held& held);

Q_SIGNALS:
    // A stop took the focus or the focus left the stops.
    void focusedStopChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* now);
    void give(QWidget* stop, Qt::FocusReason reason);
    void reveal(QWidget* stop);

    QPointer<QWidget> root_;
    QPointer<QWidget> watched_;
};

} // namespace larkspan
