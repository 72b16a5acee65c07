#pragma once

#include "platform/clock.h"
#include "ui/view_scheduler.h"

namespace larkspan::testing {

// A view scheduler on the manual clock: delayed work runs when the test advances the clock
// (ManualClock::sleepFor / advance), never in real time.
inline ViewScheduler manualScheduler(ManualClock& clock)
{
    return [&clock](double seconds, dispatch::Work work) {
        dispatch::Cancellable handle;
        clock.schedule(seconds, [handle, work = std::move(work)] {
            if (!handle.isCancelled())
                work();
        });
        return handle;
    };
}

} // namespace larkspan::testing
