/*
 * Paints one result row and describes it to assistive technology, both from the row's own copy of
 * its data. The constructor ties the accessible name, description, selected state and press to
 * that copy, and setRow replaces it, announces a change of highlight and asks for a repaint.
 * Painting goes from the background to the symbol and the hint, and the title and subtitle share
 * the width that remains.
 */
#include "panels/bar_row.h"

#include "ui/accessible_control.h"
#include "ui/brand.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace larkspan {

namespace {

constexpr qreal radius = 7;
constexpr int sidePadding = 8;
constexpr int iconFrame = 18;
constexpr int spacing = 10;

} // namespace

BarRow::BarRow(const commandBarLogic::Row& row, QWidget* parent)
    : HoverButton(parent, radius)
    , row_(row)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(row.title);
    // The keyboard stays in the field, so the highlighted row is told as the selected one.
    AccessibleControl control;
    // These read row_ when they are called, so a row replaced by setRow is reported correctly
    // without building the control again.
    control.name = [this] { return row_.title; };
    control.description = [this] { return row_.subtitle; };
    control.selected = [this] { return row_.selected; };
    control.press = [this] { click(); };
    makeAccessible(this, std::move(control));
}

void BarRow::setRow(const commandBarLogic::Row& row)
{
    // An equal row causes neither a repaint nor an announcement, so refreshing unchanged results
    // is cheap.
    if (row == row_)
        return;
    const bool wasSelected = row_.selected;
    row_ = row;
    setAccessibleName(row.title);
    // Comes after the assignment because the selected callback above reads row_; announced
    // earlier, it would still report the old state.
    if (row_.selected != wasSelected)
        announceSelected(this);
    update();
}

int BarRow::rowHeight()
{
    const QFontMetrics title(Typography::font(TextStyle::callout, QFont::Medium));
    const QFontMetrics sub(Typography::font(TextStyle::caption));
    constexpr int air = 5;
    // Font heights of 15 and 12 give 15 + 1 + 12 + 10 = 38, raised to 40; heights of 18 and 15
    // give 44.
    return std::max(40, title.height() + 1 + sub.height() + 2 * air);
}

QSize BarRow::sizeHint() const
{
    return { 200, rowHeight() };
}

QSize BarRow::minimumSizeHint() const
{
    return { 60, rowHeight() };
}

void BarRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark(palette());
    // The outline sits half a point inside so all of its width shows.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The highlight wins over hovering, so a selected row under the pointer keeps its wash.
    if (row_.selected)
        p.fillPath(face(box), Brand::color(BrandRole::accentWash, dark));
    else if (hovering_)
        p.fillPath(face(box), Brand::color(BrandRole::hoverFill, dark));
    if (row_.selected) {
        p.setPen(QPen(Brand::color(BrandRole::accentStroke, dark), 1));
        p.drawPath(face(box));
    }

    const QColor primary = Typography::foreground(Foreground::primary, palette());
    const QColor secondary = Typography::foreground(Foreground::secondary, palette());
    int x = sidePadding;
    const int right = width() - sidePadding;
    // The widget's actual height; within this function the name hides the static rowHeight().
    const int rowHeight = height();

    // The symbol at callout size, centred in its frame.
    const qreal glyph = Typography::pixelSize(TextStyle::callout) + 2;
    const QPixmap icon = Symbols::pixmap(row_.icon, glyph, devicePixelRatioF(),
        row_.selected ? Brand::color(BrandRole::accent, dark) : secondary);
    // A glyph of 14 in the frame of 18 gets 2 free on either side. The text then starts at 8 + 18
    // + 10 = 36, whatever the glyph's size.
    p.drawPixmap(QPointF(x + (iconFrame - glyph) / 2, (rowHeight - glyph) / 2.0), icon);
    x += iconFrame + spacing;

    int textRight = right;
    // The hint is measured first and keeps its full width, so the title is what gets shortened. In
    // a row 200 wide, a hint of 30 spans 162 to 192 and the text ends at 152, leaving 116.
    if (!row_.hint.isEmpty()) {
        const QFont hintFont = Typography::font(TextStyle::caption2);
        const QFontMetrics fm(hintFont);
        const int w = fm.horizontalAdvance(row_.hint);
        p.setFont(hintFont);
        p.setPen(secondary);
        p.drawText(QRect(right - w, 0, w, rowHeight), Qt::AlignVCenter | Qt::AlignRight, row_.hint);
        textRight = right - w - spacing;
    }

    // A hint wider than the room left would make this negative, hence the floor of zero.
    const int textWidth = std::max(0, textRight - x);
    const QFont titleFont = Typography::font(TextStyle::callout, QFont::Medium);
    const QFontMetrics titleMetrics(titleFont);
    // Line breaks in the title become spaces, so it stays on one line.
    const QString title = titleMetrics.elidedText(row_.title.simplified(), Qt::ElideRight, textWidth);
    if (row_.subtitle.isEmpty()) {
        p.setFont(titleFont);
        p.setPen(primary);
        p.drawText(QRect(x, 0, textWidth, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, title);
        return;
    }
    const QFont subFont = Typography::font(TextStyle::caption);
    const QFontMetrics subMetrics(subFont);
    const int block = titleMetrics.height() + 1 + subMetrics.height();
    // Centres both lines as one block: in a row 40 high, heights of 16 and 13 make a block of 30,
    // so the title starts at 5 and the subtitle at 22.
    const int top = (rowHeight - block) / 2;
    p.setFont(titleFont);
    p.setPen(primary);
    p.drawText(QRect(x, top, textWidth, titleMetrics.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    p.setFont(subFont);
    p.setPen(secondary);
    p.drawText(QRect(x, top + titleMetrics.height() + 1, textWidth, subMetrics.height()),
        Qt::AlignVCenter | Qt::AlignLeft,
        subMetrics.elidedText(row_.subtitle.simplified(), Qt::ElideRight, textWidth));
}

} // namespace larkspan
