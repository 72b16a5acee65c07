#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace larkspan::platform {

// One thread's event loop over epoll: the descriptors it watches, deadlines, and work handed
// over from other threads. Qt's own event loop adds and removes a poll source (and wakes
// itself) for every socket notifier; a server that opens and closes a connection per request
// pays that several times a request, and this loop pays one system call at most.
//
// Everything but post() and quit() is called on the loop's own thread.
class StreamLoop {
public:
    using Clock = std::chrono::steady_clock;

    // Told when a watched descriptor is ready. An error or hang-up counts as ready for whatever
    // is watched, so the next read or write reports it.
    class Watcher {
    public:
        virtual void ready(bool readable, bool writable) = 0;

    protected:
        ~Watcher() = default;
    };

    // One descriptor's registration, kept by its owner.
    struct Watch {
        int descriptor = -1;
        Watcher* watcher = nullptr;
        std::uint32_t events = 0; // what the loop watches now
    };

    // A pending deadline; an empty one (id 0) is none.
    struct Deadline {
        Clock::time_point when;
        std::uint64_t id = 0;
        explicit operator bool() const { return id != 0; }
    };

    StreamLoop();
    ~StreamLoop(); // drops work that has not run
    StreamLoop(const StreamLoop&) = delete;
    StreamLoop& operator=(const StreamLoop&) = delete;

    bool isValid() const { return epoll_ >= 0 && wake_ >= 0; }

    // Watches for reading and/or writing; neither stops watching (do that before closing the
    // descriptor: a copy of it in a child being started would keep it watched). False when the
    // kernel refused, and nothing is watched then. Watching a descriptor with exclusive set wakes
    // only some of the loops that watch it (a listening socket shared by several loops); such a
    // watch cannot be changed, only ended.
    bool update(Watch& watch, bool read, bool write, bool exclusive = false);

    // Runs fire at when unless cancelled first.
    Deadline at(Clock::time_point when, std::function<void()> fire);
    Deadline after(double seconds, std::function<void()> fire);
    void cancel(Deadline& deadline);

    // Runs work once the events at hand are handled: for what must not happen while a caller
    // is still on the stack (deleting it).
    void later(std::function<void()> work);

    // Any thread: runs work on the loop's thread, in the order posted. Work posted after the
    // loop has ended never runs.
    void post(std::function<void()> work);

    // Runs until quit(); then returns, leaving what was posted and not yet run.
    void run();
    // Any thread.
    void quit();

private:
    void wakeUp();
    void runPosted();
    int timeoutMs() const;
    void fireDueDeadlines();

    int epoll_ = -1;
    int wake_ = -1; // eventfd: posted work waits, or quit
    std::atomic<bool> quit_ { false };

    std::uint64_t nextDeadline_ = 1;
    std::map<std::pair<Clock::time_point, std::uint64_t>, std::function<void()>> deadlines_;
    std::vector<std::function<void()>> later_;

    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
    bool wakePending_ = false; // the eventfd has been written and not yet read
};

} // namespace larkspan::platform
