#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace larkspan {

// The application's own glyph: a speech bubble with a tail and four dots, drawn on an 18 × 18
// grid. Only its coverage counts; the caller chooses the colour (the tray for its background,
// the panel headers in their text colour).
class MenuBarIcon {
public:
    // The glyph in a square of `size` device-independent pixels at the given pixel ratio.
    static QImage image(qreal size, qreal devicePixelRatio, const QColor& color);
    static QPixmap pixmap(qreal size, qreal devicePixelRatio, const QColor& color);
    // An icon holding the glyph at the usual tray and header sizes.
    static QIcon icon(const QColor& color);
};

} // namespace larkspan
