/*
 * Picks the folder for the single-copy lock and socket. runtimeFolder() prefers the user's runtime
 * folder and falls back to ownRuntimeFolder(), which creates a folder in the home folder or
 * accepts an existing one after checking it. The result carries either a path or a problem, never
 * both.
 */
#include "platform/runtime_folder.h"

#include "platform/session/user_runtime_folder.h"

#include <cerrno>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspan::platform {

namespace {

constexpr char ownFolderName[] = ".larkspan-runtime";

// A folder this user owns that no one else may enter.
bool isPrivateFolder(const struct stat& info)
{
    // The mask 077 covers all group and other permissions: 0700 passes, while 0750 leaves 050 and
    // fails.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// `sentence` comes without a full stop, since the consequence and the remedy are appended to it.
RuntimeFolder refused(const QString& sentence)
{
    return { {},
        sentence
            + QStringLiteral(", so Larkspan cannot make sure it runs only once; set "
                             "XDG_RUNTIME_DIR to a folder only you can open") };
}

} // namespace

RuntimeFolder ownRuntimeFolder(const QString& home)
{
    // A relative home would make the folder depend on the working directory, so two starts could
    // use different locks.
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return refused(QStringLiteral("there is no home folder (HOME is not set)"));
    const QString path = QDir(home).filePath(QString::fromLatin1(ownFolderName));
    const QByteArray name = QFile::encodeName(path);
    // An existing entry is no failure here, but mkdir tells nothing about its type, owner or mode;
    // the checks below decide whether it can be used.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return refused(QStringLiteral("Larkspan could not make the folder %1 (%2)")
                           .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info { };
    // lstat looks at the name itself; stat would follow a link and describe its target, so the
    // link test below could never match.
    if (::lstat(name.constData(), &info) != 0)
        return refused(QStringLiteral("Larkspan could not read the folder %1 (%2)")
                           .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (S_ISLNK(info.st_mode))
        return refused(QStringLiteral("%1 is a link, not a folder of Larkspan's own").arg(path));
    if (!S_ISDIR(info.st_mode))
        return refused(QStringLiteral("%1 is not a folder").arg(path));
    if (info.st_uid != ::getuid())
        return refused(QStringLiteral("the folder %1 belongs to another user").arg(path));
    // Type and owner have passed by now, so only the permission bits can fail here, which is what
    // the message says.
    if (!isPrivateFolder(info))
        return refused(QStringLiteral("other users can open the folder %1").arg(path));
    return { path, {} };
}

RuntimeFolder runtimeFolder()
{
    // The desktop's copy keeps its lock in /run/user/<uid>: a start without $XDG_RUNTIME_DIR (cron,
    // SSH, su) looks there too before the folder in home, or it would never find that copy.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString runtime = userRuntimeFolder(environment);
    if (!runtime.isEmpty())
        return { runtime, {} };
    return ownRuntimeFolder(environment.value(QStringLiteral("HOME")));
}

} // namespace larkspan::platform
