/*
 * Pins the colours Brand returns for light and dark, first with the appearance passed in, then
 * with it taken from the application's palette. The second test replaces that global palette, so
 * it must put the original back before it ends.
 */
#include "ui/brand.h"
#include "ui/typography.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPalette>

namespace larkspan {
namespace {

struct BrandCase {
    BrandRole role;
    bool dark;
    QColor expected;
};

// Alpha is a fraction from 0 to 1, so 0.045 means 4.5 % opaque.
QColor rgba(int r, int g, int b, double a)
{
    QColor c(r, g, b);
    c.setAlphaF(static_cast<float>(a));
    return c;
}

TEST(Brand, EveryRoleHasItsLightAndDarkValue)
{
    const QColor accentLight(106, 57, 230);
    const QColor accentDark(196, 182, 255);
    const BrandCase cases[] = {
        { BrandRole::accent, false, accentLight },
        { BrandRole::accent, true, accentDark },
        { BrandRole::cardFill, false, rgba(0, 0, 0, 0.045) },
        { BrandRole::cardFill, true, rgba(255, 255, 255, 0.065) },
        { BrandRole::hoverFill, false, rgba(0, 0, 0, 0.07) },
        { BrandRole::hoverFill, true, rgba(255, 255, 255, 0.10) },
        { BrandRole::accentWash, false, rgba(106, 57, 230, 0.09) },
        { BrandRole::accentWash, true, rgba(196, 182, 255, 0.14) },
        { BrandRole::accentStroke, false, rgba(106, 57, 230, 0.35) },
        { BrandRole::accentStroke, true, rgba(196, 182, 255, 0.45) },
        { BrandRole::warnWash, false, rgba(255, 149, 0, 0.12) },
        { BrandRole::warnWash, true, rgba(255, 159, 10, 0.18) },
        { BrandRole::warnText, false, QColor(140, 76, 0) },
        { BrandRole::warnText, true, QColor(255, 184, 89) },
        { BrandRole::hairline, false, rgba(0, 0, 0, 0.12) },
        { BrandRole::hairline, true, rgba(255, 255, 255, 0.16) },
    };
    for (const BrandCase& c : cases) {
        // The appearance is passed explicitly, so the palette the tests run under does not affect
        // the table.
        const QColor got = Brand::color(c.role, c.dark);
        SCOPED_TRACE(testing::Message() << "role " << int(c.role) << (c.dark ? " dark" : " light"));
        EXPECT_EQ(got.rgb(), c.expected.rgb());
        // rgb() leaves alpha out, so alpha is compared by itself. The tolerance is about one step
        // of an 8-bit channel: 1/255 is roughly 0.0039.
        EXPECT_NEAR(got.alphaF(), c.expected.alphaF(), 0.004);
    }
}

TEST(Brand, AppearanceFollowsTheApplicationPaletteAtOnce)
{
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    // Lightness is the mean of the largest and smallest channel, here (44 + 40) / 2 = 42, well
    // under the edge tested below.
    dark.setColor(QPalette::Window, QColor(40, 40, 44));
    dark.setColor(QPalette::WindowText, Qt::white);
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    light.setColor(QPalette::WindowText, Qt::black);

    QApplication::setPalette(dark);
    EXPECT_TRUE(Brand::isDark());
    EXPECT_EQ(Brand::color(BrandRole::accent), QColor(196, 182, 255));
    EXPECT_EQ(Typography::system(SystemColor::red), Typography::system(SystemColor::red, true));

    QApplication::setPalette(light);
    EXPECT_FALSE(Brand::isDark());
    EXPECT_EQ(Brand::color(BrandRole::accent), QColor(106, 57, 230));

    // The edge: lightness 127 is dark, 128 is light.
    QPalette edge;
    // This palette is only passed to isDark, never installed. The application is still light here,
    // so a dark answer has to come from the argument.
    edge.setColor(QPalette::Window, QColor(127, 127, 127));
    EXPECT_TRUE(Brand::isDark(edge));
    edge.setColor(QPalette::Window, QColor(128, 128, 128));
    EXPECT_FALSE(Brand::isDark(edge));

    // The checks above are EXPECTs, which carry on after a failure, so this restore is still
    // reached.
    QApplication::setPalette(original);
}

} // namespace
} // namespace larkspan
