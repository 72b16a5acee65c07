#pragma once

// A real exFAT file system through FUSE (exfat-fuse over a loop device), mounted over a folder of
// the test's own: a file system as a host's USB stick or shared partition is, with no rename that
// refuses a taken name (renameat2 answers EINVAL), no hard links (EPERM) and no exchange. Mounting
// needs root, as in CI; elsewhere, or without exfat-fuse and exfatprogs (scripts/install-deps
// test), the tests that need one skip, saying why.

#include <optional>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace larkspan::testing {

class FatDisk {
public:
    // Mounts an exFAT file system of `bytes` over `folder` (made when missing).
    explicit FatDisk(const QString& folder, qint64 bytes = 16 << 20)
        : folder_(QDir(folder).absolutePath())
    {
        QDir().mkpath(folder_);
        if (!image_.isValid()) {
            problem_ = QStringLiteral("no temporary folder for the exFAT image");
            return;
        }
        const QString image = image_.filePath(QStringLiteral("exfat.img"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
            problem_ = QStringLiteral("the exFAT image could not be made");
            return;
        }
        file.close();
        if (!run(QStringLiteral("mkfs.exfat"), { image }))
            return;
        QString device;
        if (!run(QStringLiteral("losetup"), { QStringLiteral("-f"), QStringLiteral("--show"), image },
                &device))
            return;
        device_ = device.trimmed();
        if (!run(QStringLiteral("mount.exfat-fuse"), { device_, folder_ }))
            return;
        mounted_ = true;
    }
    ~FatDisk()
    {
        // A file still open in it (a crashed test's) must not keep it mounted: then lazily.
        if (mounted_ && !run(QStringLiteral("umount"), { folder_ }))
            run(QStringLiteral("umount"), { QStringLiteral("-l"), folder_ });
        if (!device_.isEmpty())
            run(QStringLiteral("losetup"), { QStringLiteral("-d"), device_ });
    }
    FatDisk(const FatDisk&) = delete;
    FatDisk& operator=(const FatDisk&) = delete;

    // Why there is no exFAT disk (the test skips with it); none when it is mounted.
    const std::optional<QString>& unavailable() const { return problem_; }
    const QString& folder() const { return folder_; }

private:
    bool run(const QString& program, const QStringList& arguments, QString* out = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        const bool ran = process.waitForFinished(20000);
        if (ran && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
            if (out)
                *out = QString::fromLocal8Bit(process.readAllStandardOutput());
            return true;
        }
        if (!problem_) {
            problem_ = QStringLiteral("%1 %2 failed (%3): an exFAT disk through FUSE needs root, as in CI, "
                                      "and exfat-fuse and exfatprogs (scripts/install-deps test)")
                           .arg(program, arguments.join(u' '),
                               ran ? QString::fromLocal8Bit(process.readAllStandardError()).trimmed()
                                   : process.errorString());
        }
        return false;
    }

    QString folder_;
    QTemporaryDir image_;
    QString device_;
    bool mounted_ = false;
    std::optional<QString> problem_;
};

} // namespace larkspan::testing

// Skips the test when no exFAT disk could be mounted, saying why.
#define LARKSPAN_NEEDS_FAT_DISK(disk)                                                                        \
    do {                                                                                                     \
        if ((disk).unavailable())                                                                            \
            GTEST_SKIP() << (disk).unavailable()->toStdString();                                             \
    } while (false)
