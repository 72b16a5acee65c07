#include "platform/quit_signals.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <thread>
#include <unistd.h>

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
        if (onDeadline)
            onDeadline();
        // A stream the stuck thread is writing to stays as it is rather than holding up the end.
        for (FILE* stream : { stdout, stderr }) {
            if (::ftrylockfile(stream) == 0) {
                ::fflush_unlocked(stream);
                ::funlockfile(stream);
            }
        }
        ::_exit(0);
    }).detach();
}

void armQuitDeadline()
{
    poke(deadlinePipe[1]);
}

} // namespace platform

} // namespace larkspan
