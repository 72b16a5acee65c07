/*
 * Works out where the application's data, resources and executable lie. Both data folder functions
 * go through dataFolderPath, which runs the move of the older folder before it hands out the path.
 */
#include "platform/paths.h"

#include <mutex>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace larkspan::paths {

QString home()
{
    return QDir::homePath();
}

QString applicationSupport()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

void moveOlderDataFolder(const QString& support)
{
    const QString folder = support + "/Larkspan";
    // Anything already named "Larkspan", even an empty folder, ends the move, so older data is
    // never merged into newer.
    if (QFileInfo::exists(folder))
        return;
    const QString older = support + "/Vortaline";
    if (!QFileInfo(older).isDir())
        return;
    if (!QDir().rename(older, folder))
        return;
    const QString log = folder + "/larkspan.log";
    if (!QFileInfo::exists(log))
        QFile::rename(folder + "/vortaline.log", log);
}

QString dataFolderPath()
{
    // Threads that reach the data folder first at the same moment wait for the one move, so
    // none of them creates an empty "Larkspan" in the older folder's way.
    static std::once_flag moved;
    const QString support = applicationSupport();
    std::call_once(moved, [&] { moveOlderDataFolder(support); });
    return support + "/Larkspan";
}

QString dataFolder()
{
    const QString folder = dataFolderPath();
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    return folder;
}

QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Qt knows the program's folder only once an application object exists; before that, Linux's
    // link to the running binary tells it.
    return QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
}

QString resources()
{
    const QString overridden = qEnvironmentVariable("LARKSPAN_RESOURCES");
    if (!overridden.isEmpty())
        return overridden;
    // An executable in /usr/bin gives /usr/share/larkspan; the ".." is resolved on the text alone,
    // whether or not the folder exists.
    return QDir::cleanPath(executableDir() + "/../share/larkspan");
}

} // namespace larkspan::paths
