#include "platform/system_settings.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace larkspan::platform {

namespace {

QString controlCenter()
{
    return QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
}

} // namespace

bool SystemSettings::canOpenNotifications()
{
    return !controlCenter().isEmpty();
}

bool SystemSettings::openNotifications()
{
    const QString program = controlCenter();
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, { QStringLiteral("notifications") });
}

bool SystemSettings::openTerminal()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, {}, QDir::homePath());
}

} // namespace larkspan::platform
