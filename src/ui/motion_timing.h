#pragma once

#include <QEasingCurve>

namespace larkspan {

// One animation's length and shape: progress runs from 0 to 1 over `seconds` along `curve`,
// which may pass 1 on the way (a spring's overshoot) but always ends on it.
struct MotionTiming {
    double seconds = 0;
    QEasingCurve curve;
};

// A spring that starts at rest and is let go towards its target, described the way designers
// name it: `response` is the period of the undamped swing in seconds, `dampingFraction` how
// much of the critical damping it has (below 1 it overshoots once or more, 1 and above it
// never does). The curve follows the spring's own path, and the animation lasts until the
// spring stays within a thousandth of the distance from its target.
MotionTiming springTiming(double response, double dampingFraction);

// How far past its target that spring swings, as a fraction of the distance (0 when it does not).
double springOvershoot(double dampingFraction);

// The standard ease-out and ease-in curves (quick start and soft landing, and the reverse).
MotionTiming easeOutTiming(double seconds);
MotionTiming easeInTiming(double seconds);

} // namespace larkspan
