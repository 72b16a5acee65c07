#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace larkspan::mcp {

// The environment the application is started with. An agent may run this server outside the
// desktop session (from a service or a remote shell), where DISPLAY and WAYLAND_DISPLAY are
// missing; then the session's Wayland socket and session bus are recovered from the user's
// runtime folder ($XDG_RUNTIME_DIR, else `fallbackRuntimeDir`, normally /run/user/<uid>).
// With a display already set, the environment is returned unchanged.
QProcessEnvironment launchEnvironment(const QProcessEnvironment& current, const QString& fallbackRuntimeDir);

// The runtime folder this user would have without $XDG_RUNTIME_DIR: /run/user/<uid>.
QString defaultRuntimeDir();

// Starts `program` detached: in its own session, with standard input, output and error on
// /dev/null, never waited for. It outlives this server and cannot write into the protocol
// stream. Returns whether it started; callers ignore a failure and probe the endpoint anyway.
bool launchApplication(const QString& program, const QProcessEnvironment& environment);

} // namespace larkspan::mcp
