#pragma once

#include <QProxyStyle>

namespace larkspan {

// The desktop's style with an outline on check boxes and radio buttons that reads on the window:
// Qt's Fusion (the style under GTK and most desktops here) outlines them in a shade of the window
// colour itself, about 2:1 on a light window and 1.2:1 on a dark one, so an unchecked box all but
// disappears. The outline drawn over it is the window text at half strength, 3:1 or more on both.
class IndicatorOutlineStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;

    // The outline's colour for a palette.
    static QColor outline(const QPalette& palette);
};

} // namespace larkspan
