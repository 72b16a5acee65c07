// What becomes of the host's changes when presets.json cannot be written, and when another program
// changes it while the store runs.

#include "engine/event_log.h"
#include "engine/preset_store.h"
#include "engine/settings_codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "spin_until.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace larkspan;

namespace {

const QString full = QStringLiteral("No space left on device");

// Whole-file writes fail as on a full disk while it lives.
struct FullDisk {
    FullDisk() { files::failWholeWrites(full); }
    ~FullDisk() { files::failWholeWrites(std::nullopt); }
};

QString dataFile(const QString& name)
{
    return paths::dataFolder() + "/" + name;
}

std::optional<PresetFile> onDisk()
{
    return settingsCodec::decode(files::read(dataFile("presets.json")).value_or(""));
}

QStringList logLines()
{
    QStringList out;
    for (const QString& line : eventLog::tail(100))
        out << line.section('\t', 1);
    return out;
}

QStringList presetIds(const QList<Preset>& presets)
{
    QStringList out;
    for (const Preset& p : presets)
        out << p.id;
    return out;
}

// A store on the manual clock: its retry and its reads after an outside change run when the
// test advances the clock.
struct StoreTest : ::testing::Test {
    StoreTest()
    {
        store.setScheduler([this](double seconds, dispatch::Work work) {
            dispatch::Cancellable handle;
            clock.schedule(seconds, [handle, work = std::move(work)] {
                if (!handle.isCancelled())
                    work();
            });
            return handle;
        });
        QObject::connect(&store, &PresetStore::notice, [this](const QString& message, bool failure) {
            notices << (failure ? "red:" : "orange:") + message;
        });
        QObject::connect(&store, &PresetStore::outsideChangeTaken, [this] { ++taken; });
    }

    // What another program does: a document of the starters plus `extra`, written the given way.
    static void writeOutside(const PresetFile& file, bool renameOver)
    {
        const QByteArray bytes = settingsCodec::encode(file);
        if (renameOver) {
            QFile temp(dataFile("presets.json.sync-tmp"));
            ASSERT_TRUE(temp.open(QIODevice::WriteOnly));
            temp.write(bytes);
            temp.close();
            ASSERT_EQ(::rename(QFile::encodeName(temp.fileName()).constData(),
                          QFile::encodeName(dataFile("presets.json")).constData()),
                0);
        } else {
            QFile in(dataFile("presets.json"));
            ASSERT_TRUE(in.open(QIODevice::WriteOnly | QIODevice::Truncate));
            in.write(bytes);
        }
    }

    // The watcher's notice arrives through the event loop; the read it schedules then runs on
    // the manual clock, a second at most.
    void noticeAndRead()
    {
        ASSERT_TRUE(larkspan::testing::spinUntil(10, [this] { return clock.pendingChanges() > 0; }));
        clock.advance(1.0);
    }

    void addVaultItem(const QString& id)
    {
        AppSettings s = store.settings();
        s.producerAssets << Asset { id, "Item " + id, "https://example.org/" + id, {}, {} };
        store.setSettings(s);
        store.save();
    }

    ManualClock clock;
    PresetStore store { clock, PresetStore::Locations::standard() };
    QStringList notices;
    int taken = 0;
};

} // namespace

// A write that fails leaves the file whole and the change in memory; it is told once for the
// whole spell, tried again every 30 s, and once the disk takes it the file holds every change.
TEST_F(StoreTest, AFailedSaveIsToldOnceKeptAndWrittenOnceWritesWork)
{
    const QByteArray before = *files::read(dataFile("presets.json"));
    int problemSignals = 0;
    QObject::connect(&store, &PresetStore::saveProblemChanged, [&] { ++problemSignals; });
    {
        FullDisk disk;
        store.setPresets(store.presets() + QList<Preset> { { "new", "New", "typed while full" } });
        store.save();
        EXPECT_EQ(*files::read(dataFile("presets.json")), before);
        EXPECT_EQ(store.saveProblem(), full);
        EXPECT_TRUE(store.hasUnsavedChanges());
        EXPECT_EQ(store.whyUnsaved(), full);

        AppSettings s = store.settings();
        s.recipient = "Hosts";
        store.setSettings(s);
        store.save();
        clock.advance(PresetStore::retryInterval); // the retry fails too
        EXPECT_EQ(*files::read(dataFile("presets.json")), before);
        EXPECT_EQ(problemSignals, 1);
        EXPECT_EQ(logLines(),
            QStringList {
                QString::fromUtf8("settings\tFAIL\t0\tpresets.json could not be saved (No space left "
                                  "on device) — the changes are kept in memory and saved again later") });
    }
    clock.advance(PresetStore::retryInterval);
    EXPECT_FALSE(store.saveProblem());
    EXPECT_FALSE(store.hasUnsavedChanges());
    EXPECT_EQ(problemSignals, 2);
    EXPECT_EQ(onDisk()->presets.last(), (Preset { "new", "New", "typed while full" }));
    EXPECT_EQ(onDisk()->settings.recipient, "Hosts");
    EXPECT_EQ(
        logLines().last(), "settings\tOK\t0\tpresets.json saved again, with every change kept meanwhile");
    EXPECT_EQ(saveFailureSentence(full),
        QString::fromUtf8(
            "Couldn't save your messages and vault: No space left on device. Your changes are kept "
            "while Larkspan runs — free some space."));
}

