#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <QString>

class QObject;
#include <thread>

namespace larkspan::dispatch {

using Work = std::function<void()>;

// A handle to delayed or repeating work; cancel() before it runs and it never runs.
class Cancellable {
public:
    Cancellable();
    void cancel() const;
    bool isCancelled() const;

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

// The main queue: the Qt event loop of the application object's thread.
class MainQueue {
public:
    void async(Work work);
    Cancellable after(double seconds, Work work);
    // Runs work on the main thread and waits for it. Called on the main thread it runs at once.
    void sync(const Work& work);
    bool isCurrent() const;
};
MainQueue& main();

// A named queue that runs its work one item at a time, in order, on a thread of its own.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    ~SerialQueue(); // finishes what was queued, then stops its thread
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return label_; }
    void async(Work work);
    Cancellable after(double seconds, Work work);
    void sync(const Work& work);
    bool isCurrent() const;
    // True while nothing is queued or running.
    bool isIdle() const;

private:
    struct Item {
        double due;
        Work work;
    };
    void run();

    QString label_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> items_;
    bool stopping_ = false;
    bool busy_ = false;
    std::thread thread_;
};

// Hands a QObject to the main thread (when an application object exists), so its signals and
// timers live there even when a background queue created it.
void moveToMainThread(QObject* object);

// A QObject that lives as long as the process and belongs to the main thread, made on first use
// from whichever thread asks first. Never destroyed: a QObject must not outlive the application
// object in a static's exit handler.
template <typename T> T& mainThreadSingleton()
{
    static T* instance = [] {
        auto* created = new T;
        moveToMainThread(created);
        return created;
    }();
    return *instance;
}

// The shared pool for work with no order (QThreadPool).
void global(Work work);

// Runs part(0) … part(count - 1), each once, and returns when all have run: on the calling
// thread and on the free threads of a small pool kept for splitting one task across cores
// (at most three, fewer on a machine with fewer cores). The calling thread takes every part no
// free thread starts, so a busy pool makes it no slower than running the parts in a loop.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& part);

// Fires work on a queue first after `first` seconds and then every `interval` seconds until
// stopped. Cancelled work is never started once stop() returns.
class RepeatingTimer {
public:
    ~RepeatingTimer();
    void start(SerialQueue& queue, double first, double interval, Work work);
    void stop();
    bool isRunning() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace larkspan::dispatch
