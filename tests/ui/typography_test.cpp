#include "ui/typography.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontInfo>
#include <QPalette>

namespace larkspan {
namespace {

// Each style keeps its proportion to body text: at the design's 13 px body the design's sizes, at
// a 16 pt desktop font (21.3 px at 96 dpi) body is the desktop's size and a caption 16 px.
TEST(Typography, StylesKeepTheirProportionToTheDesktopsTextSize)
{
    struct Case {
        TextStyle style;
        int at13;
        int at16pt;
        int at9pt; // Qt's own default where no desktop sets a font (12 px)
    };
    const Case cases[] = {
        { TextStyle::largeTitle, 26, 43, 24 },
        { TextStyle::title, 22, 36, 20 },
        { TextStyle::title2, 17, 28, 16 },
        { TextStyle::title3, 15, 25, 14 },
        { TextStyle::headline, 13, 21, 12 },
        { TextStyle::body, 13, 21, 12 },
        { TextStyle::callout, 12, 20, 11 },
        { TextStyle::subheadline, 11, 18, 10 },
        { TextStyle::footnote, 10, 16, 9 },
        { TextStyle::caption, 10, 16, 9 },
        { TextStyle::caption2, 10, 16, 9 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textStylePixelSize(c.style, 13), c.at13) << int(c.style);
        EXPECT_EQ(textStylePixelSize(c.style, 16 * 96 / 72.0), c.at16pt) << int(c.style);
        EXPECT_EQ(textStylePixelSize(c.style, 12), c.at9pt) << int(c.style);
    }
    EXPECT_EQ(textStylePixelSize(TextStyle::caption2, 0.5), 1) << "never below one pixel";
}

// The fonts follow the application's font, the desktop's: set it to 16 pt and every style grows
// with Qt's own controls, body text to the desktop's size exactly.
TEST(Typography, FontsFollowTheApplicationsFont)
{
    const QFont saved = QApplication::font();
    for (const qreal points : { 9.0, 11.0, 16.0 }) {
        QFont desktop = saved;
        desktop.setPointSizeF(points);
        QApplication::setFont(desktop);
        const int desktopPixels = QFontInfo(QApplication::font()).pixelSize();
        EXPECT_NEAR(Typography::bodyPixelSize(), desktopPixels, 0.5) << points;
        EXPECT_EQ(QFontInfo(Typography::font(TextStyle::body)).pixelSize(), desktopPixels) << points;
        for (TextStyle style : { TextStyle::largeTitle, TextStyle::headline, TextStyle::caption2 }) {
            EXPECT_EQ(
                Typography::font(style).pixelSize(), textStylePixelSize(style, Typography::bodyPixelSize()))
                << points << " " << int(style);
            EXPECT_EQ(Typography::monospaced(style).pixelSize(), Typography::font(style).pixelSize());
        }
    }
    // A desktop that gives its font in pixels.
    QFont pixels = saved;
    pixels.setPixelSize(20);
    QApplication::setFont(pixels);
    EXPECT_EQ(Typography::pixelSize(TextStyle::body), 20);
    EXPECT_EQ(Typography::pixelSize(TextStyle::caption), 15);
    EXPECT_DOUBLE_EQ(Typography::scaled(26), 40);
    QApplication::setFont(saved);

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