TEST_F(StoreTest, QuittingWithUnsavedChangesNamesThem)
{
    FullDisk disk;
    store.setPresets({ { "welcome", "Welcome back", "Hi" } });
    store.saveSoon();
    store.saveBeforeQuit();
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1],
        QString::fromUtf8("settings\tFAIL\t0\tquit with changes presets.json does not hold (No space left on "
                          "device): message “Welcome back”, message “Worksheet”, "
                          "message “Break”"));
}

// Renamed over the old file or rewritten in place, another program's presets.json is read
// within a second; the store's own saves are not taken for outside changes, and the next save
// keeps the outside change beside the store's own.
TEST_F(StoreTest, AnotherProgramsChangeIsReadAndKept)
{
    store.watchForOutsideChanges();
    for (const bool renameOver : { true, false }) {
        SCOPED_TRACE(renameOver ? "renamed over" : "rewritten in place");
        PresetFile outside = *onDisk();
        const QString id = renameOver ? "from-sync" : "from-editor";
        outside.presets << Preset { id, "Outside", "written elsewhere" };
        writeOutside(outside, renameOver);
        noticeAndRead();
        EXPECT_TRUE(store.preset(id));

        const int takenBefore = taken;
        addVaultItem("V-" + id);
        QCoreApplication::processEvents();
        clock.advance(1.0);
        EXPECT_EQ(taken, takenBefore);
        const PresetFile saved = *onDisk();
        EXPECT_TRUE(presetIds(saved.presets).contains(id));
        EXPECT_EQ(saved.settings.producerAssets.last().id, "V-" + id);
    }
    EXPECT_TRUE(notices.isEmpty());
}

// Without a notice (a command-line run watches nothing), a save still reads a version it has not
// seen before writing, and puts its own change on top.
TEST_F(StoreTest, ASaveNeverWritesOverAVersionItHasNotRead)
{
    PresetFile outside = *onDisk();
    outside.settings.agentAccess = true;
    outside.presets.removeFirst();
    writeOutside(outside, true);

    addVaultItem("V1");
    const PresetFile saved = *onDisk();
    EXPECT_TRUE(saved.settings.agentAccess);
    EXPECT_EQ(presetIds(saved.presets), (QStringList { "worksheet", "break" }));
    EXPECT_EQ(saved.settings.producerAssets.size(), 1);
    EXPECT_EQ(store.presets(), saved.presets);
}

// Both sides changed one message: the other program's version is in presets.json and in memory,
// the store's is kept beside it whole, and the host is told where.
TEST_F(StoreTest, BothSidesChangingOneMessageKeepsBoth)
{
    PresetFile outside = *onDisk();
    outside.presets[0].text = "Their welcome";
    writeOutside(outside, false);

    QList<Preset> mine = store.presets();
    mine[0].text = "My welcome";
    mine[2].text = "My break";
    store.setPresets(mine);
    store.save();

    const QString aside = "presets.json.unsaved-2025-03-04T09-15-30Z";
    EXPECT_EQ(onDisk()->presets[0].text, "Their welcome");
    EXPECT_EQ(onDisk()->presets[2].text, "My break");
    EXPECT_EQ(store.presets()[0].text, "Their welcome");
    const auto kept = settingsCodec::decode(files::read(dataFile(aside)).value_or(""));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->presets, mine);
    EXPECT_EQ(logLines(),
        QStringList {
            QString::fromUtf8("settings\tWARN\t0\tpresets.json changed by another program: its version "
                              "kept for message “Welcome”; Larkspan's kept as ")
            + aside });
    EXPECT_EQ(notices,
        QStringList {
            QString::fromUtf8("orange:Another program changed message “Welcome” while Larkspan had "
                              "changes of its own. Its version is in presets.json; Larkspan's is kept "
                              "beside it as “presets.json.unsaved-2025-03-04T09-15-30Z”.") });
}

// An outside version that does not read is left a moment (it may be half written), then set
// aside, and the running copy writes what it has in its place.
TEST_F(StoreTest, AnUnreadableOutsideVersionIsSetAsideNeverOverwritten)
{
    store.watchForOutsideChanges();
    const QList<Preset> held = store.presets();
    QFile in(dataFile("presets.json"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly | QIODevice::Truncate));
    in.write("{ \"presets\": [ half");
    in.close();
    ASSERT_TRUE(larkspan::testing::spinUntil(10, [this] { return clock.pendingChanges() > 0; }));
    clock.advance(PresetStore::outsideReadDelay);
    EXPECT_TRUE(QFileInfo::exists(dataFile("presets.json"))); // not yet: it may still be written
    clock.advance(PresetStore::unreadableSettleDelay);

    const QString aside = "presets.unreadable-2025-03-04T09-15-31Z.json";
    EXPECT_EQ(*files::read(dataFile(aside)), "{ \"presets\": [ half");
    EXPECT_EQ(store.presets(), held);
    EXPECT_EQ(onDisk()->presets, held);
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines()[0].startsWith("settings\tWARN\t0\t")) << logLines()[0].toStdString();
    EXPECT_TRUE(logLines()[0].contains(aside));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(aside));
}
