/*
 * Opens desktop settings pages and the terminal by looking for known programs on the PATH and
 * starting them detached. Nothing is cached, so a program installed while the application runs is
 * found on the next call.
 */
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

// True means the program was started, not that it showed the page: a detached process is not
// waited for.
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
    if (openPage(QStringLiteral("universal-access")))
        return true;
    // KDE Plasma: its settings program opens a module by name (Plasma 6, then 5).
    for (const char* name : { "systemsettings", "systemsettings5" }) {
        // A program that is found but fails to start does not end the search; the next name is
        // still tried.
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty() && QProcess::startDetached(program, { QStringLiteral("kcm_access") }))
            return true;
    }
    return false;
}

bool SystemSettings::openTerminal()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, {}, QDir::homePath());
}

} // namespace larkspan::platform
