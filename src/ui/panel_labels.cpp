/*
 * Builds the small shared pieces of a panel: divider, text and symbol labels, text helpers and a
 * spinner. Label colours go through the palette's WindowText role, which setLabelColor changes on
 * its own, so a label can be recoloured later. The labels are made without a parent, so the caller
 * must place them in a layout or parent that takes ownership.
 */
#include "ui/panel_labels.h"

#include "ui/capped_label.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QFontMetrics>
#include <QFrame>
#include <QPainter>

namespace larkspan {

QFrame* dividerLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette faint = line->palette();
    // A plain HLine frame is drawn in WindowText, so this role sets the line's colour.
    faint.setColor(QPalette::WindowText, Typography::foreground(Foreground::quaternary));
    line->setPalette(faint);
    return line;
}

QLabel* panelLabel(const QString& text, const QFont& font, const QColor& color, PanelLabelOptions options)
{
    // A wrapped text breaks a word too long for its line inside the word, so no address or path
    // makes a panel wider than its window; a limit on the lines makes a text that says when it is
    // cut, and shows whole on a press.
    QLabel* label = options.wrap
        ? new CappedLabel(options.maxLines > 0 ? options.maxLines : CappedLabel::unlimited)
        : new QLabel;
    label->setText(text);
    label->setFont(font);
    // Text containing tags is shown literally instead of being detected as rich text.
    label->setTextFormat(Qt::PlainText);
    setLabelColor(label, color);
    label->setWordWrap(options.wrap);
    if (options.selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString withoutAccelerators(QString text)
{
    // Qt takes a single & in button and menu texts as the mark of a shortcut letter; "A & B"
    // becomes "A && B" and shows one &.
    return text.replace(u'&', QStringLiteral("&&"));
}

void setLabelColor(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

QString cssColor(const QColor& color)
{
    // The colour channels run from 0 to 255, but alpha is written as a fraction from 0 to 1.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

QLabel* symbolLabel(const QString& name, qreal size, const QColor& color)
{
    auto* label = new QLabel;
    label->setPixmap(Symbols::pixmap(name, size, 2.0, color));
    // Rounded up with a point to spare on each side: size 10.5 gives a 13 × 13 label.
    label->setFixedSize(int(std::ceil(size)) + 2, int(std::ceil(size)) + 2);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

MiniSpinner::MiniSpinner(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(12, 12);
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30° at 80 ms make one turn in 0.96 s.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void MiniSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the half of the 1.8 pen, 0.9, that falls outside the circle.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPen track(Typography::foreground(Foreground::quaternary, palette()), 1.8);
    p.setPen(track);
    p.drawEllipse(r);
    QPen arc(Typography::foreground(Foreground::secondary, palette()), 1.8);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // drawArc counts in sixteenths of a degree, counter-clockwise; the negated angle turns the
    // 100° arc clockwise.
    p.drawArc(r, -angle_ * 16, 100 * 16);
}

void MiniSpinner::showEvent(QShowEvent*)
{
    // The timer runs only between show and hide, so a hidden spinner causes no wake-ups.
    timer_.start();
}

void MiniSpinner::hideEvent(QHideEvent*)
{
    timer_.stop();
}

} // namespace larkspan
