/*
 * Asks the agent's command line, through a shell, whether it is installed and knows the tool
 * server, and adds the server when it does not; both entry points run their commands through one
 * helper, so a given `ShellRun` replaces the real shell throughout.
 */
#include "producer/agent_registration.h"

#include <QStringList>

namespace larkspan::agentRegistration {

namespace {

LoginShellResult runCommand(const ShellRun& run, const QString& command)
{
    return run ? run(command) : loginShell(command);
}

} // namespace

void detect(const std::function<void(bool)>& onInstalled, const std::function<void(bool)>& onRegistered,
    const ShellRun& run)
{
    const bool installed = runCommand(run, detectCommand).ok;
    onInstalled(installed);
    // onRegistered is then not called at all, rather than called with false.
    if (!installed)
        return;
    onRegistered(runCommand(run, checkCommand).ok);
}

Registration registerServer(const QString& registerCommand, const ShellRun& run)
{
    if (runCommand(run, checkCommand).ok)
        return { true, QStringLiteral("Already registered.") };
    const LoginShellResult added = runCommand(run, registerCommand);
    if (added.ok)
        return { true, QStringLiteral("Registered — works from any folder.") };
    // Skipping empty parts lets "\nno access\nusage" report "no access".
    const QStringList lines = added.output.split(u'\n', Qt::SkipEmptyParts);
    return { false,
        QStringLiteral("Couldn't register: ")
            + (lines.isEmpty() ? QStringLiteral("unknown error") : lines.first())
            + QStringLiteral(". Copy the command and run it in a terminal instead.") };
}

} // namespace larkspan::agentRegistration
