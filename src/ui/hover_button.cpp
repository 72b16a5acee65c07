/*
 * Keeps the hover flag and builds the one rounded outline used for both painting and hit testing,
 * so the drawn face and the click area agree.
 */
#include "ui/hover_button.h"

namespace larkspan {

HoverButton::HoverButton(QWidget* parent, qreal radius)
    : QAbstractButton(parent)
    , radius_(radius)
{
}

QPainterPath HoverButton::face(const QRectF& rect) const
{
    QPainterPath path;
    path.addRoundedRect(rect, radius_, radius_);
    return path;
}

bool HoverButton::hitButton(const QPoint& pos) const
{
    // Clicks in the corners outside the curve do not count.
    return face(rect()).contains(pos);
}

void HoverButton::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace larkspan
