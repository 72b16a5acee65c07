/*
 * Runs one thread's event loop over epoll. Each turn of run() waits for readiness or the nearest
 * deadline, calls the ready watchers, then runs posted work, due deadlines and finally the work
 * left by later(). post() hands work over from other threads under a mutex and wakes the loop
 * through an eventfd; later() and the deadlines take no lock, so they belong to the loop's own
 * thread.
 */
#include "platform/stream_loop.h"

#include <array>
#include <cerrno>
#include <climits>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace larkspan::platform {

StreamLoop::StreamLoop()
    : epoll_(::epoll_create1(EPOLL_CLOEXEC))
    , wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (!isValid())
        return;
    // The wake-up descriptor is the one registration without a watcher.
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event) != 0) {
        ::close(wake_);
        wake_ = -1;
    }
}

StreamLoop::~StreamLoop()
{
    if (wake_ >= 0)
        ::close(wake_);
    if (epoll_ >= 0)
        ::close(epoll_);
}

// watch.events mirrors what epoll holds, with 0 meaning unregistered. Going from 0 to read adds
// the descriptor, read to write modifies it, and back to 0 removes it. A change of exclusive alone
// does nothing.
bool StreamLoop::update(Watch& watch, bool read, bool write, bool exclusive)
{
    const std::uint32_t wanted = (read ? EPOLLIN : 0u) | (write ? EPOLLOUT : 0u);
    if (wanted == watch.events)
        return true;
    epoll_event event {};
    event.events = wanted | (exclusive ? EPOLLEXCLUSIVE : 0u);
    event.data.ptr = watch.watcher;
    const int operation = watch.events == 0 ? EPOLL_CTL_ADD : wanted == 0 ? EPOLL_CTL_DEL : EPOLL_CTL_MOD;
    // A failed removal still counts as done, so the watch ends up unregistered either way.
    if (::epoll_ctl(epoll_, operation, watch.descriptor, &event) != 0 && operation != EPOLL_CTL_DEL)
        return false;
    watch.events = wanted;
    return true;
}

StreamLoop::Deadline StreamLoop::at(Clock::time_point when, std::function<void()> fire)
{
    // The id keeps keys unique: two deadlines for the same instant both stay in the map and fire
    // in the order they were made.
    const Deadline deadline { when, nextDeadline_++ };
    deadlines_.emplace(std::make_pair(when, deadline.id), std::move(fire));
    return deadline;
}

StreamLoop::Deadline StreamLoop::after(double seconds, std::function<void()> fire)
{
    const auto delay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    return at(Clock::now() + delay, std::move(fire));
}

void StreamLoop::cancel(Deadline& deadline)
{
    if (!deadline)
        return;
    deadlines_.erase(std::make_pair(deadline.when, deadline.id));
    deadline = {};
}

void StreamLoop::later(std::function<void()> work)
{
    // Runs after the turn's whole batch of events, which holds raw watcher pointers, so a watcher
    // can be deleted from here.
    later_.push_back(std::move(work));
}

void StreamLoop::post(std::function<void()> work)
{
    bool wake = false;
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(work));
        // Only the first post since the last drain writes to the eventfd; three quick posts cost
        // one wake-up.
        wake = !wakePending_;
        wakePending_ = true;
    }
    if (wake)
        wakeUp();
}

void StreamLoop::quit()
{
    quit_ = true;
    wakeUp();
}

void StreamLoop::wakeUp()
{
    const std::uint64_t one = 1;
    ssize_t written;
    do {
        written = ::write(wake_, &one, sizeof one);
    } while (written < 0 && errno == EINTR);
}

void StreamLoop::runPosted()
{
    std::uint64_t count;
    while (::read(wake_, &count, sizeof count) < 0 && errno == EINTR) { }
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(postedMutex_);
        // Swapped out so the steps run without the mutex and may post again. Clearing the flag
        // under the same lock makes such a post wake the loop.
        work.swap(posted_);
        wakePending_ = false;
    }
    for (auto& step : work)
        step();
}

int StreamLoop::timeoutMs() const
{
    if (!later_.empty())
        return 0;
    if (deadlines_.empty())
        return -1;
    const auto left = deadlines_.begin()->first.first - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    // Rounded up: waking a little early would only spin until the deadline.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

void StreamLoop::fireDueDeadlines()
{
    if (deadlines_.empty())
        return;
    const auto now = Clock::now();
    while (!deadlines_.empty() && deadlines_.begin()->first.first <= now) {
        auto fire = std::move(deadlines_.begin()->second);
        // Erased before the call, so the callback can add or cancel deadlines freely.
        deadlines_.erase(deadlines_.begin());
        fire();
    }
}

void StreamLoop::run()
{
    std::array<epoll_event, 64> events;
    while (!quit_) {
        const int count = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), timeoutMs());
        if (count < 0 && errno != EINTR)
            return; // the epoll descriptor itself is gone: nothing more can be served
        bool posted = false;
        for (int i = 0; i < count; ++i) {
            auto* watcher = static_cast<Watcher*>(events[i].data.ptr);
            if (!watcher) {
                posted = true;
                continue;
            }
            const std::uint32_t what = events[i].events;
            // Errors and hang-ups count as both directions, so a watcher waiting for either one
            // learns of them from its next read or write.
            const bool failed = what & (EPOLLERR | EPOLLHUP);
            watcher->ready(failed || (what & EPOLLIN), failed || (what & EPOLLOUT));
        }
        if (posted)
            runPosted();
        fireDueDeadlines();
        // Whatever these leave for later waits for the next turn, which then does not block.
        std::vector<std::function<void()>> work;
        work.swap(later_);
        for (auto& step : work)
            step();
    }
}

} // namespace larkspan::platform
