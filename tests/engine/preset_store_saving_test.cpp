// What becomes of the host's changes when presets.json cannot be written, and when another program
// changes it while the store runs.

#include "engine/event_log.h"
#include "engine/preset_store.h"
#include "engine/settings_codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "spin_until.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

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
    // (Other steps may be waiting on the clock already: the look at a file a save displaced.)
    void noticeAndRead()
    {
        const int before = clock.pendingChanges();
        ASSERT_TRUE(larkspan::testing::spinUntil(10, [&] { return clock.pendingChanges() > before; }));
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

// A change another program makes after the store read the file, while its new version is being
// written — here in the very last gap, after the look and before the new file takes the name — is
// seen: its file is put back, and the store reads it, merges again and writes both.
TEST_F(StoreTest, AChangeLandingJustBeforeTheRenameIsMergedAndWrittenAgain)
{
    PresetFile outside = *onDisk();
    outside.presets << Preset { "theirs", "Theirs", "written in the gap" };
    int gaps = 0;
    files::onReplacementStepForTests([&](files::ReplacementStep step, const QString&) {
        if (step == files::ReplacementStep::afterSecondLook && gaps++ == 0)
            writeOutside(outside, true);
    });
    addVaultItem("V1");
    files::onReplacementStepForTests({});
    EXPECT_EQ(gaps, 2); // the write, then the one after the merge
    const PresetFile saved = *onDisk();
    EXPECT_TRUE(presetIds(saved.presets).contains("theirs"));
    ASSERT_EQ(saved.settings.producerAssets.size(), 1);
    EXPECT_EQ(saved.settings.producerAssets[0].id, "V1");
    EXPECT_EQ(store.presets(), saved.presets);
    EXPECT_FALSE(store.hasUnsavedChanges());
    EXPECT_TRUE(notices.isEmpty());
}

// Another program rewriting presets.json in place leaves it half written for a moment. Saves
// that fall in that gap — one at once, one 150 ms in — wait for the second look a second after
// the file was first seen so; by then the other program has finished, and presets.json holds
// both sides' changes. Nothing is set aside.
TEST_F(StoreTest, SavesInTheGapOfAnInPlaceRewriteWaitForTheSecondLook)
{
    store.watchForOutsideChanges();
    PresetFile outside = *onDisk();
    outside.presets << Preset { "theirs", "Theirs", "written slowly, in place" };
    const QByteArray whole = settingsCodec::encode(outside);
    QFile in(dataFile("presets.json"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly | QIODevice::Truncate));
    in.write(whole.left(whole.size() / 2));
    in.flush();

    addVaultItem("V1");
    clock.advance(0.15);
    addVaultItem("V2");
    clock.advance(0.5);
    EXPECT_TRUE(QFileInfo::exists(dataFile("presets.json")));
    EXPECT_TRUE(QDir(paths::dataFolder()).entryList({ "presets.unreadable-*" }).isEmpty());

    in.write(whole.mid(whole.size() / 2));
    in.close();
    clock.advance(PresetStore::unreadableSettleDelay);
    const PresetFile saved = *onDisk();
    EXPECT_TRUE(presetIds(saved.presets).contains("theirs"));
    EXPECT_EQ(saved.settings.producerAssets.size(), 2);
    EXPECT_FALSE(store.hasUnsavedChanges());
    EXPECT_TRUE(QDir(paths::dataFolder()).entryList({ "presets.unreadable-*" }).isEmpty());
    EXPECT_TRUE(notices.isEmpty());
}

// A version that stays unreadable is still set aside a second after it was first seen, however
// many saves come meanwhile (they do not put the second look off).
TEST_F(StoreTest, SavesDoNotPutOffTheSecondLookOfAStuckFile)
{
    QFile in(dataFile("presets.json"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly | QIODevice::Truncate));
    in.write("{ \"presets\": [ stuck");
    in.close();
    for (int i = 0; i < 9; ++i) {
        addVaultItem(QStringLiteral("V%1").arg(i));
        clock.advance(0.1);
    }
    EXPECT_TRUE(QDir(paths::dataFolder()).entryList({ "presets.unreadable-*" }).isEmpty());
    clock.advance(0.15);
    EXPECT_EQ(QDir(paths::dataFolder()).entryList({ "presets.unreadable-*" }).size(), 1);
    EXPECT_EQ(onDisk()->settings.producerAssets.size(), 9);
}

// Quitting in the gap: the second look comes before the end, and the file holds both sides.
TEST_F(StoreTest, QuittingInTheGapOfAnInPlaceRewriteWaitsForIt)
{
    PresetFile outside = *onDisk();
    outside.presets << Preset { "theirs", "Theirs", "finished during the quit" };
    const QByteArray whole = settingsCodec::encode(outside);
    auto in = std::make_shared<QFile>(dataFile("presets.json"));
    ASSERT_TRUE(in->open(QIODevice::WriteOnly | QIODevice::Truncate));
    in->write(whole.left(10));
    in->flush();
    addVaultItem("V1");
    clock.schedule(0.3, [in, rest = whole.mid(10)] {
        in->write(rest);
        in->close();
    });
    store.saveBeforeQuit();
    const PresetFile saved = *onDisk();
    EXPECT_TRUE(presetIds(saved.presets).contains("theirs"));
    EXPECT_EQ(saved.settings.producerAssets.size(), 1);
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join('\n').toStdString();
}

// presets.json removed by another program (its folder too, on the way to a restore from a
// backup) is not made again behind its back: the next change does that. Once the folder is back,
// its file is read as any outside change.
TEST_F(StoreTest, AFolderRemovedAndRestoredIsFollowed)
{
    store.watchForOutsideChanges();
    const QString folder = paths::dataFolder();
    const PresetFile backup = *onDisk();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(larkspan::testing::spinUntil(10, [this] { return clock.pendingChanges() > 0; }));
    clock.advance(1.0);
    EXPECT_FALSE(QFileInfo::exists(folder));

    PresetFile restored = backup;
    restored.presets << Preset { "restored", "Restored", "from the backup" };
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(files::writeAtomically(folder + "/presets.json", settingsCodec::encode(restored)));
    noticeAndRead();
    EXPECT_TRUE(store.preset("restored"));

    // And the watch goes on in the folder that came back.
    restored.presets << Preset { "later", "Later", "edited after the restore" };
    writeOutside(restored, false);
    noticeAndRead();
    EXPECT_TRUE(store.preset("later"));
}

// Another program that read presets.json just before this copy saved, and wrote just after (its
// own look and its write are not one step), wrote on the version that save replaced: its version
// is merged on that one, so the save's change stays beside the other program's. However long after
// the save, a version without that change that shows nothing newer than the one before it keeps
// it; one made on a version that shows a later save removes it.
TEST_F(StoreTest, AnotherProgramWritingOnTheVersionBeforeTheLastSaveKeepsThatSave)
{
    store.watchForOutsideChanges();
    PresetFile readByThem = *onDisk();
    addVaultItem("V1");
    readByThem.presets << Preset { "theirs", "Theirs", "written on the version it read" };
    writeOutside(readByThem, true);
    noticeAndRead();
    PresetFile saved = *onDisk();
    EXPECT_TRUE(presetIds(saved.presets).contains("theirs"));
    ASSERT_EQ(saved.settings.producerAssets.size(), 1);
    EXPECT_EQ(saved.settings.producerAssets[0].id, "V1");
    EXPECT_TRUE(logLines().contains(QString::fromUtf8(
        "settings\tINFO\t0\tpresets.json changed by another program on a version that does not show "
        "Larkspan's last save — merged on the version it does show, Larkspan's changes since kept on top: "
        "vault item “Item V1”")));
    // Their version, which lacked V1, is what the host would have wanted had they deleted it by
    // hand: it is kept beside the file and named, and so is what was kept over it, and why.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains("presets.json.outside-2025-03-04T09-15-30Z")) << notices[0].toStdString();
    EXPECT_TRUE(
        notices[0].contains(QString::fromUtf8("lacks vault item “Item V1”, which Larkspan had saved")))
        << notices[0].toStdString();
    EXPECT_EQ(settingsCodec::decode(*files::read(dataFile("presets.json.outside-2025-03-04T09-15-30Z"))),
        readByThem);

    clock.advance(60);
    notices.clear();
    PresetFile edited = *onDisk();
    edited.settings.producerAssets.clear();
    writeOutside(edited, false);
    noticeAndRead();
    ASSERT_EQ(onDisk()->settings.producerAssets.size(), 1);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QString::fromUtf8("vault item “Item V1”"))) << notices[0].toStdString();
    EXPECT_TRUE(logLines().last().startsWith(QString::fromUtf8(
        "settings\tWARN\t0\tpresets.json changed outside Larkspan — kept vault item “Item V1”: Larkspan "
        "saved "
        "them, the outside version lacks them, and nothing in it shows it was made on a version that held "
        "them; the outside version kept as presets.json.outside-")))
        << logLines().last().toStdString();

    // Made on a version that holds a later save, the removal shows it saw the item: it stands.
    addVaultItem("V2");
    clock.advance(60);
    edited = *onDisk();
    edited.settings.producerAssets.removeFirst();
    writeOutside(edited, false);
    noticeAndRead();
    ASSERT_EQ(onDisk()->settings.producerAssets.size(), 1);
    EXPECT_EQ(onDisk()->settings.producerAssets[0].id, "V2");
    EXPECT_EQ(store.settings().producerAssets, onDisk()->settings.producerAssets);
}

