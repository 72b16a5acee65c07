/*
 * Lets the base style draw every element, then strokes a thin line over check box and radio button
 * indicators.
 */
#include "panels/indicator_outline_style.h"

#include <QPainter>
#include <QStyleOption>

namespace larkspan {

QColor IndicatorOutlineStyle::outline(const QPalette& palette)
{
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(0.5f);
    return c;
}

void IndicatorOutlineStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (!option || !painter || (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(outline(option->palette), 1.0));
    // The pen is centred on its path, so half a unit of inset keeps the line inside: a 16 by 16
    // box at 0,0 gets edges at 0.5 and 15.5.
    const QRectF edge = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorRadioButton)
        painter->drawEllipse(edge);
    else
        painter->drawRect(edge);
    painter->restore();
}

} // namespace larkspan
