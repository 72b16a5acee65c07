// presets.json on a real full file system (a small tmpfs the test mounts over the data folder):
// the old file stays byte for byte, the host is told in the system's words, nothing empty or
// half written is left behind, and once there is room the next save holds every change.

#include "engine/preset_store.h"
#include "engine/settings_codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "small_disk.h"
#include "spin_until.h"

#include <gtest/gtest.h>

using namespace larkspan;
using namespace larkspan::testing;

namespace {

const QString noSpace = QStringLiteral("No space left on device");

// A document of `messages` messages and `items` vault items.
PresetFile document(int messages, int items)
{
    PresetFile file;
    for (int i = 0; i < messages; ++i)
        file.presets << Preset { QStringLiteral("m%1").arg(i), QStringLiteral("Message %1").arg(i),
            QStringLiteral("Text of message %1, long enough to be a real one.").arg(i) };
    for (int i = 0; i < items; ++i) {
        Asset a;
        a.id = QStringLiteral("item-%1").arg(i);
        a.title = QStringLiteral("Vault item %1").arg(i);
        a.body = QStringLiteral("https://example.org/vault/%1").arg(i);
        a.tags = QStringLiteral("workshop links");
        file.settings.producerAssets << a;
    }
    return file;
}

QString presetsPath()
{
    return paths::dataFolder() + QStringLiteral("/presets.json");
}

Asset vaultItem(const QString& id)
{
    Asset a;
    a.id = id;
    a.title = QStringLiteral("Added ") + id;
    a.body = QStringLiteral("https://example.org/added/") + id;
    return a;
}

void addVaultItem(PresetStore& store, const QString& id)
{
    AppSettings s = store.settings();
    s.producerAssets << vaultItem(id);
    store.setSettings(s);
}

bool holdsVaultItem(const PresetFile& file, const QString& id)
{
    for (const Asset& a : file.settings.producerAssets) {
        if (a.id == id)
            return true;
    }
    return false;
}

struct Case {
    const char* name;
    int messages;
    int items;
    qint64 leave; // bytes left free once the disk is filled
    bool soon; // the message editor's path: saveSoon() and the queued write
};

class FullDisk : public ::testing::TestWithParam<Case> { };

// Both sizes a host's file has (a few hundred bytes to a few KB, and a large one), a disk with no
// byte left and one with some room but less than the file needs, by save() and by saveSoon().
TEST_P(FullDisk, TheOldFileStaysWholeTheHostIsToldAndTheNextSaveHoldsEveryChange)
{
    const Case c = GetParam();
    SmallDisk disk(paths::dataFolder(), 2 << 20);
    LARKSPAN_NEEDS_SMALL_DISK(disk);
    const QByteArray before = settingsCodec::encode(document(c.messages, c.items));
    ASSERT_TRUE(files::writeAtomically(presetsPath(), before));
    ASSERT_GT(disk.available(), before.size() * 2); // room for the test's own work, not for more

    PresetStore store;
    ASSERT_EQ(store.presets().size(), c.messages);
    disk.fill(c.leave);
    ASSERT_LT(disk.available(), before.size());

    QList<Preset> presets = store.presets();
    presets << Preset { QStringLiteral("typed"), QStringLiteral("Typed"),
        QStringLiteral("Typed on a full disk") };
    store.setPresets(presets);
    addVaultItem(store, QStringLiteral("on-full-disk"));
    if (c.soon) {
        store.saveSoon();
        ASSERT_TRUE(spinUntil(10, [&] { return store.saveProblem().has_value(); }));
    } else {
        store.save();
        EXPECT_EQ(store.whyUnsaved(), noSpace);
    }
    EXPECT_EQ(store.saveProblem(), noSpace);
    EXPECT_EQ(files::read(presetsPath()), before) << "the old file changed";
    // Nothing empty or half written beside it: no temporary file, no set-aside copy.
    QStringList names = disk.names();
    names.removeAll(QStringLiteral("larkspan.log"));
    EXPECT_EQ(names, QStringList { QStringLiteral("presets.json") });
    EXPECT_TRUE(store.hasUnsavedChanges());

    disk.free();
    addVaultItem(store, QStringLiteral("after-room"));
    if (c.soon) {
        store.saveSoon();
        ASSERT_TRUE(spinUntil(10, [&] { return !store.saveProblem().has_value(); }));
        store.flush();
    } else {
        store.save();
    }
    EXPECT_FALSE(store.saveProblem().has_value());
    const std::optional<PresetFile> saved = settingsCodec::decode(files::read(presetsPath()).value_or(""));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->presets.size(), c.messages + 1);
    EXPECT_EQ(saved->presets.last().text, QStringLiteral("Typed on a full disk"));
    EXPECT_TRUE(holdsVaultItem(*saved, QStringLiteral("on-full-disk")));
    EXPECT_TRUE(holdsVaultItem(*saved, QStringLiteral("after-room")));
    EXPECT_EQ(saved->settings.producerAssets.size(), c.items + 2);
    EXPECT_EQ(disk.names().filter(QStringLiteral("presets")), QStringList { QStringLiteral("presets.json") });
}