// The host adds an item, then opens presets.json in an editor, deletes it (or sets its title
// back) and saves, in place or by renaming over it. Larkspan cannot tell that from a program that
// read the file before its save, so its own version stays — but the host's is kept beside the
// file, whole, and the banner and a WARN line name it and what was kept over it.
TEST_F(StoreTest, TheHostsOwnEditUndoingASaveIsKeptBesideTheFile)
{
    store.watchForOutsideChanges();
    struct Edit {
        const char* name;
        bool renameOver;
        QString kept;
    };
    const QList<Edit> edits { { "item deleted, in place", false,
                                  "presets.json.outside-2025-03-04T09-15-32Z" },
        { "title set back, renamed over", true, "presets.json.outside-2025-03-04T09-15-36Z" } };
    addVaultItem("V1");
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        notices.clear();
        PresetFile edited = *onDisk();
        if (edit.renameOver) {
            AppSettings s = store.settings();
            s.producerAssets[0].title = "Renamed";
            store.setSettings(s);
            store.save();
            clock.advance(1.0);
            edited = *onDisk();
            edited.settings.producerAssets[0].title = "Item V1";
        } else {
            edited.settings.producerAssets.clear();
        }
        clock.advance(2.0);
        writeOutside(edited, edit.renameOver);
        noticeAndRead();

        EXPECT_EQ(settingsCodec::decode(*files::read(dataFile(edit.kept))), edited);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].contains(edit.kept)) << notices[0].toStdString();
        EXPECT_TRUE(notices[0].contains(edit.renameOver ? "vault item “Renamed”" : "vault item “Item V1”"))
            << notices[0].toStdString();
        EXPECT_TRUE(logLines().last().startsWith("settings\tWARN\t0\t")) << logLines().last().toStdString();
        EXPECT_TRUE(logLines().last().contains(edit.kept));
        EXPECT_EQ(onDisk(), PresetFile({ store.settings(), store.presets() }));
    }
}

