/*
 * Fingerprints, copies and deletes folder trees on disk, keeping no state between calls. Copying
 * recurses into a hidden sibling folder and renames it as the last step; fingerprinting gathers
 * the files first, then sorts and hashes them. Copying and deleting report a failure as a ready
 * sentence naming a path, while fingerprinting reports an unreadable root as an empty string.
 */
#include "endpoint/plugin_folder.h"

#include "platform/files.h"

#include <algorithm>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <vector>

namespace larkspan::pluginFolder {

namespace {

struct Entry {
    QByteArray path; // UTF-8, so byte order is code-point order
    QByteArray contents;
};

QString quoted(const QString& path)
{
    return u'“' + QDir::toNativeSeparators(path) + u'”';
}

// Copies one level and calls itself for subfolders. It stops at the first failure and leaves what
// was already written for copy() to clear away. mkdir refuses a folder that is already there, so
// `to` has to be new.
std::optional<QString> copyInto(const QString& from, const QString& to)
{
    if (!QDir().mkdir(to))
        return QStringLiteral("The folder %1 couldn't be created.").arg(quoted(to));
    const QDir source(from);
    const auto entries
        = source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString target = to + u'/' + entry.fileName();
        // isDir() follows links, so without the second test a link to a parent folder would send
        // the recursion round in circles.
        if (entry.isDir() && !entry.isSymLink()) {
            if (auto failure = copyInto(entry.filePath(), target))
                return failure;
            continue;
        }
        // Read whole and written whole: every byte on the disk, or the reason (a full disk).
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("%1 couldn't be copied: %2")
                .arg(quoted(entry.filePath()), file.errorString());
        if (const std::optional<QString> problem = files::replaceWhole(target, file.readAll()))
            return QStringLiteral("%1 couldn't be copied: %2").arg(quoted(entry.filePath()), *problem);
        // Set after the write, so that a read-only source doesn't make its copy read-only before
        // the bytes are in.
        QFile::setPermissions(target, entry.permissions());
    }
    return std::nullopt;
}

} // namespace

QString digest(const QString& folder)
{
    const QFileInfo root(folder);
    if (!root.isDir() || !root.isReadable())
        return {};
    const QString base = QDir(folder).absolutePath();

    std::vector<Entry> files;
    QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.fileName().startsWith(u'.'))
            continue;
        if (info.isSymLink() || !info.isFile())
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // With base "/a/p", the file "/a/p/bin/x" is entered as "/bin/x", which lets copies in
        // different places agree.
        files.push_back({ (u'/' + QDir(base).relativeFilePath(info.filePath())).toUtf8(), file.readAll() });
    }
    // QDirIterator promises no order, so without the sort equal folders could hash differently.
    std::stable_sort(
        files.begin(), files.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });

    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const Entry& entry : files) {
        hash.addData(entry.path);
        hash.addData(entry.contents);
    }
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<QString> copy(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isDir())
        return QStringLiteral("The folder %1 doesn't exist.").arg(quoted(from));
    const QFileInfo target(to);
    // A copy to "/p/plug" is built in "/p/.plug.partial"; the shared parent keeps the final rename
    // within one directory.
    const QString partial
        = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".partial");
    // A leftover from an interrupted copy has to go first, as copyInto() fails on an existing
    // folder.
    if (QFileInfo::exists(partial) && !QDir(partial).removeRecursively())
        return QStringLiteral("%1 couldn't be removed.").arg(quoted(partial));
    if (auto failure = copyInto(from, partial)) {
        QDir(partial).removeRecursively();
        return failure;
    }
    if (!QDir().rename(partial, to)) {
        QDir(partial).removeRecursively();
        return QStringLiteral("The copy couldn't be moved to %1.").arg(quoted(to));
    }
    return std::nullopt;
}

std::optional<QString> remove(const QString& path)
{
    const QFileInfo info(path);
    bool removed = false;
    // A link to a folder is deleted as a link, which leaves the folder it points to alone.
    if (info.isDir() && !info.isSymLink())
        removed = QDir(path).removeRecursively();
    else
        removed = QFile::remove(path);
    // exists() follows links and is false for a dangling one, hence the isSymLink() test. A path
    // that was missing from the start also ends as a failure, since QFile::remove returns false
    // for it.
    const QFileInfo after(path);
    if (!removed || after.exists() || after.isSymLink())
        return QStringLiteral("%1 couldn't be removed.").arg(quoted(path));
    return std::nullopt;
}

} // namespace larkspan::pluginFolder
