#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace larkspan::files {

namespace {

std::mutex failureMutex;
std::optional<QString> injectedFailure;

std::optional<QString> injected()
{
    std::lock_guard lock(failureMutex);
    return injectedFailure;
}

QByteArray digestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

qint64 nanoseconds(const struct stat& info)
{
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

} // namespace

std::optional<QString> replaceWhole(const QString& path, const QByteArray& contents)
{
    if (auto failure = injected())
        return failure;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The bytes reach the disk at the flush. Its failure (a full disk) is checked here: commit()
    // would go on to put the part that was written, often nothing, in the file's place.
    if (file.write(contents) != contents.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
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
    if (::syscall(SYS_renameat2, AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != ENOSYS && errno != EINVAL)
        return false;
    // File systems without renameat2: a hard link fails when the name is taken.
    if (::link(src.constData(), dst.constData()) != 0)
        return false;
    ::unlink(src.constData());
    return true;
}

bool appendLine(const QString& path, const QByteArray& line)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // O_APPEND moves to the end and writes in one step, so concurrent writers never interleave
    // within a line of ordinary size.
    ssize_t written;
    do {
        written = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
    } while (written < 0 && errno == EINTR);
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        struct stat info { };
        // There but not readable is a version of its own, never the same as a missing file.
        if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
            out.version = { true, qint64(info.st_size), nanoseconds(info), {} };
        }
        return out;
    }
    // The size and time of the very file read, even should another program rename a new one
    // over it meanwhile.
    struct stat info { };
    ::fstat(file.handle(), &info);
    const QByteArray bytes = file.readAll();
    out.version = { true, qint64(info.st_size), nanoseconds(info), digestOf(bytes) };
    out.bytes = bytes;
    return out;
}

FileVersion versionOfWritten(const QString& path, const QByteArray& contents)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return { true, qint64(info.st_size), nanoseconds(info), digestOf(contents) };
}

} // namespace larkspan::files
