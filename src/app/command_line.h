#pragma once

#include <functional>
#include <optional>
#include <QString>
#include <QStringList>

namespace larkspan {

// Where the command line writes, and how it readies the desktop before the first engine use.
struct CommandLineIO {
    std::function<void(const QString& line)> out; // one line of standard output
    std::function<void(const QString& line)> err; // one line of standard error, in one write
    // Installs the desktop the engines drive; a sentence when it cannot. Empty: nothing to do.
    std::function<std::optional<QString>()> prepareDesktop;
};

// The executable started with arguments: acts once and answers with the exit status.
// `arguments` are those after the program path. Writes to the process's standard output and
// error and drives the desktop LARKSPAN_DESKTOP names.
int runCLI(const QStringList& arguments);
// Whether the command drives or reads the desktop (send, dry, force, do, status, diagnose): a run
// of it from outside the desktop session (cron, a user service) first joins that session.
bool drivesDesktop(const QStringList& arguments);
int runCLI(const QStringList& arguments, const CommandLineIO& io);

} // namespace larkspan
