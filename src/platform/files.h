#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

namespace larkspan::files {

// Writes the whole file or nothing: a failed write leaves the previous file as it was.
bool writeAtomically(const QString& path, const QByteArray& contents);
// The same, answering why a write failed in the system's words ("No space left on device"), or
// none when the new content is in place.
std::optional<QString> replaceWhole(const QString& path, const QByteArray& contents);

// Makes every whole-file write fail with `reason`, leaving the old file as it was, until called
// with none: how the tests stand in for a full disk.
void failWholeWrites(const std::optional<QString>& reason);

// Renames, failing (and changing nothing) when `to` already exists — unlike POSIX rename,
// which would silently replace it.
bool renameNoReplace(const QString& from, const QString& to);

// Appends one line in a single write at the file's end, creating the file when missing; never
// truncates. Safe from many threads and processes at once: lines never split or overwrite.
bool appendLine(const QString& path, const QByteArray& line);

std::optional<QByteArray> read(const QString& path);

// Which version of a file is on disk: two versions that compare equal saw the same file with the
// same content. A missing file is a version too.
struct FileVersion {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    QByteArray digest; // of the bytes

    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// The file's version and its bytes, read together (bytes none when it is missing or unreadable).
struct VersionedRead {
    FileVersion version;
    std::optional<QByteArray> bytes;
};
VersionedRead readVersioned(const QString& path);

// The version of a file just written with these bytes.
FileVersion versionOfWritten(const QString& path, const QByteArray& contents);

} // namespace larkspan::files
