#include "ui/typography.h"

#include "ui/brand.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace larkspan {

int designPixelSize(TextStyle style)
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
    return 13;
}

namespace {

constexpr qreal designBody = 13;

} // namespace

int textStylePixelSize(TextStyle style, qreal bodyPixels)
{
    return qMax(1, qRound(designPixelSize(style) * bodyPixels / designBody));
}

qreal Typography::bodyPixelSize()
{
    const QFont f = QGuiApplication::font();
    if (f.pixelSize() > 0)
        return f.pixelSize();
    // Points become pixels at the logical resolution Qt lays text out at (QT_FONT_DPI, the
    // desktop's Xft.dpi), as for every stock control.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96;
    const qreal points = f.pointSizeF() > 0 ? f.pointSizeF() : 9;
    return points * dpi / 72;
}

qreal Typography::scaled(qreal designPixels)
{
    return designPixels * bodyPixelSize() / designBody;
}

int Typography::pixelSize(TextStyle style)
{
    return textStylePixelSize(style, bodyPixelSize());
}

QFont Typography::font(TextStyle style)
{
    return font(style, style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QFont Typography::font(TextStyle style, QFont::Weight weight)
{
    return system(pixelSize(style), weight);
}

QFont Typography::system(qreal pixelSize, QFont::Weight weight)
{
    QFont f = QGuiApplication::font();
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
    QColor c = palette.color(QPalette::WindowText);
    switch (level) {
    case Foreground::primary:
        c.setAlphaF(1.0f);
        break;
    case Foreground::secondary:
        // Strong enough for small text on every fill (cards, washes, hover) in both appearances.
        c.setAlphaF(0.72f);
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
    // Deep enough in light windows and light enough in dark ones (GTK's lighter dark grey
    // included) to carry small text on the brand's fills. Yellow only ever marks a symbol.
    switch (color) {
    case SystemColor::red:
        return dark ? QColor(255, 165, 155) : QColor(195, 0, 20);
    case SystemColor::orange:
        return dark ? QColor(255, 175, 50) : QColor(140, 76, 0);
    case SystemColor::green:
        return dark ? QColor(80, 220, 110) : QColor(0, 110, 45);
    case SystemColor::purple:
        return dark ? QColor(220, 170, 250) : QColor(125, 60, 160);
    case SystemColor::yellow:
        return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    }
    return {};
}

QColor Typography::system(SystemColor color)
{
    return system(color, Brand::isDark());
}

} // namespace larkspan
