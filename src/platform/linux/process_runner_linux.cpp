// Child processes with posix_spawn: the child gets a process group of its own (so SIGTERM
// reaches whatever the login shell started), the environment is handed over as a list, and
// one thread per child drains both pipes while it runs. A group is ended when its leader exits
// or is terminated, and at quit: SIGTERM, then SIGKILL to whatever ignored it.
#include "platform/process_runner.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <QFileInfo>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace larkspan::platform {

namespace {

QString describe(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// A NUL-terminated char* array over copies of the strings, built before spawning.
class CStrings {
public:
    explicit CStrings(const QStringList& list)
    {
        storage_.reserve(list.size());
        for (const auto& s : list)
            storage_.push_back(s.toUtf8());
        for (auto& s : storage_)
            pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
    }
    char* const* data() { return pointers_.data(); }

private:
    std::vector<QByteArray> storage_;
    std::vector<char*> pointers_;
};

class Pipe {
public:
    ~Pipe() { closeBoth(); }
    bool open()
    {
        if (::pipe2(fds_, O_CLOEXEC) != 0)
            return false;
        // Only our end is non-blocking: the flag is shared by every copy of a descriptor, and
        // the child's output must stay blocking.
        ::fcntl(fds_[0], F_SETFL, ::fcntl(fds_[0], F_GETFL) | O_NONBLOCK);
        return true;
    }
    int readEnd() const { return fds_[0]; }
    int writeEnd() const { return fds_[1]; }
    int takeReadEnd()
    {
        const int fd = fds_[0];
        fds_[0] = -1;
        return fd;
    }
    void closeWriteEnd()
    {
        if (fds_[1] >= 0)
            ::close(fds_[1]);
        fds_[1] = -1;
    }
    void closeBoth()
    {
        closeWriteEnd();
        if (fds_[0] >= 0)
            ::close(fds_[0]);
        fds_[0] = -1;
    }

private:
    int fds_[2] = { -1, -1 };
};

// True while a process of the group is alive. A member that has exited but is not yet collected
// by its parent (often pid 1 for what an agent left behind, which may take its time) still
// counts for kill(), so the members' states are read from /proc.
bool hasLiveMember(pid_t group)
{
    if (::kill(-group, 0) != 0 && errno == ESRCH)
        return false;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return true;
    bool live = false;
    while (dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char stat[512];
        const ssize_t n = ::read(fd, stat, sizeof stat - 1);
        ::close(fd);
        if (n <= 0)
            continue;
        stat[n] = '\0';
        // "pid (comm) state ppid pgrp …": the name may hold anything, so read after its last ')'.
        const char* end = std::strrchr(stat, ')');
        char state = 0;
        long parent = 0;
        long pgrp = 0;
        if (end && std::sscanf(end + 1, " %c %ld %ld", &state, &parent, &pgrp) == 3 && pgrp == group
            && state != 'Z' && state != 'X') {
            live = true;
            break;
        }
    }
    ::closedir(proc);
    return live;
}

class LinuxProcess;

// Every child still running, and every process group being ended. One thread sends the late
// SIGKILLs; it wakes only while a group is being ended.
//
// A group whose leader has exited can still be signalled by its id while any member lives (the
// id is not handed out again while the group exists), and ESRCH says the group is empty.
class ChildGroups {
public:
    static ChildGroups& shared()
    {
        // Never destroyed: the kill thread may still be waiting when the process exits.
        static auto* groups = new ChildGroups;
        return *groups;
    }

    void track(pid_t leader, const std::shared_ptr<LinuxProcess>& process)
    {
        std::lock_guard lock(mutex_);
        running_[leader] = process;
    }

    // The leader has been collected: whatever it left in its group is ended.
    void leaderCollected(pid_t leader)
    {
        const bool remains = sendTerm(leader);
        std::lock_guard lock(mutex_);
        running_.erase(leader);
        if (remains)
            schedule(leader);
        changed_.notify_all();
    }

    // SIGTERM to the group now; SIGKILL once `childGroupKillDelay` seconds have passed since its
    // first SIGTERM, if anything remains.
    void end(pid_t group)
    {
        if (!sendTerm(group))
            return;
        std::lock_guard lock(mutex_);
        schedule(group);
        changed_.notify_all();
    }

    void endAll();

    bool waitUntilEmpty(double seconds)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
            [this] { return running_.empty() && pending_.empty(); });
    }

private:
    using Clock = std::chrono::steady_clock;

    // False when nothing of the group is left alive.
    static bool sendTerm(pid_t group)
    {
        if (::kill(-group, SIGTERM) != 0 && errno == ESRCH)
            return false;
        return hasLiveMember(group);
    }

    void schedule(pid_t group)
    {
        const auto killAt = Clock::now()
            + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(childGroupKillDelay));
        pending_.try_emplace(group, killAt); // a group already being ended keeps its deadline
        if (!killer_) {
            killer_ = true;
            std::thread([this] { killLoop(); }).detach();
        }
    }

    void killLoop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (pending_.empty())
                changed_.wait(lock, [this] { return !pending_.empty(); });
            else
                changed_.wait_for(lock, std::chrono::milliseconds(50));
            const auto now = Clock::now();
            bool removed = false;
            for (auto it = pending_.begin(); it != pending_.end();) {
                const pid_t group = it->first;
                if (!hasLiveMember(group)) {
                    it = pending_.erase(it);
                    removed = true;
                } else if (now >= it->second) {
                    // Nothing outlives this; the group is done with.
                    ::kill(-group, SIGKILL);
                    it = pending_.erase(it);
                    removed = true;
                } else {
                    ++it;
                }
            }
            if (removed)
                changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<pid_t, std::weak_ptr<LinuxProcess>> running_;
    std::map<pid_t, Clock::time_point> pending_;
    bool killer_ = false;
};

