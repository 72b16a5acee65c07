/*
 * Runs closures on the main Qt thread, on serial queues with a thread each, or on thread pools. A
 * serial queue keeps immediate and delayed work in one list under a mutex; its thread takes out
 * one due item at a time, runs it unlocked, then looks again or sleeps. Delayed work carries a
 * shared cancel flag that is read just before the work would start. The repeating timer builds on
 * a queue's delayed work, arming one shot after another, so its queue must outlive it while it
 * runs.
 */
#include "platform/dispatch.h"

#include <algorithm>
#include <chrono>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace larkspan::dispatch {

namespace {

// A steady clock, so setting the system time neither hastens nor holds back queued work.
double monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Set once by each queue's own thread; it stays null on other threads, which is how isCurrent()
// tells them apart.
thread_local const SerialQueue* currentSerialQueue = nullptr;

} // namespace

Cancellable::Cancellable()
    : cancelled_(std::make_shared<std::atomic<bool>>(false))
{
}

void Cancellable::cancel() const
{
    cancelled_->store(true);
}

bool Cancellable::isCancelled() const
{
    return cancelled_->load();
}

// ---- main queue

void MainQueue::async(Work work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

Cancellable MainQueue::after(double seconds, Work work)
{
    Cancellable handle;
    // Rounds to the nearest millisecond, and a negative delay counts as zero: 0.0016 s gives 1.6 +
    // 0.5, cut to 2 ms.
    const int ms = static_cast<int>(std::max(0.0, seconds) * 1000.0 + 0.5);
    // The timer is made on the main thread, whose event loop fires it, so the caller needs no
    // event loop. The delay counts from when this hop runs, not from the call.
    async([handle, ms, work = std::move(work)]() mutable {
        QTimer::singleShot(ms, QCoreApplication::instance(), [handle, work = std::move(work)] {
            if (!handle.isCancelled())
                work();
        });
    });
    return handle;
}

void MainQueue::sync(const Work& work)
{
    // A blocking queued call to one's own thread would deadlock, hence the direct call.
    if (isCurrent()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&work] { work(); }, Qt::BlockingQueuedConnection);
}

bool MainQueue::isCurrent() const
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

MainQueue& main()
{
    static MainQueue queue;
    return queue;
}

// ---- serial queues

SerialQueue::SerialQueue(QString label)
    : label_(std::move(label))
    , thread_([this] { run(); })
{
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Delayed work that is not yet due will never run: drop it rather than wait for it.
        std::erase_if(items_, [](const Item& item) { return item.due > 0; });
    }
    wake_.notify_all();
    thread_.join();
}

void SerialQueue::async(Work work)
{
    {
        std::lock_guard lock(mutex_);
        items_.push_back({ 0, std::move(work) });
    }
    wake_.notify_all();
}

Cancellable SerialQueue::after(double seconds, Work work)
{
    Cancellable handle;
    {
        std::lock_guard lock(mutex_);
        // The due time is absolute: 2.5 s asked at 100.0 is stored as 102.5. Immediate work is
        // stored with 0, which is already due.
        items_.push_back({ monotonicSeconds() + std::max(0.0, seconds), [handle, work = std::move(work)] {
                              if (!handle.isCancelled())
                                  work();
                          } });
    }
    wake_.notify_all();
    return handle;
}

