/*
 * Paints a rounded rectangle behind a widget's children, asking the fill and stroke functions for
 * their colours during the paint.
 */
#include "ui/rounded_box.h"

#include "ui/brand.h"

#include <QPainter>
#include <QPainterPath>

namespace larkspan {

RoundedBox::RoundedBox(qreal radius, Colour fill, Colour stroke, QWidget* parent)
    : QWidget(parent)
    , radius_(radius)
    , fill_(std::move(fill))
    , stroke_(std::move(stroke))
{
}

void RoundedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so half a unit of inset keeps the whole line inside the
    // widget: the left edge covers x from 0 to 1.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, radius_, radius_);
    if (fill_)
        painter.fillPath(path, fill_());
    if (stroke_) {
        painter.setPen(QPen(stroke_(), 1));
        painter.drawPath(path);
    }
}

RoundedBox* cardBox(qreal radius, QWidget* parent)
{
    return new RoundedBox(
        radius, [] { return Brand::color(BrandRole::cardFill); }, {}, parent);
}

} // namespace larkspan
