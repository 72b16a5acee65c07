#pragma once

// A real, small file system of the test's own (a tmpfs mounted over a folder), which the test
// fills to the last byte: a full disk as the host meets it, not the files layer's stand-in.
// Mounting needs root (CI runs as root) or a mount namespace of one's own: a test program run as
// `unshare -rm <program>` is root there and can mount. Elsewhere the tests that need one skip,
// saying why.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace larkspan::testing {

class SmallDisk {
public:
    // Mounts a tmpfs of `bytes` over `folder` (made when missing), hiding what the folder held.
    SmallDisk(const QString& folder, qint64 bytes = 1 << 20)
        : folder_(QDir(folder).absolutePath())
    {
        QDir().mkpath(folder_);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("larkspan-test", QFile::encodeName(folder_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
            != 0) {
            problem_ = QStringLiteral(
                "a small tmpfs could not be mounted over %1 (%2): the test needs root, as in "
                "CI, or a mount namespace of its own — run it as `unshare -rm <test program>`")
                           .arg(folder_, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Why there is no small disk (the test skips with it); none when it is mounted.
    const std::optional<QString>& unavailable() const { return problem_; }
    const QString& folder() const { return folder_; }

    // Fills the file system until it refuses a byte more, then gives back `leave` bytes (rounded
    // to whole pages by the file system): a disk with some room, but less than a file needs.
    void fill(qint64 leave = 0)
    {
        const int fd
            = ::open(QFile::encodeName(fillerPath()).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return;
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) { }
        // A last partial page, byte by byte, so not even a small write fits.
        while (::write(fd, "x", 1) > 0) { }
        if (leave > 0) {
            const off_t size = ::lseek(fd, 0, SEEK_END);
            [[maybe_unused]] const int ignored = ::ftruncate(fd, size > leave ? size - leave : 0);
        }
        ::close(fd);
    }
    // The file system goes read-only (as one remounted so after errors), and back.
    bool makeReadOnly() { return remount(MS_RDONLY); }
    bool makeWritable() { return remount(0); }
    // Room again: the filler goes.
    void free() { QFile::remove(fillerPath()); }
    qint64 available() const
    {
        struct statvfs info { };
        if (::statvfs(QFile::encodeName(folder_).constData(), &info) != 0)
            return -1;
        return qint64(info.f_bavail) * qint64(info.f_frsize);
    }
    // Every name in the folder but the filler's.
    QStringList names() const
    {
        QStringList out = QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        out.removeAll(QStringLiteral(".filler"));
        return out;
    }

private:
    bool remount(unsigned long flags)
    {
        return ::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr,
                   MS_REMOUNT | MS_NOSUID | MS_NODEV | flags, nullptr)
            == 0;
    }
    QString fillerPath() const { return folder_ + QStringLiteral("/.filler"); }

    QString folder_;
    bool mounted_ = false;
    std::optional<QString> problem_;
};

} // namespace larkspan::testing

// Skips the test when no small disk could be mounted, saying why.
#define LARKSPAN_NEEDS_SMALL_DISK(disk)                                                                      \
    do {                                                                                                     \
        if ((disk).unavailable())                                                                            \
            GTEST_SKIP() << (disk).unavailable()->toStdString();                                             \
    } while (false)
