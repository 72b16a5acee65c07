#pragma once

#include <QColor>

class QPalette;

namespace larkspan {

// The application's palette: a violet-blue accent and the washes, outlines and warning colours
// drawn around it.
enum class BrandRole {
    accent,
    cardFill, // cards and grouped boxes
    hoverFill, // under the pointer: rows, icon buttons
    accentWash, // the selected row, highlighted cards
    accentStroke, // outline of the selected row and staged cards
    warnWash, // fill of warning cards
    warnText, // text and symbols of warnings
    hairline, // the Quick Panel's thin outline
};

class Brand {
public:
    // The role's colour for a light or a dark appearance.
    static QColor color(BrandRole role, bool dark);
    // The role's colour for the application's appearance now. Painting code asks at every
    // paint, so a change of appearance recolours open windows at their next repaint (Qt repaints
    // every widget on ApplicationPaletteChange).
    static QColor color(BrandRole role);

    // The contrast ratio of two colours, from 1 (the same) to 21 (black and white), as the web's
    // accessibility guidelines define it; alpha is ignored, so composite first with over().
    static double contrast(const QColor& a, const QColor& b);
    // `top` painted over the opaque `bottom`.
    static QColor over(const QColor& top, const QColor& bottom);
    // The text colour for a filled control: white, or near-black where white would not read.
    static QColor textOn(const QColor& fill);

    // Dark when the palette's window colour has a lightness below 128.
    static bool isDark(const QPalette& palette);
    // The application palette's appearance, read afresh at every call.
    static bool isDark();
};

} // namespace larkspan
