#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace larkspan::files {

namespace {

std::mutex failureMutex;
std::optional<QString> injectedFailure;
std::function<void(ReplacementStep, const QString&)> replacementHook;

std::optional<QString> injected()
{
    std::lock_guard lock(failureMutex);
    return injectedFailure;
}

void runHook(ReplacementStep step, const QString& path)
{
    std::function<void(ReplacementStep, const QString&)> hook;
    {
        std::lock_guard lock(failureMutex);
        hook = replacementHook;
    }
    if (hook)
        hook(step, path);
}

QByteArray digestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

qint64 nanoseconds(const struct timespec& at)
{
    return qint64(at.tv_sec) * 1000000000 + at.tv_nsec;
}

qint64 modified(const struct stat& info)
{
    return nanoseconds(info.st_mtim);
}

// The system's own words for an error number ("No space left on device"), never Qt's guess.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The same file with the same content: same inode, size and modification time.
bool sameContent(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && nanoseconds(a.st_mtim) == nanoseconds(b.st_mtim);
}

// The same, and not even renamed or changed in its mode meanwhile (the change time too).
bool sameFile(const struct stat& a, const struct stat& b)
{
    return sameContent(a, b) && nanoseconds(a.st_ctim) == nanoseconds(b.st_ctim);
}

// Reads what is left of `fd`, retrying interrupted and short reads; none on an error.
std::optional<QByteArray> readAll(int fd, qint64 sizeHint)
{
    QByteArray out;
    out.reserve(qsizetype(sizeHint) + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return out;
        out.append(buffer, qsizetype(got));
    }
}

// Writes every byte, through interrupted and short writes; the error number, or 0.
int writeAll(int fd, const QByteArray& contents)
{
    const char* at = contents.constData();
    qint64 left = contents.size();
    while (left > 0) {
        const ssize_t wrote = ::write(fd, at, size_t(left));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return errno;
        if (wrote == 0)
            return ENOSPC; // a regular file that takes nothing more has no room
        at += wrote;
        left -= wrote;
    }
    return 0;
}

// The new content, whole and on the disk, in a file of its own beside `path`, named so that no
// reader of the folder takes it for anything of its own.
struct Written {
    QByteArray temporary; // its path
    struct stat info { };
    std::optional<QString> problem;
};

Written writeBeside(const QByteArray& target, const QByteArray& contents)
{
    Written out;
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(slash);
    const QByteArray name = slash < 0 ? target : target.mid(slash + 1);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        out.temporary = folder + "/." + name + ".saving-"
            + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        // 0666 less the umask, as any new file; an existing file's own mode is kept below.
        fd = ::open(out.temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            out.problem = systemReason(errno);
            out.temporary.clear();
            return out;
        }
    }
    if (fd < 0) {
        out.problem = systemReason(EEXIST);
        out.temporary.clear();
        return out;
    }
    struct stat old { };
    if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);

    // Every byte must reach the file and the file the disk before it may replace anything: a
    // buffered write that fails only when flushed (a full disk) must not pass for a written one.
    int error = writeAll(fd, contents);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error == 0 && ::fstat(fd, &out.info) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0) {
        ::unlink(out.temporary.constData());
        out.temporary.clear();
        out.problem = systemReason(error);
    }
    return out;
}

// The file a path names, through any symbolic links (a presets.json linked into a synced
// folder stays a link; the file it points to is the one replaced). A missing target is fine.
QByteArray resolveLinks(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return QFile::encodeName(info.isSymLink() ? path : info.filePath());
}

// The rename itself is on the disk once the folder is.
void syncFolder(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(qMax<qsizetype>(slash, 1));
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // some file systems cannot; the rename stands either way
    ::close(fd);
}

