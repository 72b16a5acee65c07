/*
 * Plays an animation as a chain of one-shot callbacks, each frame scheduling the next until the
 * time is up. The state lives in a shared Run that the pending callback holds, so the chain does
 * not need the Animator once started. The clock must count in seconds, like the duration.
 */
#include "ui/animator.h"

#include <algorithm>
#include <QPointF>

namespace larkspan {

struct Animator::Run {
    double start = 0;
    double seconds = 0;
    QEasingCurve curve;
    std::function<void(double)> frame;
    std::function<void()> done;
    dispatch::Cancellable handle;
    // Copies, so frames still due after the animator is gone stay harmless.
    ViewScheduler after;
    std::function<double()> now;
};

Animator::Animator(ViewScheduler after, std::function<double()> now)
    : after_(std::move(after))
    , now_(std::move(now))
{
}

dispatch::Cancellable Animator::run(
    double seconds, const QEasingCurve& curve, std::function<void(double)> frame, std::function<void()> done)
{
    auto run = std::make_shared<Run>();
    run->after = after_;
    run->now = now_;
    run->start = now_();
    run->seconds = seconds;
    run->curve = curve;
    run->frame = std::move(frame);
    run->done = std::move(done);
    // Finishes inside this call, before the caller holds the handle, and keeps a zero duration out
    // of tick's division.
    if (seconds <= 0) {
        run->frame(1);
        if (run->done)
            run->done();
        return run->handle;
    }
    run->frame(0);
    run->after(frameInterval, [run] { tick(run); });
    return run->handle;
}

void Animator::tick(const std::shared_ptr<Run>& run)
{
    if (run->handle.isCancelled())
        return;
    // Progress comes from the clock, not a frame count, so late frames skip ahead: of 0.2 seconds,
    // 0.05 elapsed gives 0.25 and 0.23 gives 1.
    const double t = std::clamp((run->now() - run->start) / run->seconds, 0.0, 1.0);
    run->frame(t >= 1 ? 1.0 : run->curve.valueForProgress(t));
    if (t >= 1) {
        if (run->done)
            run->done();
        return;
    }
    run->after(frameInterval, [run] { tick(run); });
}

QEasingCurve Animator::showCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // About 31% of the time in, this curve has covered about 84% of the way.
    curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.3, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace larkspan
