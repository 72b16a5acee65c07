#include "ui/motion_timing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <QPointF>
#include <vector>

namespace larkspan {

namespace {

// The settled spring is this close to its target.
constexpr double settleTolerance = 0.001;
// Cubic pieces the spring's path is drawn with. Qt 6.4's spline curve writes past its storage
// with more than ten, so the ten go where the path bends most (see springTiming).
constexpr int segments = 10;

// The spring's remaining distance to the target (1 at the start) and its rate of change.
struct SpringPath {
    double omega; // the undamped angular frequency
    double zeta; // the damping fraction

    double distance(double t) const
    {
        if (zeta < 1) {
            const double wd = omega * std::sqrt(1 - zeta * zeta);
            return std::exp(-zeta * omega * t) * (std::cos(wd * t) + zeta * omega / wd * std::sin(wd * t));
        }
        if (zeta == 1)
            return (1 + omega * t) * std::exp(-omega * t);
        const double root = std::sqrt(zeta * zeta - 1);
        const double r1 = -omega * (zeta - root);
        const double r2 = -omega * (zeta + root);
        return (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
    }

    double velocity(double t) const
    {
        if (zeta < 1) {
            const double wd = omega * std::sqrt(1 - zeta * zeta);
            return -omega * omega / wd * std::exp(-zeta * omega * t) * std::sin(wd * t);
        }
        if (zeta == 1)
            return -omega * omega * t * std::exp(-omega * t);
        const double root = std::sqrt(zeta * zeta - 1);
        const double r1 = -omega * (zeta - root);
        const double r2 = -omega * (zeta + root);
        return r1 * r2 * (std::exp(r1 * t) - std::exp(r2 * t)) / (r2 - r1);
    }

    // The moments the spring turns round (its peaks and troughs) before `until`.
    std::vector<double> turns(double until) const
    {
        std::vector<double> at;
        if (zeta >= 1)
            return at;
        const double halfPeriod = std::numbers::pi / (omega * std::sqrt(1 - zeta * zeta));
        for (double t = halfPeriod; t < until; t += halfPeriod)
            at.push_back(t);
        return at;
    }

    // The first moment after which the spring never again strays further than the tolerance.
    double settleTime() const
    {
        if (zeta < 1) {
            // The swing stays under its envelope, which shrinks steadily.
            const double envelope = 1 / std::sqrt(1 - zeta * zeta);
            return std::log(envelope / settleTolerance) / (zeta * omega);
        }
        // Without overshoot the distance only shrinks: find where it crosses the tolerance.
        double lo = 0;
        double hi = 1 / omega;
        while (distance(hi) > settleTolerance)
            hi *= 2;
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2;
            (distance(mid) > settleTolerance ? lo : hi) = mid;
        }
        return hi;
    }
};

QEasingCurve bezier(QPointF c1, QPointF c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

} // namespace

MotionTiming springTiming(double response, double dampingFraction)
{
    const SpringPath path { 2 * std::numbers::pi / std::max(response, 0.01),
        std::max(dampingFraction, 0.01) };
    const double seconds = path.settleTime();
    auto progress = [&](double u) { return u >= 1 ? 1.0 : 1 - path.distance(u * seconds); };
    auto slope = [&](double u) { return u >= 1 ? 0.0 : -path.velocity(u * seconds) * seconds; };
    // Each piece is the cubic with the spring's own position and speed at both of its ends.
    auto piece = [&](double u0, double u1, double s) {
        const double h = u1 - u0;
        const double s2 = s * s;
        const double s3 = s2 * s;
        return (2 * s3 - 3 * s2 + 1) * progress(u0) + (s3 - 2 * s2 + s) * h * slope(u0)
            + (3 * s2 - 2 * s3) * progress(u1) + (s3 - s2) * h * slope(u1);
    };
    auto pieceError = [&](double u0, double u1) {
        double worst = 0;
        for (double s : { 0.25, 0.5, 0.75 })
            worst = std::max(worst, std::abs(piece(u0, u1, s) - progress(u0 + (u1 - u0) * s)));
        return worst;
    };
    // The pieces meet at the spring's peaks, where the curve's flat top is then exact, and the
    // rest are spent halving whichever piece strays furthest from the spring.
    std::vector<double> knots { 0.0 };
    for (double t : path.turns(seconds))
        knots.push_back(t / seconds);
    knots.push_back(1.0);
    while (int(knots.size()) - 1 < segments) {
        std::size_t worst = 0;
        double worstError = -1;
        for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
            if (const double e = pieceError(knots[i], knots[i + 1]); e > worstError) {
                worst = i;
                worstError = e;
            }
        }
        knots.insert(knots.begin() + std::ptrdiff_t(worst) + 1, (knots[worst] + knots[worst + 1]) / 2);
    }
    QEasingCurve curve(QEasingCurve::BezierSpline);
    for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
        const double u0 = knots[i];
        const double u1 = knots[i + 1];
        const double h = u1 - u0;
        curve.addCubicBezierSegment(QPointF(u0 + h / 3, progress(u0) + h / 3 * slope(u0)),
            QPointF(u1 - h / 3, progress(u1) - h / 3 * slope(u1)), QPointF(u1, progress(u1)));
    }
    return { seconds, curve };
}

double springOvershoot(double dampingFraction)
{
    if (dampingFraction >= 1)
        return 0;
    const double zeta = std::max(dampingFraction, 0.01);
    return std::exp(-std::numbers::pi * zeta / std::sqrt(1 - zeta * zeta));
}

MotionTiming easeOutTiming(double seconds)
{
    return { seconds, bezier(QPointF(0, 0), QPointF(0.58, 1)) };
}

MotionTiming easeInTiming(double seconds)
{
    return { seconds, bezier(QPointF(0.42, 0), QPointF(1, 1)) };
}

} // namespace larkspan
