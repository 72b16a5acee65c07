#include "producer/login_shell.h"

#include "platform/process_runner.h"
#include "platform/text.h"

namespace larkspan {

LoginShellResult loginShell(const QString& command)
{
    return loginShell(command, platform::processRunner(), platform::loginShellProgram());
}

LoginShellResult loginShell(const QString& command, platform::ProcessRunner& runner, const QString& shell)
{
    // Both streams belong in one text in the order they were written: the shell points its
    // standard error at its standard output before it runs the command. Only what the login
    // profile wrote before that can reach the separate error pipe, and that came first.
    const auto spec = platform::loginShellSpec(QStringLiteral("exec 2>&1; ") + command, {}, shell);
    QString error;
    const auto exit = platform::runToEnd(runner, spec, &error);
    if (!exit)
        return { false, error };
    const auto output = text::decodeUtf8(exit->standardError + exit->standardOutput);
    return { exit->status == 0 && !exit->signalled, output ? text::trimWhitespace(*output) : QString() };
}

} // namespace larkspan
