#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace larkspan {

// Our own one-colour symbol set: resources/symbols/<name>.svg, named as the interface names
// them ("xmark.circle.fill"), drawn at any size and tinted with any colour.
class Symbols {
public:
    // Every symbol shipped, sorted. A name outside this list draws nothing.
    static const QStringList& names();
    static bool contains(const QString& name);
    // resources/symbols/<name>.svg.
    static QString path(const QString& name);

    // The symbol in a square of `size` device-independent pixels at the given pixel ratio, its
    // shape filled with `tint`. An unknown name, or a file that does not load, gives an empty
    // image and one "symbol" "WARN" line in the activity log (once per name and run).
    static QImage image(const QString& name, qreal size, qreal devicePixelRatio, const QColor& tint);
    static QPixmap pixmap(const QString& name, qreal size, qreal devicePixelRatio, const QColor& tint);

    // The application's own icon (resources/icons/larkspan.svg), in colour.
    static QString appIconPath();
    static QIcon appIcon();
};

} // namespace larkspan