void SerialQueue::sync(const Work& work)
{
    if (isCurrent()) {
        work();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneWake;
    bool done = false;
    async([&] {
        work();
        // Notifying under the lock keeps the waiter from returning, and destroying these locals,
        // before notify_all() is finished.
        std::lock_guard lock(doneMutex);
        done = true;
        doneWake.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneWake.wait(lock, [&] { return done; });
}

bool SerialQueue::isCurrent() const
{
    return currentSerialQueue == this;
}

bool SerialQueue::isIdle() const
{
    std::lock_guard lock(mutex_);
    // Delayed work whose time has not come does not count, so a queue holding only that is idle.
    const bool onlyLater = std::all_of(items_.begin(), items_.end(),
        [now = monotonicSeconds()](const Item& item) { return item.due > now; });
    return !busy_ && onlyLater;
}

void SerialQueue::run()
{
    currentSerialQueue = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        // The first item that is due, keeping order among those that are.
        const double now = monotonicSeconds();
        // List order decides, not due time: at 6.0, an item due at 5 that was queued before one
        // due at 3 runs first.
        auto due
            = std::find_if(items_.begin(), items_.end(), [now](const Item& item) { return item.due <= now; });
        if (due != items_.end()) {
            Work work = std::move(due->work);
            items_.erase(due);
            busy_ = true;
            // Unlocked so the work can itself queue more; busy_ keeps isIdle() false meanwhile, as
            // the item has left the list.
            lock.unlock();
            work();
            lock.lock();
            busy_ = false;
            continue;
        }
        if (stopping_ && items_.empty())
            return;
        if (items_.empty()) {
            wake_.wait(lock);
        } else {
            double next = items_.front().due;
            for (const Item& item : items_)
                next = std::min(next, item.due);
            // Nothing is due here, so the wait is positive: 102.5 - 100.0 sleeps 2.5 s. Newly
            // queued work wakes it sooner, and the loop then works out the wait afresh.
            wake_.wait_for(lock, std::chrono::duration<double>(next - now));
        }
    }
}

void moveToMainThread(QObject* object)
{
    if (auto* app = QCoreApplication::instance())
        object->moveToThread(app->thread());
}

// ---- global pool

void global(Work work)
{
    QThreadPool::globalInstance()->start(std::move(work));
}

// ---- parallel parts

namespace {

QThreadPool& partsPool()
{
    // Never destroyed: a helper may still be winding down when the process exits.
    static QThreadPool& pool = []() -> QThreadPool& {
        auto* created = new QThreadPool;
        created->setObjectName(QStringLiteral("larkspan.parts"));
        // One core is left for the calling thread: 8 cores give 3 helpers, 2 give 1, and a single
        // core still gives 1.
        created->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 3));
        return *created;
    }();
    return pool;
}

} // namespace

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& part)
{
    if (count <= 1) {
        if (count == 1)
            part(0);
        return;
    }
    // A helper that starts after every part is taken finds nothing to do and touches only this
    // shared state, never the caller's `part`, which may be gone by then.
    struct State {
        std::size_t count;
        const std::function<void(std::size_t)>* part;
        std::atomic<std::size_t> next { 0 };
        std::atomic<std::size_t> done { 0 };
        std::mutex mutex;
        std::condition_variable allDone;
    };
    auto state = std::make_shared<State>();
    state->count = count;
    state->part = &part;
    auto work = [](State& s) {
        // Each index is claimed by one atomic step, so no part runs twice; with count 4, whoever
        // draws 4 or more stops.
        for (std::size_t i; (i = s.next.fetch_add(1)) < s.count;) {
            (*s.part)(i);
            if (s.done.fetch_add(1) + 1 == s.count) {
                // Taking the mutex keeps this notice from falling between the caller's check of
                // the count and its going to sleep, where it would be lost.
                const std::lock_guard lock(s.mutex);
                s.allDone.notify_all();
            }
        }
    };
    for (std::size_t helper = 1; helper < count; ++helper) {
        if (!partsPool().tryStart([state, work] { work(*state); }))
            break;
    }
    work(*state);
    std::unique_lock lock(state->mutex);
    // Parts claimed by helpers may still be running once the caller finds none left to take.
    state->allDone.wait(lock, [&] { return state->done == count; });
}

// ---- repeating timer

struct RepeatingTimer::State {
    std::atomic<bool> running { true };
    SerialQueue* queue;
    double interval;
    Work work;
};

namespace {

void arm(const std::weak_ptr<RepeatingTimer::State>& weak, double delay)
{
    auto state = weak.lock();
    if (!state || !state->running)
        return;
    state->queue->after(delay, [weak] {
        // The strong pointer keeps the state alive through the work, even if the work stops its
        // own timer.
        auto state = weak.lock();
        if (!state || !state->running)
            return;
        state->work();
        // Armed only after the work returns, so runs never overlap: an interval of 1 s with work
        // of 0.3 s starts about every 1.3 s.
        arm(weak, state->interval);
    });
}

} // namespace

RepeatingTimer::~RepeatingTimer()
{
    stop();
}

void RepeatingTimer::start(SerialQueue& queue, double first, double interval, Work work)
{
    stop();
    state_ = std::make_shared<State>();
    state_->queue = &queue;
    state_->interval = interval;
    state_->work = std::move(work);
    arm(state_, first);
}

void RepeatingTimer::stop()
{
    if (state_) {
        // Dropping the pointer is not enough, since a callback may hold the state at this moment;
        // the flag keeps it from arming again. Work already under way is not waited for.
        state_->running = false;
        state_.reset();
    }
}

bool RepeatingTimer::isRunning() const
{
    return state_ && state_->running;
}

} // namespace larkspan::dispatch
