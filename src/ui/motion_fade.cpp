/*
 * Fades a single control in and out, and brings groups of new parts in, by feeding eased progress
 * from Motion::run into each widget's MotionEffect. The effect is removed once a widget is fully
 * visible.
 */
#include "ui/motion_fade.h"

#include "ui/motion_effect.h"

#include <QPointer>
#include <QWidget>

namespace larkspan {

MotionFade* MotionFade::on(QWidget* widget, const MotionTiming& timing)
{
    // A fade found here keeps the timing it was made with; `timing` counts on the first call only.
    if (auto* fade = widget->findChild<MotionFade*>(QString(), Qt::FindDirectChildrenOnly))
        return fade;
    return new MotionFade(widget, timing);
}

MotionFade::MotionFade(QWidget* widget, const MotionTiming& timing)
    : QObject(widget)
    , widget_(widget)
    , timing_(timing)
    , shown_(!widget->isHidden())
    , opacity_(shown_ ? 1 : 0)
{
}

void MotionFade::setShown(bool shown, const Motion& motion)
{
    if (shown == shown_)
        return;
    shown_ = shown;
    const double from = opacity_;
    const double to = shown ? 1 : 0;
    if (shown)
        widget_->show();
    // Storing the new handle cancels the fade under way, so a hide turned round never reaches its
    // hide(). Turned at opacity 0.4, the new fade runs from 0.4 to 1.
    fade_ = motion.run(
        timing_, [this, from, to](double p) { draw(from + (to - from) * p); },
        [this, shown] {
            if (!shown)
                widget_->hide();
        });
}

void MotionFade::draw(double opacity)
{
    opacity_ = opacity;
    // At rest the control is drawn directly: the effect paints through an offscreen picture.
    if (opacity >= 1)
        MotionEffect::clear(widget_);
    else
        MotionEffect::on(widget_)->setOpacity(opacity);
}

dispatch::Cancellable enter(
    const QList<QWidget*>& parts, const Motion& motion, const MotionTiming& timing, const Entrance& from)
{
    QList<QPointer<QWidget>> held;
    for (QWidget* part : parts)
        held << part;
    return motion.run(timing, [held, from](double p) {
        for (const QPointer<QWidget>& part : held) {
            if (!part)
                continue;
            if (p == 1.0) { // the last frame (a spring passes 1 on its way)
                MotionEffect::clear(part);
                continue;
            }
            MotionEffect* e = MotionEffect::on(part);
            // From scale 0.9, p = 0.5 gives 0.95 and half the offset; a spring at p = 1.1 gives
            // 1.01 and a slightly reversed offset, while setOpacity clamps the opacity.
            e->setOpacity(from.opacity + (1 - from.opacity) * p);
            e->setScale(from.scale + (1 - from.scale) * p);
            e->setOffset(from.offset * (1 - p));
        }
    });
}

} // namespace larkspan
