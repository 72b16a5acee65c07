/*
 * Draws an icon button in layers: a faint rounded fill first, then the symbol centred over it. The
 * outline and the hover flag come from HoverButton, whose enter and leave handlers ask for the
 * repaint.
 */
#include "ui/edit_button.h"

#include "ui/symbols.h"
#include "ui/typography.h"

#include <QPainter>
#include <QPainterPath>

namespace larkspan {

EditButton::EditButton(const QString& systemName, const QString& help, QWidget* parent, int width, int height)
    : HoverButton(parent)
    , systemName_(systemName)
    , size_(width, height)
{
    setFixedSize(size_);
    setToolTip(help);
    setAccessibleName(help);
    setFocusPolicy(Qt::TabFocus);
}

void EditButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so face and symbol dim together; disabled wins over pressed.
    if (!isEnabled())
        p.setOpacity(0.4);
    else if (isDown())
        p.setOpacity(0.7);
    QColor fill = Typography::foreground(Foreground::primary, palette());
    fill.setAlphaF(hovering_ && isEnabled() ? 0.14f : 0.06f);
    p.fillPath(face(rect()), fill);

    const QImage glyph = Symbols::image(
        systemName_, 13, devicePixelRatioF(), Typography::foreground(Foreground::primary, palette()));
    if (glyph.isNull())
        return;
    // The size in logical pixels: an image 26 pixels wide at ratio 2 counts as 13 and starts at
    // 7.5 in a width of 28.
    const QSizeF size = glyph.deviceIndependentSize();
    p.drawImage(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), glyph);
}

} // namespace larkspan
