#include "platform/quit_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace larkspan {

namespace {

// Each pipe is one wake-up: the quit signal for the main thread's event loop, the arming of the
// deadline, the deadline thread's word to its helper, and the helper's word back.
int quitPipe[2] = { -1, -1 };
int armPipe[2] = { -1, -1 };
int helperPipe[2] = { -1, -1 };
int donePipe[2] = { -1, -1 };

std::atomic<bool> signalled { false };

// What installQuitDeadline() gives the deadline, published once and never freed.
struct DeadlineParts {
    double seconds = platform::defaultQuitDeadlineSeconds;
    std::function<void()> onArmed;
    std::function<void()> onDeadline;
};
std::atomic<const DeadlineParts*> installedParts { nullptr };

// How long the deadline's own words may take before the end goes ahead without them.
constexpr int deadlineWordsMs = 1000;

sigset_t quitSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void poke(int fd, char byte = 1)
{
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
}

// The read end blocks (a thread sleeps in it), the write end never does.
bool makePipe(int (&ends)[2], bool blockingRead)
{
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    if (blockingRead)
        ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) & ~O_NONBLOCK);
    return true;
}

char waitForByte(int fd)
{
    char byte = 0;
    while (::read(fd, &byte, 1) < 0 && errno == EINTR) { }
    return byte;
}

timespec after(const timespec& start, long long ms)
{
    timespec at = start;
    at.tv_sec += time_t(ms / 1000);
    at.tv_nsec += long(ms % 1000) * 1000000L;
    if (at.tv_nsec >= 1000000000L) {
        at.tv_sec += 1;
        at.tv_nsec -= 1000000000L;
    }
    return at;
}

void sleepUntil(const timespec& until)
{
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) { }
}

// Whether `fd` became readable within `ms`.
bool readableWithin(int fd, int ms)
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const timespec until = after(now, ms);
    for (;;) {
        pollfd ready { fd, POLLIN, 0 };
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long left
            = (until.tv_sec - now.tv_sec) * 1000LL + (until.tv_nsec - now.tv_nsec) / 1000000L;
        if (left <= 0)
            return false;
        const int got = ::poll(&ready, 1, int(left));
        if (got > 0)
            return true;
        if (got == 0 || errno != EINTR)
            return false;
    }
}

// A thread asleep in the kernel on a file system that hangs (frozen, a lost network share) keeps
// the process from being reaped until its system call returns, and with it every descriptor the
// threads share. The sockets go before the end — the endpoint's port, the display and bus
// connections, the single-instance socket — so the tray icon and windows go, the port is free, and
// a new start finds no copy answering. A descriptor is asked only whether it is a socket, which
// the kernel answers from the descriptor itself without reaching any file system; files stay open.
void releaseSockets()
{
    rlimit limit {};
    const int highest = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < (1u << 20)
        ? int(limit.rlim_cur)
        : 1 << 20;
    for (int fd = 3; fd < highest; ++fd) {
        int type = 0;
        socklen_t size = sizeof type;
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0)
            continue;
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

// Runs what the deadline's callers asked for, where it may block without holding up the end: the
// start of the quit, then the deadline's words and the standard streams.
void runHelper()
{
    if (waitForByte(helperPipe[0]) != 'a')
        return;
    const DeadlineParts* parts = installedParts.load(std::memory_order_acquire);
    if (parts && parts->onArmed)
        parts->onArmed();
    if (waitForByte(helperPipe[0]) != 'd')
        return;
    parts = installedParts.load(std::memory_order_acquire);
    if (parts && parts->onDeadline)
        parts->onDeadline();
    // A stream another thread is writing to stays as it is rather than holding up the end.
    for (FILE* stream : { stdout, stderr }) {
        if (::ftrylockfile(stream) == 0) {
            ::fflush_unlocked(stream);
            ::funlockfile(stream);
        }
    }
    poke(donePipe[1]);
}

// From the arming on, only system calls that return by themselves: a sleep, a write to a pipe of
// its own, a bounded wait, the sockets, the end.
void runDeadline()
{
    waitForByte(armPipe[0]);
    timespec armedAt {};
    ::clock_gettime(CLOCK_MONOTONIC, &armedAt);
    const DeadlineParts* parts = installedParts.load(std::memory_order_acquire);
    const double seconds = parts ? parts->seconds : platform::defaultQuitDeadlineSeconds;
    poke(helperPipe[1], 'a');
    sleepUntil(after(armedAt, (long long)(seconds * 1000.0)));
    poke(helperPipe[1], 'd');
    readableWithin(donePipe[0], deadlineWordsMs);
    releaseSockets();
    ::_exit(0);
}

void runSignalWaiter()
{
    const sigset_t set = quitSignalSet();
    for (;;) {
        int signal = 0;
        if (::sigwait(&set, &signal) != 0)
            continue;
        signalled.store(true);
        platform::armQuitDeadline();
        poke(quitPipe[1]);
    }
}

// A program this one starts gets the signals' usual effect back. Qt's own child processes and
// posix_spawn set the mask themselves; this covers a plain fork (a library starting a helper).
void unblockInChild()
{
    const sigset_t set = quitSignalSet();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace

void watchQuitSignals(std::function<void()> onQuit)
{
    platform::waitForQuitSignals();
    if (quitPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onQuit = std::move(onQuit)] {
        char buffer[16];
        while (::read(quitPipe[0], buffer, sizeof buffer) > 0) { }
        onQuit();
    });
}

namespace platform {

void blockQuitSignals()
{
    const sigset_t set = quitSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void unblockQuitSignals()
{
    unblockInChild();
}

void waitForQuitSignals()
{
    if (quitPipe[0] >= 0)
        return;
    if (!makePipe(quitPipe, false) || !makePipe(armPipe, true) || !makePipe(helperPipe, true)
        || !makePipe(donePipe, false))
        return;
    // Should a thread have started before blockQuitSignals(), this one at least takes no signal.
    blockQuitSignals();
    static bool unblockRegistered = ::pthread_atfork(nullptr, nullptr, unblockInChild) == 0;
    (void)unblockRegistered;
    std::thread(runHelper).detach();
    std::thread(runDeadline).detach();
    std::thread(runSignalWaiter).detach();
}

bool quitSignalled()
{
    return signalled.load();
}

void installQuitDeadline(double seconds, std::function<void()> onArmed, std::function<void()> onDeadline)
{
    waitForQuitSignals();
    auto* parts = new DeadlineParts { seconds, std::move(onArmed), std::move(onDeadline) };
    const DeadlineParts* none = nullptr;
    if (!installedParts.compare_exchange_strong(none, parts, std::memory_order_acq_rel))
        delete parts;
}

void armQuitDeadline()
{
    poke(armPipe[1]);
}

} // namespace platform

} // namespace larkspan
