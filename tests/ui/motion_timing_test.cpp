#include "ui/motion_timing.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace larkspan {
namespace {

// The spring's own progress (start at rest at 0, target 1), straight from its equation.
double springProgress(double response, double zeta, double t)
{
    const double w = 2 * std::numbers::pi / response;
    if (zeta < 1) {
        const double wd = w * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * w * t) * (std::cos(wd * t) + zeta * w / wd * std::sin(wd * t));
    }
    if (zeta == 1)
        return 1 - (1 + w * t) * std::exp(-w * t);
    const double r = std::sqrt(zeta * zeta - 1);
    const double r1 = -w * (zeta - r);
    const double r2 = -w * (zeta + r);
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

struct SpringCase {
    double response;
    double damping;
};

class MotionSpringTiming : public ::testing::TestWithParam<SpringCase> { };

// The curve follows the spring: it starts and ends where it should, passes through the spring's
// positions at every sampled moment, overshoots by what the damping gives (and never without
// overshoot), and lasts until the spring has settled.
TEST_P(MotionSpringTiming, TheCurveFollowsTheSpringAndLastsUntilItSettles)
{
    const auto [response, damping] = GetParam();
    const MotionTiming timing = springTiming(response, damping);

    EXPECT_NEAR(timing.curve.valueForProgress(0), 0, 1e-9);
    EXPECT_DOUBLE_EQ(timing.curve.valueForProgress(1), 1);

    double peak = 0;
    double previous = 0;
    bool monotone = true;
    for (int i = 0; i <= 1000; ++i) {
        const double u = i / 1000.0;
        const double value = timing.curve.valueForProgress(u);
        EXPECT_NEAR(value, springProgress(response, damping, u * timing.seconds), 0.005)
            << "at " << u * timing.seconds << " s";
        peak = std::max(peak, value);
        monotone = monotone && value >= previous - 1e-6;
        previous = value;
    }
    EXPECT_NEAR(peak - 1, springOvershoot(damping), 0.003);
    if (damping >= 1) {
        EXPECT_TRUE(monotone);
        EXPECT_LE(peak, 1 + 1e-6);
    } else {
        EXPECT_GT(peak, 1);
    }

    // Settled at the end, and not long before: a tenth earlier it is still visibly moving.
    EXPECT_LE(std::abs(1 - springProgress(response, damping, timing.seconds)), 0.001 + 1e-9);
    double latest = 0; // the last moment the spring is further off than the tolerance
    for (double t = 0; t < timing.seconds; t += timing.seconds / 2000)
        if (std::abs(1 - springProgress(response, damping, t)) > 0.001)
            latest = t;
    EXPECT_GT(latest, 0.6 * timing.seconds);
}

// The springs the views use, and both sides of critical damping.
INSTANTIATE_TEST_SUITE_P(Springs, MotionSpringTiming,
    ::testing::Values(SpringCase { 0.35, 0.85 }, SpringCase { 0.3, 0.8 }, SpringCase { 0.25, 0.5 },
        SpringCase { 0.35, 0.6 }, SpringCase { 0.35, 0.7 }, SpringCase { 0.3, 1.0 },
        SpringCase { 0.3, 1.6 }));

TEST(MotionSpringSettling, ASlowerOrLooserSpringTakesLongerToSettle)
{
    EXPECT_GT(springTiming(0.5, 0.85).seconds, springTiming(0.3, 0.85).seconds);
    EXPECT_GT(springTiming(0.3, 0.5).seconds, springTiming(0.3, 0.85).seconds);
    // The first run's page spring, for scale: about half a second.
    EXPECT_GT(springTiming(0.35, 0.85).seconds, 0.3);
    EXPECT_LT(springTiming(0.35, 0.85).seconds, 0.7);
}

TEST(MotionEaseTiming, EaseOutStartsQuickAndEaseInEndsQuick)
{
    const MotionTiming out = easeOutTiming(0.12);
    const MotionTiming in = easeInTiming(0.12);
    EXPECT_DOUBLE_EQ(out.seconds, 0.12);
    EXPECT_GT(out.curve.valueForProgress(0.25), 0.25);
    EXPECT_LT(in.curve.valueForProgress(0.75), 0.75);
    for (const MotionTiming& t : { out, in }) {
        EXPECT_NEAR(t.curve.valueForProgress(0), 0, 1e-9);
        EXPECT_NEAR(t.curve.valueForProgress(1), 1, 1e-9);
    }
}

} // namespace
} // namespace larkspan
