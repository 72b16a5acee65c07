#include "platform/file_watcher.h"
#include "platform/files.h"
#include "spin_until.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace larkspan;

TEST(Files, AtomicWriteReplacesTheWholeFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("presets.json");
    ASSERT_TRUE(files::writeAtomically(path, "first version, rather long"));
    ASSERT_TRUE(files::writeAtomically(path, "second"));
    EXPECT_EQ(files::read(path).value(), QByteArray("second"));
    // Nowhere to write: fails, leaves nothing behind.
    EXPECT_FALSE(files::writeAtomically(dir.filePath("missing/sub/file"), "x"));
    EXPECT_FALSE(files::read(dir.filePath("missing/sub/file")));
}

TEST(Files, RenameNeverReplacesAnExistingDestination)
{
    QTemporaryDir dir;
    const QString from = dir.filePath("a");
    const QString taken = dir.filePath("b");
    ASSERT_TRUE(files::writeAtomically(from, "a"));
    ASSERT_TRUE(files::writeAtomically(taken, "b"));
    EXPECT_FALSE(files::renameNoReplace(from, taken));
    EXPECT_EQ(files::read(taken).value(), QByteArray("b"));
    EXPECT_EQ(files::read(from).value(), QByteArray("a"));

    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    EXPECT_FALSE(files::renameNoReplace(from, dir.filePath("folder")));

    EXPECT_TRUE(files::renameNoReplace(from, dir.filePath("c")));
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(files::read(dir.filePath("c")).value(), QByteArray("a"));
}

TEST(Files, AppendCreatesAndNeverTruncates)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("log");
    EXPECT_TRUE(files::appendLine(path, "one\n"));
    EXPECT_TRUE(files::appendLine(path, "two\n"));
    EXPECT_EQ(files::read(path).value(), QByteArray("one\ntwo\n"));
    EXPECT_FALSE(files::appendLine(dir.filePath("no/such/folder/log"), "x\n"));
}

TEST(Files, AFailedWriteSaysWhyAndLeavesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("presets.json");
    ASSERT_FALSE(files::replaceWhole(path, "kept"));
    files::failWholeWrites(QStringLiteral("No space left on device"));
    EXPECT_EQ(files::replaceWhole(path, "lost"), QStringLiteral("No space left on device"));
    EXPECT_FALSE(files::writeAtomically(path, "lost"));
    files::failWholeWrites(std::nullopt);
    EXPECT_EQ(files::read(path).value(), QByteArray("kept"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { "presets.json" });
    // A real failure names the system's reason.
    const std::optional<QString> missing = files::replaceWhole(dir.filePath("missing/file"), "x");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->isEmpty());
}

// A disk that fills up during the write: the bytes leave at the flush, which fails, and the file
// keeps what it held. (A limit on file size fails the write as a full disk does.)
TEST(Files, AWriteThatRunsOutOfSpaceLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("presets.json");
    ASSERT_FALSE(files::replaceWhole(path, "kept"));
    rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = was;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::optional<QString> failure = files::replaceWhole(path, QByteArray(8 * 1024, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->isEmpty());
    EXPECT_EQ(files::read(path).value(), QByteArray("kept"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { "presets.json" });
}

// Any other content is another version: the same size written in place, a file renamed over the
// name, a file gone. The version of what was just written is the one a read finds.
TEST(Files, VersionsTellEveryChange)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("presets.json");
    EXPECT_FALSE(files::readVersioned(path).version.exists);
    ASSERT_TRUE(files::writeAtomically(path, "aaaa"));
    const files::FileVersion written = files::versionOfWritten(path, "aaaa");
    const files::VersionedRead read = files::readVersioned(path);
    EXPECT_EQ(read.version, written);
    EXPECT_EQ(read.bytes, QByteArray("aaaa"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write("bbbb"); // same size, in place
    file.close();
    const files::FileVersion rewritten = files::readVersioned(path).version;
    EXPECT_NE(rewritten, written);
    EXPECT_EQ(rewritten.size, 4);

    ASSERT_TRUE(files::writeAtomically(dir.filePath("other"), "bbbb"));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(dir.filePath("other"), path));
    EXPECT_EQ(files::readVersioned(path).version.digest, rewritten.digest);

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(files::readVersioned(path).version, files::FileVersion {});
}

// Each way another program changes the file is noticed, again and again: a file renamed over the
// name, a rewrite in place of the new file, removing it.
TEST(Files, TheWatcherSeesReplacementsAndRewrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("presets.json");
    ASSERT_TRUE(files::writeAtomically(path, "one"));
    platform::FileWatcher watcher(path);
    int changes = 0;
    QObject::connect(&watcher, &platform::FileWatcher::changed, [&] { ++changes; });

    const std::vector<std::pair<const char*, std::function<void()>>> steps {
        { "renamed over", [&] { ASSERT_TRUE(files::writeAtomically(path, "two")); } },
        { "rewritten in place",
            [&] {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write("three");
            } },
        { "renamed over again", [&] { ASSERT_TRUE(files::writeAtomically(path, "four")); } },
        { "rewritten in place again",
            [&] {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
                file.write("!");
            } },
        { "removed", [&] { ASSERT_TRUE(QFile::remove(path)); } },
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        // What is still on its way from the step before is counted first.
        larkspan::testing::spinUntil(0.1, [] { return false; });
        changes = 0;
        step();
        EXPECT_TRUE(larkspan::testing::spinUntil(10, [&] { return changes > 0; }));
    }
}
