#include "ui/typography.h"

#include <gtest/gtest.h>
#include <QFontInfo>
#include <QPalette>

namespace larkspan {
namespace {

TEST(Typography, StylesAreFixedPixelSizes)
{
    const std::pair<TextStyle, int> cases[] = {
        { TextStyle::largeTitle, 26 },
        { TextStyle::title, 22 },
        { TextStyle::title2, 17 },
        { TextStyle::title3, 15 },
        { TextStyle::headline, 13 },
        { TextStyle::body, 13 },
        { TextStyle::callout, 12 },
        { TextStyle::subheadline, 11 },
        { TextStyle::footnote, 10 },
        { TextStyle::caption, 10 },
        { TextStyle::caption2, 10 },
    };
    for (const auto& [style, px] : cases) {
        EXPECT_EQ(Typography::font(style).pixelSize(), px) << int(style);
        EXPECT_EQ(Typography::monospaced(style).pixelSize(), px) << int(style);
    }
    EXPECT_EQ(Typography::font(TextStyle::headline).weight(), QFont::DemiBold);
    EXPECT_EQ(Typography::font(TextStyle::body).weight(), QFont::Normal);
    EXPECT_EQ(Typography::font(TextStyle::caption2, QFont::DemiBold).weight(), QFont::DemiBold);
    EXPECT_TRUE(QFontInfo(Typography::monospaced(TextStyle::body)).fixedPitch());
}

TEST(Typography, ForegroundLevelsFadeTheWindowText)
{
    QPalette palette;
    palette.setColor(QPalette::WindowText, QColor(20, 30, 40));
    const std::pair<Foreground, double> cases[] = {
        { Foreground::primary, 1.0 },
        { Foreground::secondary, 0.72 },
        { Foreground::tertiary, 0.30 },
        { Foreground::quaternary, 0.12 },
    };
    for (const auto& [level, alpha] : cases) {
        const QColor c = Typography::foreground(level, palette);
        EXPECT_EQ(c.rgb(), QColor(20, 30, 40).rgb());
        EXPECT_NEAR(c.alphaF(), alpha, 0.004);
    }
}

TEST(Typography, SystemColoursHaveALightAndADarkValue)
{
    for (SystemColor c : { SystemColor::red, SystemColor::orange, SystemColor::green, SystemColor::purple,
             SystemColor::yellow }) {
        EXPECT_TRUE(Typography::system(c, false).isValid());
        EXPECT_NE(Typography::system(c, false), Typography::system(c, true)) << int(c);
        EXPECT_EQ(Typography::system(c, true).alpha(), 255);
    }
}

} // namespace
} // namespace larkspan
