#include "panels/window_geometry.h"

#include <algorithm>
#include <cmath>

namespace larkspan::windowGeometry {

std::optional<QPointF> placedOrigin(QSizeF size, WindowAnchor anchor, std::optional<QRectF> available)
{
    if (!available)
        return std::nullopt;
    const QRectF& area = *available;
    const double y = area.center().y() - size.height() / 2;
    if (anchor == WindowAnchor::rightEdge)
        return QPointF(area.right() - size.width() - rightEdgeInset, y);
    return QPointF(area.center().x() - size.width() / 2, y);
}

std::optional<Settled> settledFrame(
    QRectF frame, double contentHeight, double wantedContentHeight, std::optional<QRectF> available)
{
    const double target = frame.height() - contentHeight + wantedContentHeight;
    const double difference = target - frame.height();
    if (std::abs(difference) <= settleThreshold)
        return std::nullopt;
    double top = frame.top() - difference / 2;
    if (available) {
        // The bottom margin is applied last, so it wins over the top one.
        top = std::min(
            available->bottom() - screenMargin - target, std::max(available->top() + screenMargin, top));
    }
    return Settled { QRectF(frame.left(), top, frame.width(), target), frame.height(), target };
}

} // namespace larkspan::windowGeometry
