#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

namespace larkspan::platform {

// Says when a file may have changed: rewritten in place, replaced by another file renamed over
// it, removed or made again. It watches the file and its folder, so a replacement is seen as
// well as a rewrite; while the folder itself is gone (removed to be restored from a backup) it
// watches the nearest folder above that exists, and follows the folder once it is back. It says
// nothing of what changed, and one change may be told more than once: the listener reads the
// file and decides. Main thread.
class FileWatcher : public QObject {
    Q_OBJECT

public:
    explicit FileWatcher(const QString& path, QObject* parent = nullptr);

    const QString& path() const { return path_; }

Q_SIGNALS:
    void changed();

private:
    // A file renamed over or removed is no longer watched by the system: watch the new one.
    void rewatch();

    QString path_;
    QString folder_;
    QString above_; // watched while folder_ is missing
    QString linkedFolder_; // the folder of the file the path links to, when elsewhere
    QFileSystemWatcher watcher_;
};

} // namespace larkspan::platform
