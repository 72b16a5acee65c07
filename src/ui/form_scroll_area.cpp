/*
 * Turns the content's minimum width into the area's own, since with no horizontal bar a narrower
 * area would leave part of it out of reach.
 */
#include "ui/form_scroll_area.h"

#include <QScrollBar>
#include <QStyle>

namespace larkspan {

FormScrollArea::FormScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
}

QSize FormScrollArea::minimumSizeHint() const
{
    const QSize base = QScrollArea::minimumSizeHint();
    if (!widget())
        return base;
    // Room for the vertical bar is always counted: content 400 wide, a bar of 14 and no frame ask
    // for 414.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int frame = 2 * frameWidth();
    return QSize(qMax(base.width(), widget()->minimumSizeHint().width() + bar + frame), base.height());
}

QSize FormScrollArea::sizeHint() const
{
    const QSize base = QScrollArea::sizeHint();
    // QScrollArea caps its own hint, which could fall below the minimum.
    return QSize(qMax(base.width(), minimumSizeHint().width()), base.height());
}

} // namespace larkspan