class LinuxProcess : public RunningProcess {
public:
    explicit LinuxProcess(pid_t pid)
        : pid_(pid)
    {
    }

    qint64 pid() const override { return pid_; }

    bool isRunning() const override
    {
        std::lock_guard lock(mutex_);
        return !collected_;
    }

    void terminate() override
    {
        // Under the lock that collection takes: once the child is collected its id may be
        // reused, so this object never signals after that (the group's ending then belongs
        // to the collection).
        std::lock_guard lock(mutex_);
        if (!collected_)
            ChildGroups::shared().end(pid_);
    }

    // True once the child has exited (and is collected), with its wait status.
    bool tryCollect(int* waitStatus)
    {
        std::lock_guard lock(mutex_);
        if (collected_)
            return true;
        const pid_t r = ::waitpid(pid_, waitStatus, WNOHANG);
        if (r == pid_ || (r < 0 && errno == ECHILD)) {
            collected_ = true;
            return true;
        }
        return false;
    }

private:
    const pid_t pid_;
    mutable std::mutex mutex_;
    bool collected_ = false;
};

void ChildGroups::endAll()
{
    std::vector<std::shared_ptr<LinuxProcess>> running;
    std::vector<pid_t> pending;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [leader, process] : running_) {
            if (auto alive = process.lock())
                running.push_back(std::move(alive));
        }
        for (const auto& [group, killAt] : pending_)
            pending.push_back(group);
    }
    for (const auto& process : running)
        process->terminate();
    for (pid_t group : pending)
        end(group);
}

// Reads what is there without blocking; false once the pipe reached its end (or failed).
bool readAvailable(int fd, QByteArray& into)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, n);
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

void drainUntilExit(
    std::shared_ptr<LinuxProcess> process, int outFd, int errFd, ProcessRunner::ExitHandler onExit)
{
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(process->pid()), 0));
    ProcessExit exit;
    int fds[2] = { outFd, errFd };
    QByteArray* sinks[2] = { &exit.standardOutput, &exit.standardError };
    int waitStatus = 0;

    while (!process->tryCollect(&waitStatus)) {
        pollfd polled[3];
        int count = 0;
        for (int fd : fds) {
            if (fd >= 0)
                polled[count++] = { fd, POLLIN, 0 };
        }
        if (pidFd >= 0)
            polled[count++] = { pidFd, POLLIN, 0 };
        // Without a pidfd (old kernels) the exit is noticed by looking every 50 ms.
        ::poll(polled, count, pidFd >= 0 ? -1 : 50);
        for (int i = 0; i < 2; ++i) {
            if (fds[i] >= 0 && !readAvailable(fds[i], *sinks[i])) {
                ::close(fds[i]);
                fds[i] = -1;
            }
        }
    }
    // What the child wrote before it exited is in the pipes now. Something it left running may
    // hold them open for ever, so take what is there rather than wait for their end.
    for (int i = 0; i < 2; ++i) {
        if (fds[i] >= 0) {
            readAvailable(fds[i], *sinks[i]);
            ::close(fds[i]);
        }
    }
    if (pidFd >= 0)
        ::close(pidFd);
    ChildGroups::shared().leaderCollected(static_cast<pid_t>(process->pid()));

    if (WIFSIGNALED(waitStatus)) {
        exit.signalled = true;
        exit.status = WTERMSIG(waitStatus);
    } else if (WIFEXITED(waitStatus)) {
        exit.status = WEXITSTATUS(waitStatus);
    }
    onExit(exit);
}

class LinuxProcessRunner : public ProcessRunner {
public:
    Launch start(const ProcessSpec& spec, ExitHandler onExit) override
    {
        Pipe out;
        Pipe err;
        if (!out.open() || !err.open())
            return { nullptr, describe(errno) };

        QStringList argv = spec.arguments;
        argv.prepend(spec.program);
        CStrings args(argv);
        CStrings env(spec.environment);
        const QByteArray program = spec.program.toUtf8();

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out.writeEnd(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err.writeEnd(), STDERR_FILENO);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        // Dispositions this process set (an ignored SIGPIPE, say) must not reach the agent.
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        pid_t pid = -1;
        const int rc
            = ::posix_spawn(&pid, program.constData(), &actions, &attributes, args.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (rc != 0)
            return { nullptr, describe(rc) };

        out.closeWriteEnd();
        err.closeWriteEnd();
        auto process = std::make_shared<LinuxProcess>(pid);
        ChildGroups::shared().track(pid, process);
        std::thread(drainUntilExit, process, out.takeReadEnd(), err.takeReadEnd(), std::move(onExit))
            .detach();
        return { process, {} };
    }
};

bool isExecutable(const QString& path)
{
    return !path.isEmpty() && ::access(path.toUtf8().constData(), X_OK) == 0;
}

} // namespace

ProcessRunner& processRunner()
{
    static LinuxProcessRunner runner;
    return runner;
}

void endEveryChildGroup()
{
    ChildGroups::shared().endAll();
}

bool waitForChildGroups(double seconds)
{
    return ChildGroups::shared().waitUntilEmpty(seconds);
}

QString loginShellProgram()
{
    const QString zsh = QStringLiteral("/bin/zsh");
    if (isExecutable(zsh))
        return zsh;
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_shell) {
        const QString shell = QString::fromLocal8Bit(found->pw_shell);
        if (isExecutable(shell))
            return shell;
    }
    return QStringLiteral("/bin/sh");
}

} // namespace larkspan::platform
