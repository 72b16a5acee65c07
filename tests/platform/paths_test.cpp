#include "platform/paths.h"

#include "platform/files.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

using namespace larkspan;

// The one-time move happens on the first access in a process; ctest runs every test in a
// process of its own, so this test is the first to ask.
TEST(DataFolder, MovesTheOlderFolderOnceAndIsRecreatedWhenMissing)
{
    const QString support = paths::applicationSupport();
    ASSERT_TRUE(QDir().mkpath(support + "/Vortaline"));
    ASSERT_TRUE(files::writeAtomically(support + "/Vortaline/presets.json", "{}"));
    ASSERT_TRUE(files::writeAtomically(support + "/Vortaline/vortaline.log", "old line\n"));

    const QString folder = paths::dataFolder();
    EXPECT_EQ(folder, support + "/Larkspan");
    EXPECT_FALSE(QFileInfo::exists(support + "/Vortaline"));
    EXPECT_EQ(files::read(folder + "/presets.json").value(), QByteArray("{}"));
    EXPECT_EQ(files::read(folder + "/larkspan.log").value(), QByteArray("old line\n"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/vortaline.log"));

    // Only the first access moves anything; later ones just recreate a missing folder.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(support + "/Vortaline"));
    EXPECT_EQ(paths::dataFolder(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(support + "/Vortaline").isDir());
}

TEST(Paths, ResourcesSitBesideTheExecutableUnlessOverridden)
{
    // The build tree links share/larkspan to the source's resources/, as an install would hold them.
    EXPECT_EQ(paths::resources(), QDir::cleanPath(paths::executableDir() + "/../share/larkspan"));
    EXPECT_EQ(QFileInfo(paths::resources()).canonicalFilePath(),
        QFileInfo(QStringLiteral(LARKSPAN_SOURCE_DIR "/resources")).canonicalFilePath());
    qputenv("LARKSPAN_RESOURCES", "/somewhere/else");
    EXPECT_EQ(paths::resources(), QStringLiteral("/somewhere/else"));
    qunsetenv("LARKSPAN_RESOURCES");
    EXPECT_EQ(paths::home(), larkspan::testing::currentHome().path());
}
