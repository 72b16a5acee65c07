#include "ui/brand.h"

#include "ui/typography.h"

#include <algorithm>
#include <cmath>
#include <QGuiApplication>
#include <QPalette>

namespace larkspan {

namespace {

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

} // namespace

QColor Brand::color(BrandRole role, bool dark)
{
    // The dark accent is light enough to read as text on every dark fill below, including the
    // lighter grey of GTK's dark theme; filled with it, a button takes dark text (textOn).
    const QColor accent = dark ? QColor(196, 182, 255) : QColor(106, 57, 230);
    const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
    switch (role) {
    case BrandRole::accent:
        return accent;
    case BrandRole::cardFill:
        return withAlpha(ink, dark ? 0.065 : 0.045);
    case BrandRole::hoverFill:
        return withAlpha(ink, dark ? 0.10 : 0.07);
    case BrandRole::accentWash:
        return withAlpha(accent, dark ? 0.14 : 0.09);
    case BrandRole::accentStroke:
        return withAlpha(accent, dark ? 0.45 : 0.35);
    case BrandRole::warnWash:
        // A bright orange tint: the orange of text is too deep to wash a card with.
        return withAlpha(dark ? QColor(255, 159, 10) : QColor(255, 149, 0), dark ? 0.18 : 0.12);
    case BrandRole::warnText:
        return dark ? QColor(255, 184, 89) : QColor(140, 76, 0);
    case BrandRole::hairline:
        return withAlpha(ink, dark ? 0.16 : 0.12);
    }
    return accent;
}

double Brand::contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel
            = [](float v) { return v <= 0.04045f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Brand::over(const QColor& top, const QColor& bottom)
{
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a),
        top.greenF() * a + bottom.greenF() * (1 - a), top.blueF() * a + bottom.blueF() * (1 - a));
}

QColor Brand::textOn(const QColor& fill)
{
    const QColor white(Qt::white), ink(24, 24, 26);
    return contrast(white, fill) >= contrast(ink, fill) ? white : ink;
}

QColor Brand::color(BrandRole role)
{
    return color(role, isDark());
}

bool Brand::isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

bool Brand::isDark()
{
    return isDark(QGuiApplication::palette());
}

} // namespace larkspan
