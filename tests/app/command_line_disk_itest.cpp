// The real command line on a real full disk (a small tmpfs the test mounts over the data folder):
// a first start that cannot save says so and ends in failure, leaving no empty presets.json to be
// set aside by every later run; a run that has nothing to save writes nothing; once there is room
// the first start's messages are saved.

#include "cli_process.h"
#include "fat_disk.h"
#include "small_disk.h"

#include <gtest/gtest.h>
#include <QDir>

using namespace larkspan::testing;

namespace {

const QByteArray cannotSave = "larkspan: Couldn't save your messages and vault: No space left on device.\n";

QStringList leftInFolder(const SmallDisk& disk)
{
    QStringList names = disk.names();
    names.removeAll(QStringLiteral("larkspan.log"));
    return names;
}

QProcessEnvironment demoDesktop()
{
    return simulatedDesktop(QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/scenarios/demo-zoom.json"));
}

} // namespace

TEST(CommandLineOnAFullDisk, AFirstStartSaysItCouldNotSaveAndLeavesNoEmptyFile)
{
    SmallDisk disk(childDataFolder(), 256 * 1024);
    LARKSPAN_NEEDS_SMALL_DISK(disk);
    disk.fill();

    const CliRun list = runLarkspan({ QStringLiteral("list") });
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.err, cannotSave);
    EXPECT_EQ(list.out.count('\n'), 3); // the starters it began with
    // Not even an empty activity log: its line could not be written either.
    EXPECT_EQ(disk.names(), QStringList {});

    // A send that worked still ends in failure: the messages it began with are gone once it exits.
    // Run after run, nothing accumulates.
    for (int run = 0; run < 2; ++run) {
        const CliRun send = runLarkspan({ QStringLiteral("send"), QStringLiteral("welcome") }, demoDesktop());
        EXPECT_EQ(send.status, 1);
        EXPECT_EQ(send.err, cannotSave);
        EXPECT_EQ(leftInFolder(disk), QStringList {});
    }

    disk.free();
    const CliRun again = runLarkspan({ QStringLiteral("list") });
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(again.err.isEmpty());
    EXPECT_EQ(leftInFolder(disk), QStringList { QStringLiteral("presets.json") });
    EXPECT_TRUE(
        readText(childDataFolder() + QStringLiteral("/presets.json")).contains(QStringLiteral("worksheet")));
}

// With presets.json there, a run on a full disk has nothing to save: it works as ever and leaves
// the file byte for byte.
TEST(CommandLineOnAFullDisk, AReadableFileIsUsedAndLeftAsItIs)
{
    SmallDisk disk(childDataFolder(), 256 * 1024);
    LARKSPAN_NEEDS_SMALL_DISK(disk);
    writeChildPresets();
    const QString before = readText(childDataFolder() + QStringLiteral("/presets.json"));
    disk.fill();
    const CliRun list = runLarkspan({ QStringLiteral("list") });
    EXPECT_EQ(list.status, 0);
    EXPECT_TRUE(list.err.isEmpty());
    EXPECT_FALSE(list.out.isEmpty());
    EXPECT_EQ(readText(childDataFolder() + QStringLiteral("/presets.json")), before);
    EXPECT_EQ(leftInFolder(disk), QStringList { QStringLiteral("presets.json") });
}

// On exFAT (no rename that refuses a taken name, no hard links) a first start saves its messages
// like anywhere else, and a second run reads them.
TEST(CommandLineOnExfat, AFirstStartSavesItsMessages)
{
    FatDisk disk(childDataFolder());
    LARKSPAN_NEEDS_FAT_DISK(disk);
    for (int run = 0; run < 2; ++run) {
        const CliRun list = runLarkspan({ QStringLiteral("list") });
        EXPECT_EQ(list.status, 0);
        EXPECT_TRUE(list.err.isEmpty()) << list.err.toStdString();
        EXPECT_EQ(list.out.count('\n'), 3);
    }
    EXPECT_TRUE(
        readText(childDataFolder() + QStringLiteral("/presets.json")).contains(QStringLiteral("worksheet")));
}
