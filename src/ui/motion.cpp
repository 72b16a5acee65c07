/*
 * Supplies real time, a scheduler and the Reduce Motion setting, fills the gaps of a partly built
 * Motion with them, and plays a timing through an Animator or jumps to its last frame before
 * returning.
 */
#include "ui/motion.h"

#include "platform/accessibility_settings.h"
#include "ui/animator.h"

#include <QElapsedTimer>

namespace larkspan {

Motion Motion::desktop()
{
    Motion m;
    m.after = realTimeScheduler();
    m.now = [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return timer.nsecsElapsed() / 1e9;
    };
    m.reduced = [] { return platform::desktopAccessibilitySettings().reduceMotion(); };
    return m;
}

Motion Motion::orDesktop() const
{
    if (after && now && reduced)
        return *this;
    const Motion d = desktop();
    Motion m = *this;
    // Scheduler and clock are replaced as a pair even if one was given, because frames must be
    // scheduled and measured on the same clock.
    if (!m.after || !m.now) {
        m.after = d.after;
        m.now = d.now;
    }
    if (!m.reduced)
        m.reduced = d.reduced;
    return m;
}

dispatch::Cancellable Motion::run(
    const MotionTiming& timing, std::function<void(double)> frame, std::function<void()> done) const
{
    if (!enabled() || !after || !now) {
        frame(1);
        if (done)
            done();
        return {};
    }
    return Animator(after, now).run(timing.seconds, timing.curve, std::move(frame), std::move(done));
}

} // namespace larkspan
