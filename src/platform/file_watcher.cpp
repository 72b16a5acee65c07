#include "platform/file_watcher.h"

#include <QFileInfo>

namespace larkspan::platform {

FileWatcher::FileWatcher(const QString& path, QObject* parent)
    : QObject(parent)
    , path_(path)
    , folder_(QFileInfo(path).absolutePath())
{
    rewatch();
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
        rewatch();
        Q_EMIT changed();
    });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        rewatch();
        Q_EMIT changed();
    });
}

void FileWatcher::rewatch()
{
    if (!watcher_.directories().contains(folder_) && QFileInfo(folder_).isDir())
        watcher_.addPath(folder_);
    // The watch follows the file it was set on: after a rename over the name it would go on
    // watching the old one, so it is set afresh on whatever holds the name now.
    if (watcher_.files().contains(path_))
        watcher_.removePath(path_);
    if (QFileInfo::exists(path_))
        watcher_.addPath(path_);
}

} // namespace larkspan::platform