// A program rewriting presets.json in place that opened it before a save swapped the new file in
// writes on into the file the swap displaced. That file is read before it is let go: a change
// written there whole is merged and saved; one left unreadable is kept beside presets.json, named.
TEST_F(StoreTest, AChangeWrittenIntoTheFileASaveDisplacedIsNotLost)
{
    const QByteArray path = QFile::encodeName(dataFile("presets.json"));
    for (const bool whole : { true, false }) {
        SCOPED_TRACE(whole ? "written whole" : "left half written");
        PresetFile theirs = *onDisk();
        theirs.presets << Preset { whole ? "theirs" : "half", "Theirs", "written in place, late" };
        const QByteArray bytes = settingsCodec::encode(theirs);
        int held = -1;
        files::onReplacementStepForTests([&](files::ReplacementStep step, const QString&) {
            if (step == files::ReplacementStep::afterSecondLook && held < 0)
                held = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
        });
        addVaultItem(whole ? "V1" : "V2");
        files::onReplacementStepForTests({});
        ASSERT_GE(held, 0);
        // The other program's truncate and write land in the file it opened, now displaced.
        const QByteArray written = whole ? bytes : bytes.left(bytes.size() / 2);
        ASSERT_EQ(::ftruncate(held, 0), 0);
        ASSERT_EQ(::pwrite(held, written.constData(), size_t(written.size()), 0), written.size());
        ::close(held);

        clock.advance(PresetStore::outsideReadDelay);
        if (whole) {
            const PresetFile saved = *onDisk();
            EXPECT_TRUE(presetIds(saved.presets).contains("theirs"));
            EXPECT_EQ(saved.settings.producerAssets.last().id, "V1");
            EXPECT_EQ(store.presets(), saved.presets);
            EXPECT_TRUE(logLines().last().contains("its changes merged: message “Theirs”"))
                << logLines().last().toStdString();
            continue;
        }
        clock.advance(PresetStore::unreadableSettleDelay + PresetStore::outsideReadDelay);
        const QStringList kept = QDir(paths::dataFolder()).entryList({ "presets.unreadable-*" });
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(*files::read(dataFile(kept[0])), written);
        EXPECT_TRUE(logLines().last().startsWith("settings\tWARN\t0\t")) << logLines().last().toStdString();
        EXPECT_TRUE(logLines().last().contains(kept[0]));
        EXPECT_EQ(onDisk()->settings.producerAssets.last().id, "V2");
    }
}

