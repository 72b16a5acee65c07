#include "platform/file_watcher.h"

#include "platform/files.h"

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
    // A folder removed is no longer watched by the system, and its return is an event of the
    // folder above: that one is watched until the folder is back. Looked at twice, in case the
    // folder came back between the first look and the watch above.
    for (int round = 0; round < 2; ++round) {
        if (QFileInfo(folder_).isDir()) {
            if (!watcher_.directories().contains(folder_))
                watcher_.addPath(folder_);
            if (!above_.isEmpty()) {
                watcher_.removePath(above_);
                above_.clear();
            }
            break;
        }
        QString above = QFileInfo(folder_).absolutePath();
        while (!QFileInfo(above).isDir() && QFileInfo(above).absolutePath() != above)
            above = QFileInfo(above).absolutePath();
        if (above != above_) {
            if (!above_.isEmpty())
                watcher_.removePath(above_);
            above_ = above;
            watcher_.addPath(above_);
        }
    }
    // A presets.json that is a link into another folder (a synced one) changes there: that
    // folder is watched too, so a file renamed over the target, or made anew, is seen.
    const QString target = QFileInfo(files::resolvedPath(path_)).absolutePath();
    const QString linked = target == folder_ ? QString() : target;
    if (linked != linkedFolder_) {
        if (!linkedFolder_.isEmpty())
            watcher_.removePath(linkedFolder_);
        linkedFolder_.clear();
        if (!linked.isEmpty() && QFileInfo(linked).isDir() && watcher_.addPath(linked))
            linkedFolder_ = linked;
    }
    // The watch follows the file it was set on: after a rename over the name it would go on
    // watching the old one, so it is set afresh on whatever holds the name now.
    if (watcher_.files().contains(path_))
        watcher_.removePath(path_);
    if (QFileInfo::exists(path_))
        watcher_.addPath(path_);
}

} // namespace larkspan::platform
