/*
 * Paints a panel's rounded rectangle and builds the same outline as a region for windows that are
 * cut to shape.
 */
#include "panels/hud_background.h"

#include "ui/brand.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace larkspan {

HUDBackground::HUDBackground(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void HUDBackground::setRadius(qreal radius)
{
    radius_ = radius;
    update();
}

QColor HUDBackground::fill(bool dark)
{
    return dark ? QColor(36, 36, 40) : QColor(248, 248, 250);
}

QRegion HUDBackground::shape(QSize size, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    // A region holds whole pixels only, so the points are rounded and this edge is stepped, where
    // paintEvent() draws a smooth one.
    return QRegion(path.toFillPolygon().toPolygon());
}

void HUDBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.fillPath(path, fill(Brand::isDark(palette())));
}

} // namespace larkspan