// Where a file system has no rename that refuses a taken name, and no hard link to stand in for
// it: the name is taken first by an empty file of this call's own (the one atomic check such a
// file system offers), and the rename goes over that file only while it is still the one made.
// What remains open is the instant between that last look and the rename.
int renameOverOwnPlaceholder(const char* from, const char* to)
{
    const int fd = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    struct stat made { };
    const bool known = ::fstat(fd, &made) == 0;
    ::close(fd);
    const auto stillOwn = [&] {
        struct stat now { };
        return known && ::lstat(to, &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino
            && now.st_size == 0;
    };
    if (!stillOwn())
        return EEXIST;
    if (::rename(from, to) != 0) {
        const int error = errno;
        if (stillOwn())
            ::unlink(to);
        return error;
    }
    return 0;
}

bool cannot(int error)
{
    return error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == EPERM;
}

int renameNoReplaceRaw(const char* from, const char* to)
{
    if (::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != ENOSYS && errno != EINVAL)
        return errno;
    // File systems without renameat2: a hard link fails when the name is taken.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    if (!cannot(errno))
        return errno;
    return renameOverOwnPlaceholder(from, to);
}

// Whether `path` is still the version expected: its size and time first (no read when they
// differ), then its bytes, then its size and times once more, so a rewrite during the read counts.
// `seen` is the file found so; `open` is that file, still open (-1 when it could not be read).
struct Look {
    bool still = false;
    int open = -1;
};
Look stillVersion(const QByteArray& path, const FileVersion& expected, struct stat& seen)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // There but not readable: a version without a digest, told by its size and time alone.
        struct stat info { };
        return { ::stat(path.constData(), &info) == 0 && expected.exists && expected.digest.isEmpty()
                && qint64(info.st_size) == expected.size && modified(info) == expected.modifiedNs,
            -1 };
    }
    struct stat before { };
    bool same = ::fstat(fd, &before) == 0 && qint64(before.st_size) == expected.size
        && modified(before) == expected.modifiedNs;
    if (same) {
        const std::optional<QByteArray> bytes = readAll(fd, before.st_size);
        same = bytes && digestOf(*bytes) == expected.digest;
    }
    struct stat now { };
    if (!same || ::stat(path.constData(), &now) != 0 || !sameFile(before, now)) {
        ::close(fd);
        return {};
    }
    seen = before;
    return { true, fd };
}

// Exchanges the two names in one step (both must exist): the error number, 0, or -1 where the
// file system cannot.
int exchange(const char* a, const char* b)
{
    if (::syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0)
        return 0;
    return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? -1 : errno;
}

} // namespace

