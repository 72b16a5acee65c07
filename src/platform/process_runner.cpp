/*
 * Prepares what a child process is started with and offers a blocking run on top of the
 * asynchronous ProcessRunner. runToEnd() waits on a future that the runner's exit handler fulfils.
 */
#include "platform/process_runner.h"

#include <future>
#include <QProcessEnvironment>

namespace larkspan::platform {

bool fitsEnvironment(const QString& name, const QString& value)
{
    // Counts UTF-8 bytes, not characters; the two added bytes are the '=' and the NUL. A one-byte
    // name leaves room for a value of 131069 bytes.
    return name.toUtf8().size() + 1 + value.toUtf8().size() + 1 <= maxEnvironmentEntryBytes;
}

std::optional<ProcessExit> runToEnd(ProcessRunner& runner, const ProcessSpec& spec, QString* error)
{
    // Shared because std::function needs a copyable callable and a promise can only be moved.
    auto done = std::make_shared<std::promise<ProcessExit>>();
    auto future = done->get_future();
    const Launch launch = runner.start(spec, [done](const ProcessExit& exit) { done->set_value(exit); });
    // Must come before get(), which would otherwise wait for an exit that no child will report.
    if (!launch.process) {
        if (error)
            *error = launch.error;
        return std::nullopt;
    }
    return future.get();
}

QStringList environmentWith(const QList<QPair<QString, QString>>& variables)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables)
        environment.insert(name, value);
    return environment.toStringList();
}

ProcessSpec loginShellSpec(
    const QString& command, const QList<QPair<QString, QString>>& variables, const QString& shell)
{
    return { shell, { QStringLiteral("-l"), QStringLiteral("-c"), command }, environmentWith(variables) };
}

} // namespace larkspan::platform
