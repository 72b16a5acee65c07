#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace larkspan::platform {

// Linux refuses one environment string (NAME=value and its terminating NUL) or one argument
// longer than this; such a child never starts ("Argument list too long").
inline constexpr qsizetype maxEnvironmentEntryBytes = 128 * 1024;

// True when NAME=value fits in one environment string.
bool fitsEnvironment(const QString& name, const QString& value);

struct ProcessSpec {
    QString program;
    QStringList arguments;
    // The child's whole environment, one NAME=value per entry. Outside text reaches the child
    // here, never inside a command line.
    QStringList environment;
};

struct ProcessExit {
    // The exit code, or the signal's number for a child ended by a signal.
    int status = 0;
    bool signalled = false;
    QByteArray standardOutput;
    QByteArray standardError;
};

// Seconds from the SIGTERM that ends a child's process group to the SIGKILL for whatever in it
// ignored that.
inline constexpr double childGroupKillDelay = 2.0;

// A started child. It leads a process group of its own, so whatever it starts goes with it.
class RunningProcess {
public:
    virtual ~RunningProcess() = default;
    virtual qint64 pid() const = 0;
    // True until the child has exited and been collected.
    virtual bool isRunning() const = 0;
    // SIGTERM to the child's whole process group while the child is running, and SIGKILL to
    // whatever remains of the group `childGroupKillDelay` seconds later; otherwise nothing.
    virtual void terminate() = 0;
};

struct Launch {
    std::shared_ptr<RunningProcess> process; // null when the child could not be started
    QString error; // the system's description of why, when it could not
};

class ProcessRunner {
public:
    using ExitHandler = std::function<void(const ProcessExit&)>;
    virtual ~ProcessRunner() = default;

    // Starts the child with both output pipes drained to their end on a thread of its own, so a
    // child writing more than a pipe holds never stalls. `onExit` runs on that thread once the
    // child has exited, with everything it wrote. Standard input is inherited. Whatever the
    // child left running in its process group is ended when it exits (SIGTERM, then SIGKILL
    // `childGroupKillDelay` seconds later to what remains), so nothing outlives its run.
    virtual Launch start(const ProcessSpec& spec, ExitHandler onExit) = 0;
};

// The system's runner (real child processes).
ProcessRunner& processRunner();

// At quit: ends the process group of every child still running and of every child whose group
// is still being ended (SIGTERM now, SIGKILL `childGroupKillDelay` seconds after a group's first
// SIGTERM). Any thread; returns at once.
void endEveryChildGroup();

// Blocks until no child is running and no group is left to end, at most `seconds`. True when
// nothing remains.
bool waitForChildGroups(double seconds);

// Starts the child and blocks the calling thread until it has exited. Returns none (and the
// reason in `error`) when it could not be started.
std::optional<ProcessExit> runToEnd(ProcessRunner& runner, const ProcessSpec& spec, QString* error = nullptr);

// The shell that runs the producer's commands: "/bin/zsh" when present, else the user's login
// shell, else "/bin/sh".
QString loginShellProgram();

// This process's environment with `variables` set (replacing entries of the same name).
QStringList environmentWith(const QList<QPair<QString, QString>>& variables);

// `shell` "-l" "-c" `command`: the command runs through a login shell so it finds what the
// user's profile puts on the search path.
ProcessSpec loginShellSpec(const QString& command, const QList<QPair<QString, QString>>& variables,
    const QString& shell = loginShellProgram());

} // namespace larkspan::platform
