/*
 * Checks the move of the older Vortaline data folder to Larkspan, and that asking for the data
 * folder creates it. The move tests build a folder tree with touch below support(), call
 * moveOlderDataFolder once and then look at the files on disk.
 */
#include "platform/files.h"
#include "platform/paths.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace larkspan;

namespace {

void touch(const QString& path, const QByteArray& bytes)
{
    // QFile doesn't create parent folders, so without this the open below would fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString support()
{
    return larkspan::testing::currentHome().path() + "/support";
}

} // namespace

TEST(DataFolder, TheOlderFolderMovesAndItsLogIsRenamed)
{
    touch(support() + "/Vortaline/vortaline.log", "old log\n");
    touch(support() + "/Vortaline/presets.json", "{}");
    // The folder moves with all it holds, and only the log gets a new name inside it.
    paths::moveOlderDataFolder(support());
    EXPECT_FALSE(QFileInfo::exists(support() + "/Vortaline"));
    EXPECT_EQ(files::read(support() + "/Larkspan/larkspan.log"), QByteArray("old log\n"));
    EXPECT_EQ(files::read(support() + "/Larkspan/presets.json"), QByteArray("{}"));
    EXPECT_FALSE(QFileInfo::exists(support() + "/Larkspan/vortaline.log"));
}

TEST(DataFolder, NothingMovesWhenTheNewFolderExists)
{
    touch(support() + "/Vortaline/vortaline.log", "old");
    // The new folder holds no log, yet its existence alone stops the move: the two folders are not
    // merged.
    touch(support() + "/Larkspan/presets.json", "{}");
    paths::moveOlderDataFolder(support());
    EXPECT_TRUE(QFileInfo::exists(support() + "/Vortaline/vortaline.log"));
    EXPECT_FALSE(QFileInfo::exists(support() + "/Larkspan/larkspan.log"));
}

TEST(DataFolder, AnExistingNewLogKeepsTheOldOneByItsName)
{
    touch(support() + "/Vortaline/vortaline.log", "old");
    touch(support() + "/Vortaline/larkspan.log", "new");
    // Renaming would overwrite the log already named larkspan.log, so the older one keeps its name
    // and both survive.
    paths::moveOlderDataFolder(support());
    EXPECT_EQ(files::read(support() + "/Larkspan/larkspan.log"), QByteArray("new"));
    EXPECT_EQ(files::read(support() + "/Larkspan/vortaline.log"), QByteArray("old"));
}

TEST(DataFolder, IsCreatedAgainOnEveryAccess)
{
    const QString folder = paths::dataFolder();
    EXPECT_TRUE(folder.endsWith("/Larkspan"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // With the folder gone, the second call has to create it again; answering with the same path
    // would not be enough.
    QDir(folder).removeRecursively();
    EXPECT_EQ(paths::dataFolder(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}
