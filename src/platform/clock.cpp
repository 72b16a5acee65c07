/*
 * Supplies real and virtual time behind one interface, and the polling wait built on it.
 * ManualClock's time moves only in sleepFor(), which also runs the scheduled changes.
 */
#include "platform/clock.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace larkspan {

double SteadyClock::now() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

QDateTime SteadyClock::wallNow() const
{
    return QDateTime::currentDateTimeUtc();
}

void SteadyClock::sleepFor(double seconds)
{
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

Clock& steadyClock()
{
    static SteadyClock clock;
    return clock;
}

ManualClock::ManualClock(QDateTime start)
    : start_(std::move(start))
{
}

double ManualClock::now() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

QDateTime ManualClock::wallNow() const
{
    std::lock_guard lock(mutex_);
    return start_.addMSecs(static_cast<qint64>(std::llround(now_ * 1000.0)));
}

void ManualClock::sleepFor(double seconds)
{
    std::lock_guard lock(mutex_);
    const double target = now_ + std::max(0.0, seconds);
    // A change may schedule further changes; keep going until none is due.
    while (!scheduled_.empty() && scheduled_.begin()->first <= target) {
        // The change is taken out before it runs, as it may schedule others; the recursive mutex
        // lets it call back in. From 10, sleepFor(5) with changes at 12 and 14 runs the first at
        // 12; if that schedules one with delay 1, it runs at 13, before the other.
        auto node = scheduled_.extract(scheduled_.begin());
        now_ = std::max(now_, node.key());
        node.mapped()();
    }
    now_ = target;
}

void ManualClock::schedule(double delay, std::function<void()> change)
{
    std::lock_guard lock(mutex_);
    scheduled_.emplace(now_ + std::max(0.0, delay), std::move(change));
}

int ManualClock::pendingChanges() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(scheduled_.size());
}

bool waitUntil(Clock& clock, double timeout, double interval, const std::function<bool()>& test)
{
    const double deadline = clock.now() + timeout;
    bool ok = test();
    // The interval is not cut at the deadline: timeout 1 and interval 0.4 test at 0, 0.4, 0.8 and
    // 1.2.
    while (!ok && clock.now() < deadline) {
        clock.sleepFor(interval);
        ok = test();
    }
    return ok;
}

} // namespace larkspan