std::optional<QString> replaceWhole(const QString& path, const QByteArray& contents)
{
    if (auto failure = injected())
        return failure;
    const QByteArray target = resolveLinks(path);
    const Written written = writeBeside(target, contents);
    if (written.problem)
        return written.problem;
    if (::rename(written.temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(written.temporary.constData());
        return systemReason(error);
    }
    syncFolder(target);
    return std::nullopt;
}

Replacement replaceWholeIfStill(const QString& path, const QByteArray& contents, const FileVersion& expected)
{
    using Outcome = Replacement::Outcome;
    if (auto failure = injected())
        return { Outcome::failed, *failure, {}, {} };
    const QByteArray target = resolveLinks(path);
    const Written written = writeBeside(target, contents);
    if (written.problem)
        return { Outcome::failed, *written.problem, {}, {} };
    const FileVersion version { true, qint64(written.info.st_size), modified(written.info),
        digestOf(contents) };
    const auto giveUp = [&](Outcome outcome, const QString& reason) {
        ::unlink(written.temporary.constData());
        return Replacement { outcome, reason, {}, {} };
    };
    std::shared_ptr<DisplacedFile> displacedFile;

    runHook(ReplacementStep::beforeSecondLook, path);
    if (!expected.exists) {
        // No file was there: the new one takes the name only while it is free, in one step.
        const int error = renameNoReplaceRaw(written.temporary.constData(), target.constData());
        if (error == EEXIST)
            return giveUp(Outcome::changed, {});
        if (error != 0)
            return giveUp(Outcome::failed, systemReason(error));
    } else {
        struct stat seen { };
        const Look look = stillVersion(target, expected, seen);
        if (!look.still)
            return giveUp(Outcome::changed, {});
        // The file looked at stays open: once displaced it is read again before it is let go, in
        // case a program that had it open writes on into it.
        std::shared_ptr<DisplacedFile> held
            = look.open >= 0 ? std::make_shared<DisplacedFile>(look.open) : nullptr;
        runHook(ReplacementStep::afterSecondLook, path);
        // The new file takes the name and, in the same step, the file it displaces comes out at
        // the temporary name: should another program have renamed its own file over the name
        // since the look, that is the one displaced, and it goes back whole, untouched.
        const int swapped = exchange(written.temporary.constData(), target.constData());
        if (swapped > 0)
            return giveUp(Outcome::failed, systemReason(swapped));
        if (swapped == 0) {
            const char* temporary = written.temporary.constData();
            struct stat displaced { };
            if (::lstat(temporary, &displaced) != 0 || sameContent(displaced, seen)) {
                ::unlink(temporary);
                displacedFile = std::move(held);
            } else if (exchange(temporary, target.constData()) == 0) {
                // Theirs is back. (Should a third program have renamed yet another file over the
                // name in that instant, that one is now at the temporary name, and stays there
                // rather than be lost.)
                struct stat back { };
                if (::lstat(temporary, &back) == 0 && back.st_ino == written.info.st_ino
                    && back.st_dev == written.info.st_dev)
                    ::unlink(temporary);
                return { Outcome::changed, {}, {}, {} };
            }
            // (A swap back that fails leaves theirs at the temporary name rather than lose it.)
        } else {
            // A file system without the exchange: what remains between the look and the rename is
            // a few system calls, and another program writing in exactly that gap is not seen.
            if (::rename(written.temporary.constData(), target.constData()) != 0)
                return giveUp(Outcome::failed, systemReason(errno));
            displacedFile = std::move(held);
        }
    }
    syncFolder(target);
    return { Outcome::written, {}, version, std::move(displacedFile) };
}

QString resolvedPath(const QString& path)
{
    return QFile::decodeName(resolveLinks(path));
}

MovedAside moveAside(const QString& path, const QString& name)
{
    const QString file = resolvedPath(path);
    const QString aside = QFileInfo(file).absolutePath() + u'/' + name;
    if (renameNoReplace(file, aside))
        return { aside, {} };
    return { {}, systemReason(errno) };
}

DisplacedFile::DisplacedFile(int fd)
    : fd_(fd)
{
}

DisplacedFile::~DisplacedFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileVersion DisplacedFile::look() const
{
    struct stat info { };
    if (::fstat(fd_, &info) != 0)
        return {};
    return { true, qint64(info.st_size), modified(info), {} };
}

VersionedRead DisplacedFile::read() const
{
    VersionedRead out;
    struct stat info { };
    if (::fstat(fd_, &info) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
        return out;
    out.version = { true, qint64(info.st_size), modified(info), {} };
    out.bytes = readAll(fd_, info.st_size);
    if (out.bytes)
        out.version.digest = digestOf(*out.bytes);
    return out;
}

void onReplacementStepForTests(std::function<void(ReplacementStep step, const QString& path)> hook)
{
    std::lock_guard lock(failureMutex);
    replacementHook = std::move(hook);
}

QString saveAdvice(const QString& reason, const QString& folder)
{
    // The reasons come in the system's words, so they are told apart by those words.
    const auto says = [&reason](int error) { return reason == systemReason(error); };
    if (says(ENOSPC) || says(EDQUOT))
        return QString::fromUtf8(" — free some space");
    if (says(EACCES) || says(EPERM))
        return QString::fromUtf8(" — your account may not write in the folder “") + folder
            + QString::fromUtf8("”: give it write access there");
    if (says(EROFS))
        return QString::fromUtf8(" — the folder “") + folder
            + QString::fromUtf8("” is on a read-only file system: mount it writable again");
    return {};
}

bool writeAtomically(const QString& path, const QByteArray& contents)
{
    return !replaceWhole(path, contents);
}

void failWholeWrites(const std::optional<QString>& reason)
{
    std::lock_guard lock(failureMutex);
    injectedFailure = reason;
}

bool renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    const int error = renameNoReplaceRaw(src.constData(), dst.constData());
    errno = error;
    return error == 0;
}

bool appendLine(const QString& path, const QByteArray& line)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    bool made = false;
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        made = fd >= 0;
        if (fd < 0 && errno == EEXIST) // made by another writer meanwhile
            fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    // O_APPEND moves to the end and writes in one step, so concurrent writers never interleave
    // within a line of ordinary size.
    ssize_t written;
    do {
        written = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
    } while (written < 0 && errno == EINTR);
    // A file this call made and could not write a byte into (a full disk) is not left behind
    // empty; one another writer has put a line in meanwhile stays.
    struct stat info { };
    if (written <= 0 && made && ::fstat(fd, &info) == 0 && info.st_size == 0)
        ::unlink(name.constData());
    ::close(fd);
    return written == line.size();
}

std::optional<QByteArray> read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

VersionedRead readVersioned(const QString& path)
{
    VersionedRead out;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        struct stat info { };
        // There but not readable is a version of its own, never the same as a missing file.
        if (::stat(name.constData(), &info) == 0)
            out.version = { true, qint64(info.st_size), modified(info), {} };
        return out;
    }
    // The size and time of the very file read, even should another program rename a new one
    // over it meanwhile.
    struct stat info { };
    ::fstat(fd, &info);
    const std::optional<QByteArray> bytes = readAll(fd, info.st_size);
    ::close(fd);
    if (!bytes) {
        out.version = { true, qint64(info.st_size), modified(info), {} };
        return out;
    }
    out.version = { true, qint64(info.st_size), modified(info), digestOf(*bytes) };
    out.bytes = *bytes;
    return out;
}

} // namespace larkspan::files
