#include "platform/system_settings.h"

#include <QProcess>
#include <QStandardPaths>

namespace larkspan {

namespace {

SystemSettings::Launcher& launcher()
{
    static SystemSettings::Launcher l;
    return l;
}

QString findProgram(const QString& program)
{
    if (launcher().find)
        return launcher().find(program);
    return QStandardPaths::findExecutable(program);
}

bool startProgram(const QString& path, const QStringList& arguments)
{
    if (launcher().start)
        return launcher().start(path, arguments);
    // Detached: the pane outlives us and is never waited for.
    return QProcess::startDetached(path, arguments);
}

} // namespace

void SystemSettings::setLauncher(Launcher l)
{
    launcher() = std::move(l);
}

bool SystemSettings::openAccessibility()
{
    const QString path = findProgram(QStringLiteral("gnome-control-center"));
    if (path.isEmpty())
        return false;
    return startProgram(path, { QStringLiteral("universal-access") });
}

} // namespace larkspan
