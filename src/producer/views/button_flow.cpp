/*
 * Lays buttons out left to right at their preferred sizes and starts a new line when the next one
 * would not fit. One routine, arrange(), both measures and places, so the height promised to the
 * parent layout matches the placement at that width.
 */
#include "producer/views/button_flow.h"

#include <algorithm>
#include <QWidget>

namespace larkspan {

ButtonFlow::ButtonFlow(int spacing, QWidget* parent)
    : QLayout(parent)
    , gap_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ButtonFlow::~ButtonFlow()
{
    // The layout owns its items, and takeAt() returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ButtonFlow::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* ButtonFlow::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

int ButtonFlow::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize ButtonFlow::minimumSize() const
{
    // The widest button alone on its line.
    QSize size;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize ButtonFlow::sizeHint() const
{
    // All on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    // Gaps lie only between shown buttons: three give two gaps, and none gives zero rather than a
    // negative width.
    return QSize(width + gap_ * std::max(0, shown - 1) + m.left() + m.right(), height + m.top() + m.bottom());
}

void ButtonFlow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int ButtonFlow::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // QRect::right() is the last pixel inside, hence the + 1. In a 100-wide area with a gap of
        // 6, after a 60-wide button the next starts at 66: one 34 wide ends at 100 and fits, one
        // 35 wide wraps. The first test keeps a button wider than the area from leaving an empty
        // line above itself.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap_;
        lineHeight = std::max(lineHeight, size.height());
    }
    const QMargins m = contentsMargins();
    // `y` already includes the top margin and the rectangle's own offset, so the offset is taken
    // off again. Two 24-high lines with a gap of 6 and no margins give 30 + 24 = 54.
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace larkspan
