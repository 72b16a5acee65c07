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
    // Half an odd difference is cut towards zero, the same way growing and shrinking, so a panel
    // that grows and shrinks back by the same height (a list unfolded and folded) ends where it
    // began instead of a pixel off each time.
    double top = frame.top() - std::trunc(difference / 2);
    if (available) {
        // The bottom margin is applied last, so it wins over the top one.
        top = std::min(
            available->bottom() - screenMargin - target, std::max(available->top() + screenMargin, top));
    }
    return Settled { QRectF(frame.left(), top, frame.width(), target), frame.height(), target };
}

} // namespace larkspan::windowGeometry
