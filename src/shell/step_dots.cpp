#include "shell/step_dots.h"

#include "ui/accessible_control.h"
#include "ui/typography.h"

#include <algorithm>
#include <QAccessible>
#include <QPainter>

namespace larkspan {

StepDots::StepDots(Motion motion, QWidget* parent)
    : QWidget(parent)
    , motion_(motion.orDesktop())
{
    setFixedSize(int((count - 1) * dotWidth + capsuleWidth + (count - 1) * spacing), 8);
    // Read as where the host is; the marks alone say nothing to a screen reader.
    AccessibleControl control;
    control.role = QAccessible::StaticText;
    control.name = [this] { return QStringLiteral("Step %1 of %2").arg(to_ + 1).arg(count); };
    makeAccessible(this, std::move(control));
}

void StepDots::setCurrent(int index, bool animated)
{
    index = std::clamp(index, 0, count - 1);
    if (index == to_)
        return;
    spring_.cancel();
    from_ = to_;
    to_ = index;
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    if (!animated || from_ == to_) {
        progress_ = 1;
        update();
        return;
    }
    // Response 0.3 s, damping 0.8: the capsule lands with a hint of a bounce.
    progress_ = 0;
    spring_ = motion_.run(springTiming(0.3, 0.8), [this](double p) {
        progress_ = p;
        update();
    });
}

void StepDots::settle()
{
    spring_.cancel();
    progress_ = 1;
    update();
}

QList<qreal> StepDots::markWidths() const
{
    QList<qreal> widths;
    for (int i = 0; i < count; ++i) {
        const qreal before = i == from_ ? capsuleWidth : dotWidth;
        const qreal after = i == to_ ? capsuleWidth : dotWidth;
        // Past the end of a spring the capsule stretches a little and the old mark gives way.
        widths << std::max(2.0, before + (after - before) * progress_);
    }
    return widths;
}

void StepDots::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor primary = Typography::foreground(Foreground::primary, palette());
    const QColor quaternary = Typography::foreground(Foreground::quaternary, palette());
    const QList<qreal> widths = markWidths();
    // Centred, so a stretched capsule spreads evenly on both sides.
    qreal total = (count - 1) * spacing;
    for (qreal w : widths)
        total += w;
    qreal x = (width() - total) / 2;
    for (int i = 0; i < count; ++i) {
        const qreal w = widths[i];
        // The colour moves with the capsule: a mark is as primary as it is wide.
        const qreal share = std::clamp((w - dotWidth) / (capsuleWidth - dotWidth), 0.0, 1.0);
        QColor c;
        c.setRgbF(quaternary.redF() + (primary.redF() - quaternary.redF()) * share,
            quaternary.greenF() + (primary.greenF() - quaternary.greenF()) * share,
            quaternary.blueF() + (primary.blueF() - quaternary.blueF()) * share,
            quaternary.alphaF() + (primary.alphaF() - quaternary.alphaF()) * share);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(x, 1, w, 6), 3, 3);
        x += w + spacing;
    }
}

} // namespace larkspan
