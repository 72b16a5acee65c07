/*
 * Paints a fixed-size icon button from its current state: hover face first, then the symbol in a
 * colour and opacity chosen at each paint. The setters therefore only store a value and request a
 * repaint.
 */
#include "ui/panel_icon_button.h"

#include "ui/brand.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QPainter>
#include <QPainterPath>

namespace larkspan {

PanelIconButton::PanelIconButton(
    const QString& systemName, qreal glyph, std::optional<QColor> tint, const QString& help, QWidget* parent)
    : HoverButton(parent)
    , systemName_(systemName)
    , glyph_(glyph)
    , tint_(std::move(tint))
{
    setFixedSize(26, 26);
    setToolTip(help);
    setAccessibleName(help);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
}

PanelIconButton::PanelIconButton(const QString& systemName, const QString& help, QWidget* parent)
    : PanelIconButton(systemName, 11, std::nullopt, help, parent)
{
}

void PanelIconButton::setSymbol(const QString& systemName)
{
    systemName_ = systemName;
    update();
}

void PanelIconButton::setTint(std::optional<QColor> tint)
{
    tint_ = std::move(tint);
    update();
}

void PanelIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark(palette());
    if (hovering_ && isEnabled())
        p.fillPath(face(rect()), Brand::color(BrandRole::hoverFill, dark));

    const QColor color = tint_
        ? *tint_
        : Typography::foreground(hovering_ ? Foreground::primary : Foreground::secondary, palette());
    // Set after the hover face is filled, so pressing dims only the symbol; disabled takes
    // precedence over pressed.
    if (!isEnabled())
        p.setOpacity(0.4);
    else if (isDown())
        p.setOpacity(0.7);
    const QImage glyph = Symbols::image(systemName_, glyph_, devicePixelRatioF(), color);
    if (glyph.isNull())
        return;
    // The image holds device pixels, so it is centred by its logical size: 22 pixels at ratio 2
    // count as 11, which puts the left edge at (26 - 11) / 2 = 7.5.
    const QSizeF size = glyph.deviceIndependentSize();
    p.drawImage(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), glyph);
}

} // namespace larkspan
