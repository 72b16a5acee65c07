#include "panels/question_chip.h"

#include "ui/accessible_control.h"
#include "ui/brand.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <algorithm>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace larkspan {

QuestionChip::QuestionChip(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , onTap_(std::move(onTap))
{
    setFixedHeight(24);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    AccessibleControl control;
    control.name = [this] { return text_; };
    control.expanded = [this] { return expanded_; };
    control.press = [this] { onTap_(); };
    makeAccessible(this, std::move(control));
}

void QuestionChip::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text_);
    update();
}

void QuestionChip::setExpanded(bool expanded)
{
    if (expanded == expanded_)
        return;
    expanded_ = expanded;
    announceExpanded(this);
    update();
}

void QuestionChip::setScale(double target)
{
    if (qFuzzyCompare(target, target_))
        return;
    // From wherever the drawn scale is: a pulse that settles back mid-spring eases from there.
    const double from = scale_;
    const MotionTiming timing = target > from ? springTiming(0.25, 0.5) : easeOutTiming(0.2);
    target_ = target;
    pulse_ = motion_.run(timing, [this, from, target](double p) {
        scale_ = from + (target - from) * p;
        update();
    });
}

void QuestionChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(scale_, scale_);
    p.translate(-c);
    QColor fill = Typography::foreground(Foreground::quaternary, palette());
    fill.setAlphaF(fill.alphaF() * 0.5);
    // The resting shape leaves a little room for the pulse's growth. A wide chip grows to its
    // edges and no further, so the fill is never cut off square; its height, symbols and count
    // still grow in full.
    const qreal dy = height() * 0.04;
    const qreal dx
        = std::max<qreal>(std::min<qreal>(3.0, width() * 0.04), width() * (1 - 1 / scale_) / 2 + 0.5);
    const QRectF shape = QRectF(rect()).adjusted(dx, dy, -dx, -dy);
    QPainterPath path;
    path.addRoundedRect(shape, 6, 6);
    p.fillPath(path, fill);
    const qreal dpr = devicePixelRatioF();
    const QImage bubble = Symbols::image(
        QStringLiteral("questionmark.bubble.fill"), 10, dpr, Brand::color(BrandRole::accent));
    p.drawImage(QPointF(shape.left() + 8, (height() - 10) / 2.0), bubble);
    p.setFont(Typography::font(TextStyle::caption, QFont::DemiBold));
    p.setPen(Typography::foreground(Foreground::primary, palette()));
    p.drawText(
        QRectF(shape.left() + 23, 0, shape.width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    const QImage chevron
        = Symbols::image(expanded_ ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 9, dpr,
            Typography::foreground(Foreground::secondary, palette()));
    p.drawImage(QPointF(shape.right() - 8 - 9, (height() - 9) / 2.0), chevron);
}

// The chip takes the press, so a tap on it never becomes a drag of the panel.
void QuestionChip::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void QuestionChip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onTap_();
}

void QuestionChip::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            onTap_();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace larkspan
