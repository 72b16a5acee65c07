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
#include <sys/stat.h>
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
    const files::FileVersion written = files::replaceWholeIfStill(path, "aaaa", {}).version;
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

// The second look: a replacement goes ahead only while the file is still the version expected,
// whoever changed it and however (in place with the same size, renamed over, removed, made where
// none was); what did not go ahead leaves no file of its own behind.
TEST(Files, AReplacementHappensOnlyOverTheVersionExpected)
{
    using Outcome = files::Replacement::Outcome;
    QTemporaryDir dir;
    const QString path = dir.filePath("presets.json");
    const auto onlyTheFile = [&] {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll("other");
        return names;
    };

    // None there, none expected: written, and the version it answers is the one a read finds.
    files::Replacement r = files::replaceWholeIfStill(path, "aaaa", {});
    ASSERT_EQ(r.outcome, Outcome::written);
    EXPECT_EQ(r.version, files::readVersioned(path).version);
    // None expected, but one made meanwhile: left alone.
    EXPECT_EQ(files::replaceWholeIfStill(path, "bbbb", {}).outcome, Outcome::changed);
    EXPECT_EQ(files::read(path), QByteArray("aaaa"));

    const std::vector<std::pair<const char*, std::function<void()>>> changes {
        { "rewritten in place, same size",
            [&] {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                file.write("cccc");
            } },
        { "renamed over", [&] { ASSERT_TRUE(files::writeAtomically(path, "dddd")); } },
        { "removed", [&] { ASSERT_TRUE(QFile::remove(path)); } },
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(files::writeAtomically(path, "base"));
        const files::FileVersion seen = files::readVersioned(path).version;
        change();
        const QByteArray after = files::read(path).value_or("(none)");
        EXPECT_EQ(files::replaceWholeIfStill(path, "mine", seen).outcome, Outcome::changed);
        EXPECT_EQ(files::read(path).value_or("(none)"), after);
        EXPECT_EQ(onlyTheFile(), after == "(none)" ? QStringList {} : QStringList { "presets.json" });
    }

    ASSERT_TRUE(files::writeAtomically(path, "base"));
    r = files::replaceWholeIfStill(path, "mine", files::readVersioned(path).version);
    EXPECT_EQ(r.outcome, Outcome::written);
    EXPECT_EQ(files::read(path), QByteArray("mine"));
    EXPECT_EQ(r.version, files::readVersioned(path).version);
}

// The look comes after the new content is written and flushed, and the exchange after the look:
// a change that lands in either gap — renamed over, or rewritten in place — is seen, and the
// other program's file stays as it wrote it, with no file of the writer's left behind.
TEST(Files, AChangeInEitherGapIsSeenAndTheirFileStays)
{
    using Step = files::ReplacementStep;
    for (const Step when : { Step::beforeSecondLook, Step::afterSecondLook }) {
        for (const bool renameOver : { true, false }) {
            SCOPED_TRACE(std::string(when == Step::beforeSecondLook ? "before the look" : "after the look")
                + (renameOver ? ", renamed over" : ", in place"));
            QTemporaryDir dir;
            const QString path = dir.filePath("presets.json");
            ASSERT_TRUE(files::writeAtomically(path, "base"));
            const files::FileVersion seen = files::readVersioned(path).version;
            files::onReplacementStepForTests([&](Step step, const QString& at) {
                if (step != when)
                    return;
                if (renameOver) {
                    ASSERT_TRUE(files::writeAtomically(at, "theirs"));
                } else {
                    QFile file(at);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    file.write("theirs, in place");
                }
            });
            const files::Replacement r = files::replaceWholeIfStill(path, "mine", seen);
            files::onReplacementStepForTests({});
            EXPECT_EQ(r.outcome, files::Replacement::Outcome::changed);
            EXPECT_EQ(files::read(path), QByteArray(renameOver ? "theirs" : "theirs, in place"));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "presets.json" });
        }
    }
}

// A new file keeps the mode of the one it replaces (a private file stays private).
TEST(Files, AReplacementKeepsTheFilesMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("private.json");
    ASSERT_TRUE(files::writeAtomically(path, "one"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    ASSERT_TRUE(files::writeAtomically(path, "two"));
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A folder removed and made again (a restore from a backup) is followed: changes to the file in
// the folder that came back are noticed, and so are later ones.
TEST(Files, TheWatcherFollowsItsFolderRemovedAndMadeAgain)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Larkspan");
    const QString path = folder + "/presets.json";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(files::writeAtomically(path, "one"));
    platform::FileWatcher watcher(path);
    int changes = 0;
    QObject::connect(&watcher, &platform::FileWatcher::changed, [&] { ++changes; });

    for (int restore = 0; restore < 2; ++restore) {
        SCOPED_TRACE(restore);
        ASSERT_TRUE(QDir(folder).removeRecursively());
        EXPECT_TRUE(larkspan::testing::spinUntil(10, [&] { return changes > 0; }));
        larkspan::testing::spinUntil(0.1, [] { return false; });
        changes = 0;
        ASSERT_TRUE(QDir().mkpath(folder)); // back from the backup
        ASSERT_TRUE(files::writeAtomically(path, "restored"));
        EXPECT_TRUE(larkspan::testing::spinUntil(10, [&] { return changes > 0; }));
        larkspan::testing::spinUntil(0.1, [] { return false; });
        changes = 0;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(" and edited");
        file.close();
        EXPECT_TRUE(larkspan::testing::spinUntil(10, [&] { return changes > 0; }));
        larkspan::testing::spinUntil(0.1, [] { return false; });
        changes = 0;
    }
}

// A file kept elsewhere through a symbolic link (a synced folder) stays linked: the file the link
// points to is the one replaced.
TEST(Files, AReplacementWritesThroughASymbolicLink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("synced"));
    const QString real = dir.filePath("synced/presets.json");
    const QString link = dir.filePath("presets.json");
    ASSERT_TRUE(files::writeAtomically(real, "one"));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(files::writeAtomically(link, "two"));
    const files::Replacement r
        = files::replaceWholeIfStill(link, "three", files::readVersioned(link).version);
    EXPECT_EQ(r.outcome, files::Replacement::Outcome::written);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(files::read(real), QByteArray("three"));
}
