#pragma once

#include "platform/dispatch.h"

#include <functional>

namespace larkspan {

// Runs work on the main thread after a delay. Views and view-models take one at construction
// so their timers (a flash reset, a poll, a debounce) follow the test's manual clock; the
// application passes realTimeScheduler().
using ViewScheduler = std::function<dispatch::Cancellable(double seconds, dispatch::Work)>;

// dispatch::main().after: real time on the Qt event loop.
inline ViewScheduler realTimeScheduler()
{
    return
        [](double seconds, dispatch::Work work) { return dispatch::main().after(seconds, std::move(work)); };
}

} // namespace larkspan
