#include "platform/quit_signals.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace larkspan {

namespace {

int quitPipe[2] = { -1, -1 };
int deadlinePipe[2] = { -1, -1 };

void poke(int fd)
{
    if (fd < 0)
        return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
}

// How long the deadline's own words may take before the end goes ahead without them.
constexpr double deadlineWordsSeconds = 1.0;

// Runs `work` on a thread of its own; whether it finished within `seconds`. A thread that did
// not is left to the end of the process.
bool runForAtMost(const std::function<void()>& work, double seconds)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([work, done] {
        work();
        done->store(true);
    }).detach();
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done->load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done->load();
}

// A thread asleep in the kernel on a file system that hangs (frozen, a lost network share) keeps
// the process from being reaped until the system call returns, and with it every descriptor the
// threads share. Its sockets are let go before the end — the endpoint's port, the display and
// bus connections, the single-instance socket — so the tray icon and windows go, the port is
// free, and a new start finds no copy running. Files stay open: closing one on that file system
// could hang in turn.
void releaseSockets()
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return;
    const int own = ::dirfd(folder);
    std::vector<int> sockets;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == own)
            continue;
        struct stat info { };
        if (::fstat(int(fd), &info) == 0 && S_ISSOCK(info.st_mode))
            sockets.push_back(int(fd));
    }
    ::closedir(folder);
    for (const int fd : sockets) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

// Whether a thread of this process sleeps in the kernel where no signal reaches it ("D"): the
// end will not be complete until it wakes.
bool aThreadWaitsInTheKernel()
{
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return false;
    bool waiting = false;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        char path[96];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", entry->d_name);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char text[512];
        const ssize_t got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (got <= 0)
            continue;
        text[got] = '\0';
        // "tid (name) S …": the state follows the last parenthesis (a name may hold one).
        const char* paren = std::strrchr(text, ')');
        if (paren && paren[1] == ' ' && paren[2] == 'D')
            waiting = true;
    }
    ::closedir(tasks);
    return waiting;
}

void onSignal(int)
{
    const int saved = errno;
    poke(deadlinePipe[1]);
    poke(quitPipe[1]);
    errno = saved;
}

} // namespace

void watchQuitSignals(std::function<void()> onQuit)
{
    if (quitPipe[0] >= 0 || ::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onQuit = std::move(onQuit)] {
        char buffer[16];
        while (::read(quitPipe[0], buffer, sizeof buffer) > 0) { }
        onQuit();
    });
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

namespace platform {

void installQuitDeadline(double seconds, std::function<void()> onArmed, std::function<void()> onDeadline)
{
    if (deadlinePipe[0] >= 0 || ::pipe2(deadlinePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // The read end blocks: the thread sleeps in it until the quit begins.
    ::fcntl(deadlinePipe[0], F_SETFL, ::fcntl(deadlinePipe[0], F_GETFL) & ~O_NONBLOCK);
    std::thread([seconds, onArmed = std::move(onArmed), onDeadline = std::move(onDeadline)] {
        char byte = 0;
        while (::read(deadlinePipe[0], &byte, 1) < 0 && errno == EINTR) { }
        if (onArmed)
            onArmed();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        // The deadline's own words (a log line in the data folder) may hang as well, on a file
        // system that does: they get a moment on a thread of their own, and the end waits no more.
        bool said = true;
        if (onDeadline)
            said = runForAtMost(onDeadline, deadlineWordsSeconds);
        // A stream the stuck thread is writing to stays as it is rather than holding up the end.
        for (FILE* stream : { stdout, stderr }) {
            if (::ftrylockfile(stream) == 0) {
                ::fflush_unlocked(stream);
                ::funlockfile(stream);
            }
        }
        if (!said || aThreadWaitsInTheKernel())
            releaseSockets();
        ::_exit(0);
    }).detach();
}

void armQuitDeadline()
{
    poke(deadlinePipe[1]);
}

} // namespace platform

} // namespace larkspan
