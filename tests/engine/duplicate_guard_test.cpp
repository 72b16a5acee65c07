#include "engine/duplicate_guard.h"

#include <gtest/gtest.h>
#include <thread>

using namespace larkspan;

namespace {

enum class Op { press, force, success };

struct Step {
    double at; // seconds after the start
    Op op;
    std::optional<SendDecision> expected = std::nullopt;
};

const char* name(SendDecision d)
{
    switch (d) {
    case SendDecision::send:
        return "send";
    case SendDecision::debounce:
        return "debounce";
    case SendDecision::confirm:
        return "confirm";
    case SendDecision::block:
        return "block";
    }
    return "?";
}

// Plays the steps on one key in virtual time and checks every answer.
void walk(const AppSettings& settings, std::initializer_list<Step> steps, const QString& id = "welcome")
{
    ManualClock clock;
    DuplicateGuard guard(clock);
    for (const Step& step : steps) {
        clock.advance(step.at - clock.now());
        if (step.op == Op::success) {
            guard.recordSuccess(id);
            continue;
        }
        const SendDecision got = guard.decide(id, settings, step.op == Op::force);
        if (step.expected) {
            EXPECT_EQ(name(got), std::string(name(*step.expected))) << "at " << step.at;
        }
    }
}

AppSettings policy(const char* p)
{
    AppSettings s;
    s.duplicatePolicy = p;
    return s;
}

using D = SendDecision;

} // namespace

TEST(DuplicateGuard, BouncesMeasureFromTheLatestPress)
{
    walk(AppSettings(),
        {
            { 0, Op::press, D::send }, { 0, Op::success }, { 0.5, Op::press, D::debounce },
            { 1.5, Op::press, D::debounce }, // 1 s after the bounce at 0.5, which also counted
        });
}

TEST(DuplicateGuard, ConfirmPolicyHoldsARepeatUntilPressedAgain)
{
    walk(AppSettings(),
        {
            { 0, Op::press, D::send }, { 0, Op::success }, { 5, Op::press, D::confirm },
            { 5.5, Op::press, D::debounce }, // too soon to confirm, and the hold stays
            { 6.5, Op::press, D::send }, // 1.5 s after the hold: confirmed despite the bounce interval
        });
    walk(AppSettings(),
        {
            { 0, Op::success }, { 5, Op::press, D::confirm },
            { 25, Op::press, D::confirm }, // past the 15 s confirmation window: held afresh
            { 27, Op::press, D::send }, // confirms the new hold
        });
    walk(AppSettings(),
        {
            { 0, Op::success }, { 31, Op::press, D::send }, // the duplicate window has passed
        });
    walk(AppSettings(),
        {
            { 0, Op::success },
            { 5, Op::press, D::confirm },
            { 6, Op::success }, // another path delivered it: the hold is gone
            { 8, Op::press, D::confirm },
        });
}

TEST(DuplicateGuard, AllowAndBlockPolicies)
{
    walk(policy("allow"),
        {
            { 0, Op::press, D::send },
            { 0, Op::success },
            { 0.5, Op::press, D::debounce },
            { 5, Op::press, D::send },
        });
    walk(policy("block"),
        {
            { 0, Op::press, D::send },
            { 0, Op::success },
            { 5, Op::press, D::block },
            { 6, Op::press, D::debounce },
            { 6.5, Op::press, D::debounce }, // block never becomes a confirmation
            { 20, Op::press, D::block },
            { 30, Op::press, D::send },
        });
}

TEST(DuplicateGuard, UnknownPolicyHoldsButNeverConfirms)
{
    walk(policy("Confirm"),
        {
            { 0, Op::success },
            { 5, Op::press, D::confirm },
            { 7, Op::press, D::confirm },
            { 9, Op::press, D::confirm },
            { 30, Op::press, D::send },
        });
}

TEST(DuplicateGuard, ForcedPressAlwaysSendsAndStillCounts)
{
    walk(AppSettings(),
        {
            { 0, Op::press, D::send },
            { 0, Op::success },
            { 0.1, Op::force, D::send },
            { 0.6, Op::press, D::debounce },
        });
    walk(AppSettings(),
        {
            { 0, Op::success }, { 5, Op::press, D::confirm }, { 8, Op::force, D::send }, // clears the hold
            { 10, Op::press, D::confirm }, // so this is held again, not confirmed
        });
}

TEST(DuplicateGuard, SettingsAtTheirLimits)
{
    AppSettings noDebounce;
    noDebounce.debounceSeconds = 0;
    walk(noDebounce, { { 0, Op::press, D::send }, { 0, Op::press, D::send }, { 0.01, Op::press, D::send } });

    AppSettings noConfirm;
    noConfirm.confirmWindowSeconds = 0;
    walk(noConfirm,
        {
            { 0, Op::success },
            { 5, Op::press, D::confirm },
            { 7, Op::press, D::confirm },
            { 9, Op::press, D::confirm },
        });
}

TEST(DuplicateGuard, KeysAreIndependent)
{
    ManualClock clock;
    DuplicateGuard guard(clock);
    const AppSettings s;
    EXPECT_EQ(guard.decide("welcome", s), D::send);
    guard.recordSuccess("welcome");
    clock.advance(5);
    EXPECT_EQ(guard.decide("vault:A1", s), D::send);
    EXPECT_EQ(guard.decide("break", s), D::send);
    EXPECT_EQ(guard.decide("welcome", s), D::confirm);
}

TEST(DuplicateGuard, DebounceOnlyForHostControls)
{
    ManualClock clock;
    DuplicateGuard guard(clock);
    const AppSettings s;
    EXPECT_TRUE(guard.debounceOnly("do:lock-on", s));
    clock.advance(1.9);
    EXPECT_FALSE(guard.debounceOnly("do:lock-on", s));
    clock.advance(2.1);
    EXPECT_TRUE(guard.debounceOnly("do:lock-on", s));
    EXPECT_TRUE(guard.debounceOnly("do:lock-off", s));
}

TEST(DuplicateGuard, DecisionsAndSuccessesFromTwoThreadsDoNotCorruptTheMaps)
{
    ManualClock clock;
    DuplicateGuard guard(clock);
    const AppSettings s;
    std::thread engine([&] {
        for (int i = 0; i < 2000; ++i)
            guard.recordSuccess(QString::number(i % 50));
    });
    for (int i = 0; i < 2000; ++i)
        guard.decide(QString::number(i % 50), s);
    engine.join();
    // Past the confirm window, so a press the loop held is no longer a confirmation whichever
    // thread came last, and still inside the duplicate window.
    clock.advance(s.confirmWindowSeconds + 1);
    ASSERT_LT(s.confirmWindowSeconds + 1, s.duplicateWindowSeconds);
    EXPECT_EQ(guard.decide("7", s), D::confirm); // every key has a recent success
}
