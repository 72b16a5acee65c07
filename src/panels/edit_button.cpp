/*
 * Draws an icon button: a faint rounded face with a centred glyph, both in the palette's primary
 * foreground colour. The enter and leave events flip hovering_ and ask for a repaint, and painting
 * and clicking share one outline.
 */
#include "panels/edit_button.h"

#include "panels/symbols.h"
#include "panels/typography.h"

#include <QPainter>
#include <QPainterPath>

namespace larkspan {

namespace {

QPainterPath face(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, 6, 6);
    return path;
}

} // namespace

EditButton::EditButton(const QString& systemName, const QString& help, QWidget* parent, int width, int height)
    : QAbstractButton(parent)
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
    if (!isEnabled())
        p.setOpacity(0.4);
    else if (isDown())
        p.setOpacity(0.7);
    QColor fill = Typography::foreground(Foreground::primary, palette());
    // A disabled button keeps the resting tint even under the pointer.
    fill.setAlphaF(hovering_ && isEnabled() ? 0.14f : 0.06f);
    p.fillPath(face(rect()), fill);

    const QImage glyph = Symbols::image(
        systemName_, 13, devicePixelRatioF(), Typography::foreground(Foreground::primary, palette()));
    if (glyph.isNull())
        return;
    // Measured in logical units, as width() is: a glyph 13 wide in a button 28 wide starts at 7.5.
    const QSizeF size = glyph.deviceIndependentSize();
    p.drawImage(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), glyph);
}

// The corners outside the rounded face do not take clicks.
bool EditButton::hitButton(const QPoint& pos) const
{
    return face(rect()).contains(pos);
}

void EditButton::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void EditButton::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace larkspan
