/*
 * Checks two functions over tables of cases: placedOrigin finds where a window goes, and
 * settledFrame finds the new frame when a panel's content asks for another height. Both take the
 * available area as an optional.
 */
#include "panels/window_geometry.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

using namespace windowGeometry;

// A 1440 × 900 screen whose top 25 points hold a bar.
const QRectF screen(0, 25, 1440, 875);

// Centring counts from the area's own corner: x = (1440 - 640) / 2 = 400 and y = 25 + (875 - 520)
// / 2 = 202.5, with the half point kept. The right edge leaves a gap of 12: 1440 - 240 - 12 =
// 1188.
TEST(WindowPlacement, CentreAndRightEdgeOnTheAvailableArea)
{
    struct Case {
        const char* name;
        QSizeF size;
        WindowAnchor anchor;
        std::optional<QRectF> area;
        std::optional<QPointF> origin;
    } cases[] = {
        { "settings centred", { 640, 520 }, WindowAnchor::center, screen, QPointF(400, 202.5) },
        { "right-edge panel", { 240, 160 }, WindowAnchor::rightEdge, screen, QPointF(1188, 382.5) },
        { "second screen", { 400, 200 }, WindowAnchor::center, QRectF(1440, 0, 1920, 1080),
            QPointF(2200, 440) },
        { "no screen", { 400, 200 }, WindowAnchor::center, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(placedOrigin(c.size, c.anchor, c.area), c.origin) << c.name;
}

TEST(PanelSettling, FollowsTheWantedHeightAboutTheCentreWithinTheMargins)
{
    // An empty settled means the frame is left alone. The clamp keeps 8 inside the area, from 33
    // to 892: centre 780 with height 300 would end at 930, so the top becomes 592. An odd change
    // of 61 shifts the top by 30 both ways, so shrinking back returns it to 279.
    struct Case {
        const char* name;
        QRectF frame;
        double content;
        double wanted;
        std::optional<QRectF> area;
        std::optional<QRectF> settled;
    } cases[] = {
        { "half a point: nothing", { 100, 300, 400, 200 }, 200, 200.5, screen, std::nullopt },
        { "half a point down: nothing", { 100, 300, 400, 200 }, 200, 199.5, screen, std::nullopt },
        { "grows about its centre", { 100, 300, 400, 200 }, 200, 300, screen, QRectF(100, 250, 400, 300) },
        { "shrinks about its centre", { 100, 300, 400, 200 }, 200, 100, screen, QRectF(100, 350, 400, 100) },
        // A frame taller than its content keeps the difference.
        { "frame around the content", { 100, 300, 400, 228 }, 200, 300, screen, QRectF(100, 250, 400, 328) },
        { "kept below the top margin", { 100, 40, 400, 200 }, 200, 300, screen, QRectF(100, 33, 400, 300) },
        { "kept above the bottom margin", { 100, 680, 400, 200 }, 200, 300, screen,
            QRectF(100, 592, 400, 300) },
        // Taller than the screen allows: 8 above the bottom, its top beyond the top margin.
        { "taller than the screen", { 100, 300, 400, 200 }, 200, 900, screen, QRectF(100, -8, 400, 900) },
        { "no screen: no clamp", { 100, 40, 400, 200 }, 200, 300, std::nullopt, QRectF(100, -10, 400, 300) },
        { "grows by an odd height", { 100, 279, 400, 160 }, 160, 221, screen, QRectF(100, 249, 400, 221) },
        { "shrinks back by it", { 100, 249, 400, 221 }, 221, 160, screen, QRectF(100, 279, 400, 160) },
    };
    for (const auto& c : cases) {
        const auto settled = settledFrame(c.frame, c.content, c.wanted, c.area);
        // Ends the test on a mismatch, so *c.settled below is read only when it holds a value.
        ASSERT_EQ(settled.has_value(), c.settled.has_value()) << c.name;
        if (settled) {
            EXPECT_EQ(settled->frame, *c.settled) << c.name;
            EXPECT_EQ(settled->currentHeight, c.frame.height()) << c.name;
        }
    }
}

} // namespace
} // namespace larkspan
