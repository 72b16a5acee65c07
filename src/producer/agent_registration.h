#pragma once

#include "producer/login_shell.h"

#include <functional>
#include <QString>

namespace larkspan::agentRegistration {

// Whether the agent is installed, and whether it knows Larkspan's tool server.
inline const QString detectCommand = QStringLiteral("command -v claude");
inline const QString checkCommand = QStringLiteral("claude mcp get larkspan");

// Runs one command line through the login shell and waits for it; empty: loginShell.
using ShellRun = std::function<LoginShellResult(const QString& command)>;

// Blocking: call from a background queue. Looks for the agent, then (only when it was found)
// for the registration, handing each answer on as soon as its command has finished. A command
// that cannot start or exits non-zero is a plain "no".
void detect(const std::function<void(bool installed)>& onInstalled,
    const std::function<void(bool registered)>& onRegistered, const ShellRun& run = {});

struct Registration {
    bool registered = false;
    // "Already registered.", "Registered — works from any folder." or "Couldn't register: …".
    QString message;
};

// Blocking: registers the tool server unless the agent already knows it. `registerCommand` is
// producerSetup::mcpRegisterCommand() in the application.
Registration registerServer(const QString& registerCommand, const ShellRun& run = {});

} // namespace larkspan::agentRegistration
