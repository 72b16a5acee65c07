/*
 * Derives the brand colours from two bases, an accent and an ink that is white on dark and black
 * on light, mostly by changing only their alpha. When the caller does not say which set it wants,
 * the lightness of the application palette's window colour decides.
 */
#include "shell/brand.h"

#include "panels/typography.h"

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
    const QColor accent = dark ? QColor(155, 125, 255) : QColor(106, 57, 230);
    const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
    switch (role) {
    case BrandRole::accent:
        return accent;
    case BrandRole::cardFill:
        // Over pure black, white at 0.065 gives a grey of about 17 of 255; over pure white, black
        // at 0.045 gives about 244.
        return withAlpha(ink, dark ? 0.065 : 0.045);
    case BrandRole::hoverFill:
        return withAlpha(ink, dark ? 0.10 : 0.07);
    case BrandRole::accentWash:
        return withAlpha(accent, dark ? 0.14 : 0.09);
    case BrandRole::accentStroke:
        return withAlpha(accent, dark ? 0.45 : 0.35);
    case BrandRole::warnWash:
        return withAlpha(Typography::system(SystemColor::orange, dark), dark ? 0.18 : 0.12);
    case BrandRole::warnText:
        return dark ? QColor::fromRgbF(1.0f, 0.72f, 0.35f) : QColor::fromRgbF(0.72f, 0.42f, 0.0f);
    case BrandRole::hairline:
        return withAlpha(ink, dark ? 0.16 : 0.12);
    }
    // Reached only for a role that no case handles.
    return accent;
}

QColor Brand::color(BrandRole role)
{
    return color(role, isDark());
}

bool Brand::isDark(const QPalette& palette)
{
    // HSL lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
    return palette.color(QPalette::Window).lightness() < 128;
}

bool Brand::isDark()
{
    return isDark(QGuiApplication::palette());
}

} // namespace larkspan
