/*
 * Measures and paints one row of the vault list. The delegate takes a row's size from the model's
 * twoLinesRole and its contents from rowRole, so laying out the list never asks for the full row;
 * painting does. Measuring and painting both count the title height, plus 1 and the caption height
 * when there is a subtitle, so the two must change together or the text no longer fits its row.
 */
#include "vault/views/vault_list_row.h"

#include "ui/brand.h"
#include "ui/symbols.h"
#include "ui/typography.h"
#include "vault/views/vault_list_model.h"

#include <QPainter>
#include <QPainterPath>

namespace larkspan {

namespace {

// From the left a row holds the inset and 2 more, the icon, the gap, then the text, which stops an
// inset short of the right edge.
constexpr int iconWidth = 14;
constexpr int gap = 6;
constexpr int inset = 6;
constexpr int verticalPadding = 5;

} // namespace

VaultListRow::VaultListRow(const Asset& asset)
    : row_(vaultRow(asset))
{
}

VaultListRow::VaultListRow(VaultRow row)
    : row_(std::move(row))
{
}

QSize VaultListRow::sizeHint() const
{
    return sizeHint(!row_.subtitle.isEmpty());
}

// With a title height of 17 and a caption height of 14, one line gives 17 + 10 = 27 and two give
// 17 + 1 + 14 + 10 = 42. The width is the same for both.
QSize VaultListRow::sizeHint(bool twoLines)
{
    const QFontMetrics title(Typography::font(TextStyle::body));
    int height = title.height();
    if (twoLines)
        height += 1 + QFontMetrics(Typography::font(TextStyle::caption)).height();
    return { 200, height + 2 * verticalPadding };
}

void VaultListRow::paint(QPainter& painter, const QRect& rect, bool selected, qreal pixelRatio) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark();
    if (selected) {
        QPainterPath path;
        // The half pixels put the 1 wide outline on whole pixels at ratio 1: centred on 2.5, it
        // covers 2 to 3.
        path.addRoundedRect(QRectF(rect).adjusted(2.5, 1.5, -2.5, -1.5), 5, 5);
        painter.fillPath(path, Brand::color(BrandRole::accentWash, dark));
        painter.setPen(QPen(Brand::color(BrandRole::accentStroke, dark), 1));
        painter.drawPath(path);
    }

    const QColor secondary = Typography::foreground(Foreground::secondary);
    const QFont titleFont = Typography::font(TextStyle::body);
    const QFont captionFont = Typography::font(TextStyle::caption);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics captionMetrics(captionFont);
    const int textHeight
        = titleMetrics.height() + (row_.subtitle.isEmpty() ? 0 : 1 + captionMetrics.height());
    int y = rect.top() + (rect.height() - textHeight) / 2;

    // The symbol is drawn at the caption font's size, centred on the title line.
    const qreal symbolSize = captionMetrics.height();
    const QPixmap symbol = Symbols::pixmap(row_.symbol, symbolSize, pixelRatio, secondary);
    const int x = rect.left() + inset + 2;
    painter.drawPixmap(
        QPointF(x + (iconWidth - symbolSize) / 2, y + (titleMetrics.height() - symbolSize) / 2), symbol);

    const int textX = x + iconWidth + gap;
    // In a row 200 wide starting at 0, the text starts at 28 and gets 199 - 28 - 6 = 165. A very
    // narrow row would give a negative width, hence the floor of 0.
    const int textWidth = qMax(0, rect.right() - textX - inset);
    painter.setFont(titleFont);
    painter.setPen(Typography::foreground(Foreground::primary));
    painter.drawText(QRect(textX, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(row_.title, Qt::ElideRight, textWidth));
    if (!row_.subtitle.isEmpty()) {
        y += titleMetrics.height() + 1;
        painter.setFont(captionFont);
        painter.setPen(secondary);
        painter.drawText(QRect(textX, y, textWidth, captionMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            captionMetrics.elidedText(row_.subtitle, Qt::ElideRight, textWidth));
    }
    painter.restore();
}

void VaultRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    VaultListRow(index.data(VaultListModel::rowRole).value<VaultRow>())
        .paint(*painter, option.rect, option.state & QStyle::State_Selected, ratio);
}

QSize VaultRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // The reference picks the cached size to use and fill. A default QSize counts as empty, so
    // each size is measured on its first request, and the address tells which one is being filled.
    QSize& size = index.data(VaultListModel::twoLinesRole).toBool() ? twoLines_ : oneLine_;
    if (size.isEmpty())
        size = VaultListRow::sizeHint(&size == &twoLines_);
    return size;
}

} // namespace larkspan
