#pragma once

#include "platform/clock.h"
#include "platform/dispatch.h"

#include <functional>
#include <memory>
#include <optional>
#include <QString>

namespace larkspan::platform {
class ProcessRunner;
}

namespace larkspan {

class StagingCenter;

// When a meeting goes live, runs the host's agent once in the background with a harmless
// instruction, so a producer that does not answer shows up as a blocker card before the first
// real ask instead of in front of the audience.
class ProducerPreflight {
public:
    struct Options {
        Clock* clock = &steadyClock(); // its now() spaces the runs
        platform::ProcessRunner* runner = nullptr; // null: the system's
        QString shell; // empty: the login shell
        StagingCenter* staging = nullptr; // null: StagingCenter::shared()
        double spacing = 900; // a new run needs strictly more seconds than this since the last start
        // Where the child is started (it reads the secret store first); the global pool by default.
        std::function<void(dispatch::Work)> background;
    };

    static inline const QString instruction = QStringLiteral(
        "Preflight check, not a real ask. Reply by calling meeting_status exactly once, then stop. "
        "Do not stage anything, do not search.");

    static ProducerPreflight& shared();

    ProducerPreflight();
    explicit ProducerPreflight(Options options);

    // Main thread, when the meeting has just gone live. `ready` is the producer readiness
    // checklist's verdict and `agentCommand` the agentCommand setting, both read now. Returns at
    // once: it runs nothing while not ready, while a preflight still runs (the start is not
    // remembered), or within the spacing of the last start.
    void meetingStarted(bool ready, const QString& agentCommand);

    // Main thread.
    bool running() const { return *running_; }
    std::optional<double> lastRun() const { return lastRun_; }

private:
    void run(const QString& command);

    Options options_;
    // Shared with the run's completion, which may come after this object is gone in tests.
    std::shared_ptr<bool> running_ = std::make_shared<bool>(false);
    std::optional<double> lastRun_; // none: never, the distant past
};

} // namespace larkspan
