#include "platform/session/user_runtime_folder.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspan::platform {

QString runUserRoot(const QProcessEnvironment& environment)
{
    const QString overridden = environment.value(QStringLiteral("LARKSPAN_RUN_USER_DIR"));
    return QDir::isAbsolutePath(overridden) ? overridden : QStringLiteral("/run/user");
}

bool isOwnPrivateFolder(const QString& path)
{
    struct stat info { };
    return QDir::isAbsolutePath(path) && ::stat(QFile::encodeName(path).constData(), &info) == 0
        && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

QString defaultRuntimeFolder(const QProcessEnvironment& environment)
{
    const QString path = QDir(runUserRoot(environment)).filePath(QString::number(::getuid()));
    return isOwnPrivateFolder(path) ? path : QString();
}

QString userRuntimeFolder(const QProcessEnvironment& environment)
{
    // Set by `sudo -u` or `su` to the other user's folder, it is not this user's: the default
    // folder is looked at then, as when it is unset.
    const QString given = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (isOwnPrivateFolder(given))
        return given;
    return defaultRuntimeFolder(environment);
}

} // namespace larkspan::platform
