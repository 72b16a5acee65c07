/*
 * Forwards left-button presses on a button's padding to the button itself. An accepted press sets
 * pressing_, later moves lower or raise the button, and the release clears that state before it
 * clicks.
 */
#include "ui/panel_text_target.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainterPath>

namespace larkspan {

PanelTextTarget::PanelTextTarget(QAbstractButton* button, QWidget* parent)
    : QWidget(parent)
    , button_(button)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(0);
    // Adding the button to the layout makes it a child of this widget, which then deletes it.
    layout->addWidget(button);
    setSizePolicy(button->sizePolicy());
}

bool PanelTextTarget::hits(const QPoint& pos) const
{
    // The corner point (0, 0) lies in the rectangle but outside the arc, so it misses.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 5, 5);
    return path.contains(pos);
}

void PanelTextTarget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !button_ || !button_->isEnabled()
        || !hits(event->position().toPoint())) {
        event->ignore();
        return;
    }
    pressing_ = true;
    button_->setDown(true);
}

void PanelTextTarget::mouseMoveEvent(QMouseEvent* event)
{
    if (pressing_ && button_)
        button_->setDown(hits(event->position().toPoint()));
}

void PanelTextTarget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressing_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Cleared before button_ is checked, so a button deleted during the press leaves no press
    // behind.
    pressing_ = false;
    if (!button_)
        return;
    button_->setDown(false);
    if (hits(event->position().toPoint()))
        button_->click();
}

PanelTextTarget* panelTextTarget(QAbstractButton* button)
{
    return new PanelTextTarget(button);
}

} // namespace larkspan
