#pragma once

#include "manual_scheduler.h"
#include "panels/window_presenter.h"
#include "platform/activation_policy_recording.h"
#include "platform/clock.h"
#include "platform/window_system_recording.h"

#include <algorithm>
#include <QCoreApplication>

namespace larkspan::testing {

// The window registry's surroundings for tests: a recording window system and activation
// policy, fixed accessibility answers, a 1440 × 900 screen with a 25-point bar at the top, and
// a manual clock that animations and delayed work run on.
struct FakeWindowPlatform {
    ManualClock clock;
    std::shared_ptr<platform::RecordingWindowSystem> windows
        = std::make_shared<platform::RecordingWindowSystem>();
    std::shared_ptr<platform::RecordingActivationPolicy> policy
        = std::make_shared<platform::RecordingActivationPolicy>();
    std::shared_ptr<platform::FixedAccessibilitySettings> accessibility
        = std::make_shared<platform::FixedAccessibilitySettings>();
    std::optional<QRectF> area = QRectF(0, 25, 1440, 875);
    bool showDockIcon = false;
    UserDefaults* defaults = nullptr;

    ViewScheduler mainAfter() { return manualScheduler(clock); }

    WindowPresenterServices services()
    {
        WindowPresenterServices s;
        s.windowSystem = windows;
        s.activationPolicy = policy;
        s.accessibility = accessibility;
        s.defaults = defaults;
        s.showDockIcon = [this] { return showDockIcon; };
        s.mainAfter = mainAfter();
        s.now = [this] { return clock.now(); };
        s.screenArea = [this] { return area; };
        return s;
    }

    // Time passes a frame at a time, with the event loop turning in between as it would.
    void advance(double seconds)
    {
        const double end = clock.now() + seconds;
        while (clock.now() < end - 1e-9) {
            clock.advance(std::min(1.0 / 120, end - clock.now()));
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace larkspan::testing
