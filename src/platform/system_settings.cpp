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

bool openPage(const QString& page)
{
    const QString program = controlCenter();
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, { page });
}

} // namespace

bool SystemSettings::canOpenNotifications()
{
    return !controlCenter().isEmpty();
}

bool SystemSettings::openNotifications()
{
    return openPage(QStringLiteral("notifications"));
}

bool SystemSettings::openAccessibility()
{
    return openPage(QStringLiteral("universal-access"));
}

bool SystemSettings::openTerminal()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, {}, QDir::homePath());
}

} // namespace larkspan::platform
