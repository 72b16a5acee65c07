#pragma once

#include "engine/app_settings.h"
#include "platform/clock.h"

#include <mutex>
#include <optional>
#include <QHash>
#include <QString>

namespace larkspan {

// The guard's answer to one press.
enum class SendDecision {
    send, // deliver
    debounce, // a bounce: too soon after the previous press; ignore quietly
    confirm, // a repeat of a recent success: held until a second press confirms it
    block, // a repeat of a recent success under the "block" policy: refused
};

// Stands between every trigger and the meeting chat so a double press or an accidental repeat
// does not post a message twice. Remembers per trigger key when it last fired and last
// succeeded; nothing is stored on disk and nothing expires by a timer.
//
// Thread-safe: the maps live behind one mutex, so a decision (main thread) and the recording of
// a success (engine queue) never interleave.
class DuplicateGuard {
public:
    explicit DuplicateGuard(Clock& clock = steadyClock());

    // The application's one guard, created on first use on the real clock.
    static DuplicateGuard& shared();

    // Records the press and decides. `force` always sends (it still counts as a press).
    SendDecision decide(const QString& id, const AppSettings& settings, bool force = false);
    // Records the press; false when it is a bounce. Only debounceSeconds matters.
    bool debounceOnly(const QString& id, const AppSettings& settings);
    // A delivery under that key succeeded: repeats count as duplicates for a while.
    void recordSuccess(const QString& id);

private:
    Clock& clock_;
    std::mutex mutex_;
    QHash<QString, double> lastTrigger_;
    QHash<QString, double> lastSuccess_;
    QHash<QString, double> pending_;
};

} // namespace larkspan