// A save on a file system that cannot say why a file is not writable in other words than the
// system's own: what the host reads fits the reason.
TEST(SaveFailureSentence, TheAdviceFitsTheReason)
{
    const QString folder = QFileInfo(paths::dataFolderPath() + "/presets.json").absolutePath();
    const struct {
        const char* reason;
        QString advice;
    } cases[] = {
        { "No space left on device", QString::fromUtf8(" — free some space.") },
        { "Disk quota exceeded", QString::fromUtf8(" — free some space.") },
        { "Permission denied",
            QString::fromUtf8(" — your account may not write in the folder “") + folder
                + QString::fromUtf8("”: give it write access there.") },
        { "Read-only file system",
            QString::fromUtf8(" — the folder “") + folder
                + QString::fromUtf8("” is on a read-only file system: mount it writable again.") },
        { "Input/output error", "." },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(saveFailureSentence(c.reason),
            QStringLiteral("Couldn't save your messages and vault: ") + c.reason
                + QStringLiteral(". Your changes are kept while Larkspan runs") + c.advice);
    }
}

// An editor racing Larkspan leaves an outside version beside the file at every round: the newest
// ten are kept, the older ones go, and nothing else in the folder is touched.
TEST_F(StoreTest, OnlyTheNewestOutsideVersionsAreKept)
{
    store.watchForOutsideChanges();
    QFile notes(dataFile("presets.json.outside-notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("the host's own file\n");
    notes.close();
    QStringList made;
    for (int round = 0; round < PresetStore::outsideCopiesKept + 3; ++round) {
        addVaultItem("V" + QString::number(round));
        clock.advance(1.0);
        PresetFile edited = *onDisk();
        edited.settings.producerAssets.removeLast();
        writeOutside(edited, round % 2 == 1);
        noticeAndRead();
        const QStringList now = QDir(paths::dataFolder()).entryList({ "presets.json.outside-2*" });
        for (const QString& name : now) {
            if (!made.contains(name))
                made << name;
        }
    }
    ASSERT_EQ(made.size(), PresetStore::outsideCopiesKept + 3);
    EXPECT_EQ(QDir(paths::dataFolder()).entryList({ "presets.json.outside-2*" }, QDir::Files, QDir::Name),
        made.mid(3));
    EXPECT_TRUE(QFileInfo::exists(dataFile("presets.json.outside-notes.txt")));
    EXPECT_EQ(store.settings().producerAssets.size(), PresetStore::outsideCopiesKept + 3);
}