INSTANTIATE_TEST_SUITE_P(RealTmpfs, FullDisk,
    ::testing::Values(Case { "SmallNoRoom", 2, 2, 0, false }, Case { "SmallNoRoomTyping", 3, 8, 0, true },
        Case { "LargeNoRoom", 40, 1500, 0, false }, Case { "LargeSomeRoom", 40, 1500, 64 * 1024, false },
        Case { "LargeSomeRoomTyping", 40, 1500, 64 * 1024, true }),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A first start on a full disk: the starters live in memory, the host is told, and no empty
// presets.json (nor any other file) is left to be taken for an unreadable one later.
TEST(FullDiskFirstStart, LeavesNoEmptyFileAndSaysWhy)
{
    SmallDisk disk(paths::dataFolder(), 256 * 1024);
    LARKSPAN_NEEDS_SMALL_DISK(disk);
    disk.fill();
    PresetStore store;
    EXPECT_EQ(store.presets().size(), 3);
    EXPECT_EQ(store.saveProblem(), noSpace);
    QStringList names = disk.names();
    names.removeAll(QStringLiteral("larkspan.log"));
    EXPECT_TRUE(names.isEmpty()) << names.join(u' ').toStdString();

    disk.free();
    store.save();
    EXPECT_FALSE(store.saveProblem().has_value());
    const std::optional<PresetFile> saved = settingsCodec::decode(files::read(presetsPath()).value_or(""));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->presets, PresetStore::starterPresets());
}

// The files layer itself, on the same disk: a write that does not fit says so in the system's
// words (not "Unknown error"), whatever the size, and leaves the old file and nothing else.
TEST(FullDiskFiles, EveryWholeFileWriteSaysWhyAndLeavesTheOldFile)
{
    SmallDisk disk(paths::dataFolder(), 512 * 1024);
    LARKSPAN_NEEDS_SMALL_DISK(disk);
    const QString path = disk.folder() + QStringLiteral("/some.json");
    ASSERT_TRUE(files::writeAtomically(path, "old"));
    for (const qint64 leave : { qint64(0), qint64(16 * 1024) }) {
        disk.fill(leave);
        for (const int size : { 10, 500, 11 * 1024, 100 * 1024 }) {
            if (size < leave)
                continue;
            EXPECT_EQ(files::replaceWhole(path, QByteArray(size, 'n')), noSpace) << size << " " << leave;
            const files::Replacement r
                = files::replaceWholeIfStill(path, QByteArray(size, 'n'), files::readVersioned(path).version);
            EXPECT_EQ(r.outcome, files::Replacement::Outcome::failed);
            EXPECT_EQ(r.reason, noSpace);
            EXPECT_EQ(files::read(path), QByteArray("old"));
            EXPECT_EQ(disk.names(), QStringList { QStringLiteral("some.json") });
        }
        disk.free();
    }
}

} // namespace
