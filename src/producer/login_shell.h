#pragma once

#include <QString>

namespace larkspan::platform {
class ProcessRunner;
}

namespace larkspan {

struct LoginShellResult {
    bool ok = false; // the command ran and exited with status 0
    QString output; // what it wrote, both streams together, trimmed; or why it could not start
};

// Runs one command line through the user's login shell ("-l" "-c") with the application's own
// environment, and blocks the calling thread until it has exited: call it from a background
// queue only. Output that is not UTF-8 counts as empty.
LoginShellResult loginShell(const QString& command);
LoginShellResult loginShell(const QString& command, platform::ProcessRunner& runner, const QString& shell);

} // namespace larkspan
