#include "app_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <unistd.h>

namespace larkspan::mcp {

namespace {

// The lowest-numbered "wayland-N" socket in the runtime folder: the compositor's default one.
QString waylandDisplay(const QDir& runtime)
{
    static const QRegularExpression name(QStringLiteral("^wayland-(\\d+)$"));
    QString best;
    int bestNumber = -1;
    const QStringList entries
        = runtime.entryList(QDir::System | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        const auto match = name.match(entry);
        if (!match.hasMatch())
            continue;
        const int number = match.captured(1).toInt();
        if (bestNumber < 0 || number < bestNumber) {
            best = entry;
            bestNumber = number;
        }
    }
    return best;
}

} // namespace

QString defaultRuntimeDir()
{
    return QStringLiteral("/run/user/") + QString::number(::getuid());
}

QProcessEnvironment launchEnvironment(const QProcessEnvironment& current, const QString& fallbackRuntimeDir)
{
    if (!current.value(QStringLiteral("DISPLAY")).isEmpty()
        || !current.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return current;

    QString runtimePath = current.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (runtimePath.isEmpty() || !QFileInfo(runtimePath).isDir())
        runtimePath = fallbackRuntimeDir;
    if (runtimePath.isEmpty() || !QFileInfo(runtimePath).isDir())
        return current;

    QProcessEnvironment environment = current;
    const QDir runtime(runtimePath);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.absolutePath());

    const QString wayland = waylandDisplay(runtime);
    if (!wayland.isEmpty()) {
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
        // Qt picks its Wayland backend from the session type.
        if (environment.value(QStringLiteral("XDG_SESSION_TYPE")).isEmpty())
            environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    }
    if (environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).isEmpty()
        && QFileInfo::exists(runtime.filePath(QStringLiteral("bus"))))
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
            QStringLiteral("unix:path=") + runtime.filePath(QStringLiteral("bus")));
    return environment;
}

bool launchApplication(const QString& program, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProgram(program);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // startDetached forks twice and starts a new session, so the application is nobody's child
    // here and outlives the server.
    return process.startDetached();
}

} // namespace larkspan::mcp
