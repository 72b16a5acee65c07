#pragma once

#include "ui/view_scheduler.h"

#include <functional>
#include <QEasingCurve>

namespace larkspan {

// Runs short animations as frames on the injected scheduler, so tests drive them with a manual
// clock. Each frame gets the eased progress, the last one exactly 1; then `done` runs.
class Animator {
public:
    Animator(ViewScheduler after, std::function<double()> now);

    // Cancelling the handle stops the frames; `done` then never runs.
    dispatch::Cancellable run(double seconds, const QEasingCurve& curve, std::function<void(double)> frame,
        std::function<void()> done = {});

    static constexpr double frameInterval = 1.0 / 60;

    // The curve windows slide and fade in with: quick start, soft landing.
    static QEasingCurve showCurve();

private:
    struct Run;
    static void tick(const std::shared_ptr<Run>& run);

    ViewScheduler after_;
    std::function<double()> now_;
};

} // namespace larkspan
