#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>

namespace larkspan::paths {

QString home() { return QDir::homePath(); }

QString applicationSupport()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

namespace {

// The product's earlier name: its folder and log are carried over once.
void moveOlderFolder(const QString& support, const QString& folder)
{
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

} // namespace

QString dataFolder()
{
    static std::atomic<bool> firstAccess { true };
    const QString support = applicationSupport();
    const QString folder = support + "/Larkspan";
    if (firstAccess.exchange(false))
        moveOlderFolder(support, folder);
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    return folder;
}

QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
}

QString resources()
{
    const QString overridden = qEnvironmentVariable("LARKSPAN_RESOURCES");
    if (!overridden.isEmpty())
        return overridden;
    return QDir::cleanPath(executableDir() + "/../share/larkspan");
}

} // namespace larkspan::paths
