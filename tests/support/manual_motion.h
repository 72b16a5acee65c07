#pragma once

#include "manual_scheduler.h"
#include "ui/motion.h"

#include <functional>
#include <QCoreApplication>

namespace larkspan::testing {

// Animations on the manual clock, with Reduce Motion as the test sets `reduce`.
inline Motion manualMotion(ManualClock& clock, const bool& reduce)
{
    Motion m;
    m.after = manualScheduler(clock);
    m.now = [&clock] { return clock.now(); };
    m.reduced = [&reduce] { return reduce; };
    return m;
}

// Lets `seconds` pass a display frame at a time, the event loop turning between frames, and
// looks at every frame.
inline void stepFrames(ManualClock& clock, double seconds, const std::function<void()>& eachFrame = {})
{
    const double end = clock.now() + seconds;
    while (clock.now() < end - 1e-9) {
        clock.advance(std::min(1.0 / 60, end - clock.now()));
        QCoreApplication::processEvents();
        if (eachFrame)
            eachFrame();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace larkspan::testing
