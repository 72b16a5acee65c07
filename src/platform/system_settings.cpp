#include "platform/system_settings.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace larkspan::platform {

bool SystemSettings::openTerminal()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, {}, QDir::homePath());
}

} // namespace larkspan::platform
