/*
 * Supplies a label, a divider line and palette changes that take their fonts and colours from
 * Typography by role instead of holding fixed values.
 */
#include "vault/views/vault_view_parts.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace larkspan {

TintedLabel* explanation(const QString& text, QWidget* parent, TextStyle style)
{
    auto* label = new TintedLabel(
        text, Typography::font(style), TintedLabel::foreground(Foreground::secondary), parent);
    label->setWordWrap(true);
    return label;
}

Hairline::Hairline(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
{
    // Only the thickness is fixed; the length is left to the layout.
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void Hairline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is looked up on every paint, so a new appearance shows at the next repaint.
    painter.fillRect(rect(), Typography::foreground(Foreground::quaternary));
}

void applyPlaceholderColour(QWidget* widget)
{
    QPalette p = widget->palette();
    const QColor faint = Typography::foreground(Foreground::tertiary);
    // This overload sets all colour groups, while the loop below touches only Disabled, so active
    // and inactive text keep their colours.
    p.setColor(QPalette::PlaceholderText, faint);
    // Disabled buttons and fields read as disabled in either appearance.
    for (const QPalette::ColorRole role : { QPalette::ButtonText, QPalette::Text, QPalette::WindowText })
        p.setColor(QPalette::Disabled, role, faint);
    widget->setPalette(p);
}

} // namespace larkspan
