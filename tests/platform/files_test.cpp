#include "platform/files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
