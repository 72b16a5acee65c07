#pragma once

#include "manual_motion.h"
#include "shell/onboarding_model.h"

namespace larkspan::testing {

// The first-run window's services for its motion tests: time and animations on the manual
// clock (Reduce Motion as `reduce` says), no meeting detected, no Quick Panel, no Stream Deck,
// background work done at once.
inline OnboardingServices onboardingOnTheClock(
    ManualClock& clock, const bool& reduce, std::function<bool()> openAccessibilitySettings)
{
    OnboardingServices s;
    s.after = manualScheduler(clock);
    s.motion = manualMotion(clock, reduce);
    s.panelVisible = [] { return false; };
    s.detect = [](PlatformPreference) { return false; };
    s.background = [](std::function<void()> work) { work(); };
    s.sdStatus = [] { return StreamDeckInstaller::Status::streamDeckMissing; };
    s.openAccessibilitySettings = std::move(openAccessibilitySettings);
    return s;
}

} // namespace larkspan::testing
