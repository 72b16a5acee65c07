#pragma once

#include <QColor>
#include <QFont>

class QPalette;

namespace larkspan {

// The text styles every window and panel uses, each a size of the system font in a fixed
// proportion to the desktop's own text size.
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2,
};

// How strongly text and symbols stand out: the window-text colour at falling opacity.
enum class Foreground {
    primary,
    secondary,
    tertiary,
    quaternary,
};

// Fixed signal colours, one value for light windows and one for dark.
enum class SystemColor {
    red,
    orange,
    green,
    purple,
    yellow,
};

// The style's size for a body text of 13 px, the size its proportion is kept by: largeTitle 26,
// title 22, title2 17, title3 15, headline 13, body 13, callout 12, subheadline 11, footnote,
// caption and caption2 10.
int designPixelSize(TextStyle style);
// The style's pixel size where body text is `bodyPixels` (the desktop's text size): its design
// size in proportion, rounded, at least 1.
int textStylePixelSize(TextStyle style, qreal bodyPixels);

class Typography {
public:
    // The desktop's text size in pixels: the application font's (a 16 pt font at 96 dpi is
    // 21.3 px), which is the body style's size. Qt's stock controls draw at it too.
    static qreal bodyPixelSize();
    // A size the design gives for a 13 px body (a symbol's, a key cap's), in proportion to the
    // desktop's text size.
    static qreal scaled(qreal designPixels);
    // The style's pixel size at the desktop's text size (textStylePixelSize).
    static int pixelSize(TextStyle style);
    // The system font at the style's size; headline is semibold unless a weight is given.
    static QFont font(TextStyle style);
    static QFont font(TextStyle style, QFont::Weight weight);
    // The system font at any pixel size, as it is: callers pass a size already in proportion
    // (scaled(), pixelSize()).
    static QFont system(qreal pixelSize, QFont::Weight weight = QFont::Normal);
    // The system fixed-pitch font at the style's size.
    static QFont monospaced(TextStyle style);

    // The palette's window-text colour at alpha 1.0, 0.72, 0.30 or 0.12.
    static QColor foreground(Foreground level, const QPalette& palette);
    // The same against the application's palette.
    static QColor foreground(Foreground level);

    static QColor system(SystemColor color, bool dark);
    // The same for the application's current appearance.
    static QColor system(SystemColor color);
};

} // namespace larkspan
