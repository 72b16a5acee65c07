/*
 * Maps text styles, emphasis levels and system colours to concrete fonts and colours. Fonts start
 * from the application's font or the platform's fixed-pitch one and get a size in pixels; text
 * colours start from the palette and differ only in opacity. The shorter overloads fill in a
 * default weight, palette or dark mode and pass on to the fuller ones.
 */
#include "panels/typography.h"

#include "shell/brand.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

namespace larkspan {

int Typography::pixelSize(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle:
        return 26;
    case TextStyle::title:
        return 22;
    case TextStyle::title2:
        return 17;
    case TextStyle::title3:
        return 15;
    case TextStyle::headline:
    case TextStyle::body:
        return 13;
    case TextStyle::callout:
        return 12;
    case TextStyle::subheadline:
        return 11;
    case TextStyle::footnote:
    case TextStyle::caption:
    case TextStyle::caption2:
        return 10;
    }
    // Reached only by a value outside the enumerators; it falls back to the body size.
    return 13;
}

QFont Typography::font(TextStyle style)
{
    // Headline and body are both 13 pixels, so the weight alone tells them apart.
    return font(style, style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QFont Typography::font(TextStyle style, QFont::Weight weight)
{
    return system(pixelSize(style), weight);
}

QFont Typography::system(qreal pixelSize, QFont::Weight weight)
{
    QFont f = QGuiApplication::font();
    // Qt rejects pixel sizes of zero or less, so the rounded size is kept at 1 or more: 12.6
    // becomes 13 and 0.3 becomes 1.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(weight);
    return f;
}

QFont Typography::monospaced(TextStyle style)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(pixelSize(style));
    return f;
}

QColor Typography::foreground(Foreground level, const QPalette& palette)
{
    // Each level replaces the alpha of the window text colour, so the result follows a light or
    // dark palette and blends with whatever is painted beneath it.
    QColor c = palette.color(QPalette::WindowText);
    switch (level) {
    case Foreground::primary:
        c.setAlphaF(1.0f);
        break;
    case Foreground::secondary:
        c.setAlphaF(0.55f);
        break;
    case Foreground::tertiary:
        c.setAlphaF(0.30f);
        break;
    case Foreground::quaternary:
        c.setAlphaF(0.12f);
        break;
    }
    return c;
}

QColor Typography::foreground(Foreground level)
{
    return foreground(level, QGuiApplication::palette());
}

QColor Typography::system(SystemColor color, bool dark)
{
    switch (color) {
    case SystemColor::red:
        return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case SystemColor::orange:
        return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case SystemColor::green:
        return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    case SystemColor::purple:
        return dark ? QColor(191, 90, 242) : QColor(175, 82, 222);
    case SystemColor::yellow:
        return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    }
    // A value outside the enumerators gives an invalid QColor, which callers can detect with
    // isValid().
    return {};
}

QColor Typography::system(SystemColor color)
{
    return system(color, Brand::isDark());
}

} // namespace larkspan
