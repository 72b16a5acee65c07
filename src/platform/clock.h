#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <QDateTime>

namespace larkspan {

// Time as the engines see it. Engines never sleep for real: they call sleepFor(), so a test
// with a ManualClock runs a 5 s deadline in no time.
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic seconds since an arbitrary start.
    virtual double now() const = 0;
    // The wall-clock moment (for log lines and file names).
    virtual QDateTime wallNow() const = 0;
    virtual void sleepFor(double seconds) = 0;
};

class SteadyClock : public Clock {
public:
    double now() const override;
    QDateTime wallNow() const override;
    void sleepFor(double seconds) override;
};

// The process's real clock.
Clock& steadyClock();

// Virtual time for tests and the simulated desktop. sleepFor() advances it and runs, in time
// order, every change scheduled to happen by then.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2025, 3, 4), QTime(9, 15, 30), Qt::UTC));

    double now() const override;
    QDateTime wallNow() const override;
    void sleepFor(double seconds) override;
    void advance(double seconds) { sleepFor(seconds); }

    // Runs `change` once virtual time reaches now() + delay.
    void schedule(double delay, std::function<void()> change);
    int pendingChanges() const;

private:
    mutable std::recursive_mutex mutex_;
    QDateTime start_;
    double now_ = 0;
    std::multimap<double, std::function<void()>> scheduled_;
};

// The one wait of the engines: test, and while the test fails and the deadline (now + timeout)
// is not past, sleep `interval` and test again. Answers the last test's outcome.
bool waitUntil(Clock& clock, double timeout, double interval, const std::function<bool()>& test);

} // namespace larkspan
