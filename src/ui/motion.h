#pragma once

#include "ui/motion_timing.h"
#include "ui/view_scheduler.h"

#include <functional>

namespace larkspan {

// How a view moves: the clock its frames run on, and whether the desktop asked for no motion
// (Reduce Motion), in which case every animation jumps straight to its last frame. Views take
// one at construction, so tests run their animations on a manual clock.
struct Motion {
    ViewScheduler after;
    std::function<double()> now; // seconds, on the same clock as `after`
    std::function<bool()> reduced; // the desktop's Reduce Motion

    // Real time on the event loop, and the desktop's own setting.
    static Motion desktop();
    // This one, or the desktop's where it was left empty.
    Motion orDesktop() const;

    bool enabled() const { return !reduced || !reduced(); }

    // Calls `frame` with the eased progress, 0 first and exactly 1 last, then `done`. With
    // motion off only the last frame and `done` run, at once. Cancelling the handle stops the
    // frames; `done` then never runs.
    dispatch::Cancellable run(
        const MotionTiming& timing, std::function<void(double)> frame, std::function<void()> done = {}) const;
};

// A view's hold on one running animation: a new one replaces it, and it stops with the view,
// so no frame reaches a view that is gone.
class MotionHandle {
public:
    MotionHandle() = default;
    MotionHandle(const MotionHandle&) = delete;
    MotionHandle& operator=(const MotionHandle&) = delete;
    ~MotionHandle() { cancel(); }

    MotionHandle& operator=(dispatch::Cancellable running)
    {
        cancel();
        running_ = std::move(running);
        return *this;
    }
    void cancel() const { running_.cancel(); }

private:
    dispatch::Cancellable running_;
};

} // namespace larkspan
