#pragma once

#include <QColor>
#include <QFont>

class QPalette;

namespace larkspan {

// The text styles every window and panel uses, each a fixed pixel size of the system font.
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

class Typography {
public:
    // The style's pixel size: largeTitle 26, title 22, title2 17, title3 15, headline 13,
    // body 13, callout 12, subheadline 11, footnote, caption and caption2 10.
    static int pixelSize(TextStyle style);
    // The system font at the style's size; headline is semibold unless a weight is given.
    static QFont font(TextStyle style);
    static QFont font(TextStyle style, QFont::Weight weight);
    // The system font at any pixel size ("the system font of size 11, semibold").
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
