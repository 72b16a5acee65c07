#pragma once

#include <optional>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace larkspan {

// Where a window goes on its screen when the registry places it.
enum class WindowAnchor { center, rightEdge };

// Geometry of the window registry, in Qt's coordinates (y grows downward), as pure functions.
namespace windowGeometry {

constexpr double rightEdgeInset = 12; // a right-edge panel keeps this far from the screen's edge
constexpr double screenMargin = 8; // a settled panel keeps this far from the top and bottom
constexpr double settleThreshold = 0.5; // smaller height changes are not worth a resize
constexpr double slideDistance = 24; // a right-edge panel slides in from this far to the right

// The top-left corner of a window of the given size placed on a screen's available area; none
// without a screen (the toolkit then centres it as it can).
std::optional<QPointF> placedOrigin(QSizeF size, WindowAnchor anchor, std::optional<QRectF> available);

// A panel following the height its content wants: the new frame, or none when the height
// changes by no more than the threshold. The panel grows and shrinks about its vertical centre
// and is kept inside the available area with a margin, the bottom margin winning when the panel
// is too tall for both.
struct Settled {
    QRectF frame;
    double currentHeight = 0;
    double targetHeight = 0;
};
std::optional<Settled> settledFrame(
    QRectF frame, double contentHeight, double wantedContentHeight, std::optional<QRectF> available);

} // namespace windowGeometry
} // namespace larkspan
