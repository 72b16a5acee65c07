#include "panels/indicator_outline_style.h"
#include "ui/brand.h"
#include "ui/typography.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QPalette>
#include <QStyleFactory>
#include <QStyleOptionButton>

namespace larkspan {
namespace {

TEST(Contrast, RatiosOfKnownPairs)
{
    EXPECT_NEAR(Brand::contrast(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(Brand::contrast(Qt::white, Qt::white), 1.0, 0.001);
    EXPECT_NEAR(Brand::contrast(QColor(118, 118, 118), Qt::white), 4.54, 0.01); // the web's usual grey
    EXPECT_EQ(Brand::contrast(Qt::red, Qt::blue), Brand::contrast(Qt::blue, Qt::red));
    QColor half(Qt::black);
    half.setAlphaF(0.5f);
    const QColor grey = Brand::over(half, Qt::white);
    EXPECT_NEAR(grey.red(), 128, 1);
    EXPECT_EQ(grey.alpha(), 255);
    EXPECT_EQ(Brand::textOn(QColor(106, 57, 230)), QColor(Qt::white));
    EXPECT_EQ(Brand::textOn(QColor(230, 225, 255)), QColor(24, 24, 26));
}

struct Appearance {
    const char* name;
    bool dark;
    QColor window;
    QColor text;
};

// The windows the application meets: plain light and dark ones, the screenshots' softer pair,
// and the GTK theme's (Adwaita and its dark form), whose lighter dark grey is the hardest
// background for light text.
const Appearance appearances[] = {
    { "light", false, QColor(246, 246, 246), Qt::black },
    { "light, white", false, Qt::white, Qt::black },
    { "light, screenshots", false, QColor(236, 236, 236), QColor(28, 28, 30) },
    { "light, GTK", false, QColor(246, 245, 244), QColor(46, 52, 54) },
    { "dark", true, QColor(30, 30, 32), Qt::white },
    { "dark, screenshots", true, QColor(40, 40, 43), QColor(236, 236, 236) },
    { "dark, GTK", true, QColor(53, 53, 53), QColor(238, 238, 236) },
};

QPalette paletteOf(const Appearance& a)
{
    QPalette p;
    p.setColor(QPalette::Window, a.window);
    p.setColor(QPalette::WindowText, a.text);
    return p;
}

// Every text colour the brand and the text styles hand out, on every fill they lay under text:
// small text needs 4.5:1.
TEST(Contrast, EveryTextOnEveryFillReads)
{
    QStringList failures;
    for (const Appearance& a : appearances) {
        const QPalette palette = paletteOf(a);
        const std::pair<const char*, QColor> fills[] = {
            { "window", a.window },
            { "card", Brand::over(Brand::color(BrandRole::cardFill, a.dark), a.window) },
            { "hover", Brand::over(Brand::color(BrandRole::hoverFill, a.dark), a.window) },
            { "accent wash", Brand::over(Brand::color(BrandRole::accentWash, a.dark), a.window) },
            { "warning wash", Brand::over(Brand::color(BrandRole::warnWash, a.dark), a.window) },
        };
        const std::pair<const char*, QColor> texts[] = {
            { "primary", Typography::foreground(Foreground::primary, palette) },
            { "secondary", Typography::foreground(Foreground::secondary, palette) },
            { "accent", Brand::color(BrandRole::accent, a.dark) },
            { "warning text", Brand::color(BrandRole::warnText, a.dark) },
            { "red", Typography::system(SystemColor::red, a.dark) },
            { "orange", Typography::system(SystemColor::orange, a.dark) },
            { "green", Typography::system(SystemColor::green, a.dark) },
            { "purple", Typography::system(SystemColor::purple, a.dark) },
        };
        for (const auto& [fillName, fill] : fills) {
            for (const auto& [textName, text] : texts) {
                const double ratio = Brand::contrast(Brand::over(text, fill), fill);
                if (ratio < 4.5)
                    failures << QStringLiteral("%1 on %2 (%3): %4:1")
                                    .arg(textName, fillName, a.name, QString::number(ratio, 'f', 2));
            }
        }
    }
    EXPECT_EQ(failures, QStringList());
}

// The filled buttons (prominent, Home cards, the selected list row): their text on the fill,
// and the fill itself against the window, which is the control's only outline.
TEST(Contrast, FilledButtonsReadAndStandOut)
{
    QStringList failures;
    for (const Appearance& a : appearances) {
        const std::pair<const char*, QColor> fills[] = {
            { "accent", Brand::color(BrandRole::accent, a.dark) },
            { "warning", Brand::color(BrandRole::warnText, a.dark) },
        };
        for (const auto& [name, fill] : fills) {
            const double text = Brand::contrast(Brand::textOn(fill), fill);
            const double outline = Brand::contrast(fill, a.window);
            if (text < 4.5 || outline < 3.0)
                failures << QStringLiteral("%1 button (%2): text %3:1, against the window %4:1")
                                .arg(name, a.name, QString::number(text, 'f', 2),
                                    QString::number(outline, 'f', 2));
        }
    }
    EXPECT_EQ(failures, QStringList());
}

// An unchecked check box under Qt's Fusion style: its edge stands out from the window (3:1 for a
// control's outline) on every window of the table, where Fusion's own is a shade of the window.
TEST(Contrast, UncheckedBoxesShowTheirEdge)
{
    IndicatorOutlineStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QStringList failures;
    for (const Appearance& a : appearances) {
        QCheckBox box(QStringLiteral("Launch at login"));
        box.setStyle(&style);
        QPalette p = paletteOf(a);
        p.setColor(QPalette::Base, a.window);
        p.setColor(QPalette::Button, a.window);
        box.setPalette(p);
        box.setAutoFillBackground(true);
        box.resize(box.sizeHint());
        const QImage image = box.grab().toImage();
        QStyleOptionButton option;
        option.initFrom(&box);
        const QRect indicator
            = style.subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box).intersected(image.rect());
        double best = 1;
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                best = qMax(best, Brand::contrast(image.pixelColor(x, y), a.window));
        if (best < 3.0)
            failures << QStringLiteral("%1: %2:1").arg(a.name, QString::number(best, 'f', 2));
    }
    EXPECT_EQ(failures, QStringList());
}

} // namespace
} // namespace larkspan
