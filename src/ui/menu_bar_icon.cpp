#include "ui/menu_bar_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace larkspan {

namespace {

// The glyph's shapes are given with the origin at the bottom-left corner and y growing upwards;
// Qt's y grows downwards, so every y is flipped (y′ = 18 − y, a rectangle's top being
// 18 − (y + height)).
constexpr qreal side = 18.0;

QRectF flipped(qreal x, qreal y, qreal w, qreal h)
{
    return QRectF(x, side - (y + h), w, h);
}

QPointF flipped(qreal x, qreal y)
{
    return QPointF(x, side - y);
}

void drawGlyph(QPainter& p)
{
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(flipped(1.5, 4.5, 15, 11), 3.5, 3.5);

    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    QPainterPath tail;
    tail.moveTo(flipped(4.5, 4.5));
    tail.lineTo(flipped(3.0, 1.2));
    tail.lineTo(flipped(8.0, 4.5));
    tail.closeSubpath();
    p.drawPath(tail);

    for (const QPointF& origin :
        { QPointF(5.4, 6.4), QPointF(5.4, 10.8), QPointF(9.8, 6.4), QPointF(9.8, 10.8) })
        p.drawRoundedRect(flipped(origin.x(), origin.y(), 2.8, 2.8), 0.9, 0.9);
}

} // namespace

QImage MenuBarIcon::image(qreal size, qreal devicePixelRatio, const QColor& color)
{
    const int pixels = qRound(size * devicePixelRatio);
    if (pixels <= 0)
        return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pixels / side, pixels / side);
    drawGlyph(p);
    // Drawn opaque first, so where the bubble's outline meets the tail the colour's own alpha
    // is not applied twice.
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    p.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QPixmap MenuBarIcon::pixmap(qreal size, qreal devicePixelRatio, const QColor& color)
{
    return QPixmap::fromImage(image(size, devicePixelRatio, color));
}

QIcon MenuBarIcon::icon(const QColor& color)
{
    QIcon icon;
    for (int size : { 16, 18, 22, 24, 32, 36, 48, 64 })
        icon.addPixmap(pixmap(size, 1.0, color));
    return icon;
}

} // namespace larkspan
