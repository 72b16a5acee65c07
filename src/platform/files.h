#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QString>

namespace larkspan::files {

// Writes the whole file or nothing: a failed write leaves the previous file as it was.
bool writeAtomically(const QString& path, const QByteArray& contents);
// The same, answering why a write failed in the system's words ("No space left on device"), or
// none when the new content is in place. The bytes go to a new file beside the old one; only once
// every byte reached it and it was flushed to the disk does it take the old file's place, so a
// full disk leaves the old file byte for byte as it was (and no empty or partial file behind).
std::optional<QString> replaceWhole(const QString& path, const QByteArray& contents);

// What the host can do about a whole-file write the system refused, from the system's reason
// (as replaceWhole() answers it): " — free some space" for a full disk, the folder named for one
// they may not write in or one on a read-only file system, and nothing for a reason with no remedy
// of theirs. It follows a sentence and has no full stop of its own.
QString saveAdvice(const QString& reason, const QString& folder);

// Makes every whole-file write fail with `reason`, leaving the old file as it was, until called
// with none: how the tests stand in for a full disk.
void failWholeWrites(const std::optional<QString>& reason);

// Renames, failing (and changing nothing) when `to` already exists — unlike POSIX rename,
// which would silently replace it. On a file system that can neither rename only-if-free nor
// make a hard link (FAT, exFAT), the name is first taken by a new empty file of its own (which
// fails when anything has it) and the rename goes over that one only while it is still there.
bool renameNoReplace(const QString& from, const QString& to);

// The file a path names, through any symbolic links (absolute, relative, chained); the path
// itself when it is no link. A link whose target is missing names that target.
QString resolvedPath(const QString& path);

// Moves the file `path` names aside to `name`, in that file's own folder and never over a file
// there. Through a symbolic link it is the file the link points to that moves: the link stays,
// and the next write through it makes that file anew where it was.
struct MovedAside {
    QString path; // where the file is now, when it moved
    std::optional<QString> problem; // why it did not, in the system's words
};
MovedAside moveAside(const QString& path, const QString& name);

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

// A file a replacement took out of its place, still open: a program that had it open writes on
// into it after the swap, and the writer reads it here before it lets it go (closing it).
class DisplacedFile {
public:
    explicit DisplacedFile(int fd);
    ~DisplacedFile();
    DisplacedFile(const DisplacedFile&) = delete;
    DisplacedFile& operator=(const DisplacedFile&) = delete;
    // Its version only (no read of its bytes).
    FileVersion look() const;
    // Its version and its bytes as they are now.
    VersionedRead read() const;

private:
    int fd_ = -1;
};

// What became of a replacement that may happen only over the version the writer last saw.
struct Replacement {
    enum class Outcome {
        written, // the new content is in place
        failed, // nothing changed; `reason` says why in the system's words
        changed, // nothing changed: the file on disk is no longer the version expected
    };
    Outcome outcome = Outcome::written;
    QString reason;
    FileVersion version; // when written: the version now on disk
    // When written over a file: that file, still open (none when the file system lets it go).
    std::shared_ptr<DisplacedFile> displaced;
};
// replaceWhole(), with a second look: once the new content is written and flushed beside the
// file, the file is compared with `expected` (its size and time, then its bytes, then its size and
// time again) immediately before the new one takes its place, and left alone when it changed.
// The new file then takes the name in one exchange that brings the old one out, so a file another
// program renamed over the name after the look is seen and put back, untouched. A missing file
// expected is replaced only while the name is still free (an atomic check).
Replacement replaceWholeIfStill(const QString& path, const QByteArray& contents, const FileVersion& expected);

// For tests: runs at each step of replaceWholeIfStill() with the file's path, so a test can change
// the file in exactly that gap. None to stop.
enum class ReplacementStep {
    beforeSecondLook, // the new content is written and flushed beside the file
    afterSecondLook, // the file was found as expected; the exchange comes next
};
void onReplacementStepForTests(std::function<void(ReplacementStep step, const QString& path)> hook);

} // namespace larkspan::files
