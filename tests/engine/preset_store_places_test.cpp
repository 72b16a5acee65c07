// presets.json where hosts really keep it: behind a symbolic link into a synced folder, on an
// exFAT disk (no rename that refuses a taken name, no hard links), on a file system gone
// read-only — each on the real thing.

#include "engine/event_log.h"
#include "engine/preset_store.h"
#include "engine/settings_codec.h"
#include "fat_disk.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "small_disk.h"
#include "spin_until.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

using namespace larkspan;
using namespace larkspan::testing;

namespace {

// ManualClock starts at 2025-03-04T09:15:30Z; an unreadable file is set aside once it has stayed
// as it is for a second.
const QString asideName = "presets.unreadable-2025-03-04T09-15-31Z.json";
const QByteArray conflicted
    = "{\n<<<<<<< ours\n  \"presets\": []\n=======\n  \"presets\": [1]\n>>>>>>> theirs\n}\n";

QString dataFile(const QString& name)
{
    return paths::dataFolder() + "/" + name;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

std::optional<PresetFile> decoded(const QString& path)
{
    return settingsCodec::decode(files::read(path).value_or(""));
}

QStringList logLines()
{
    QStringList out;
    for (const QString& line : eventLog::tail(100))
        out << line.section('\t', 1);
    return out;
}

PresetFile hostsMessages()
{
    PresetFile file;
    file.presets << Preset { "intro", "Intro", "The host's own intro" };
    return file;
}

void addVaultItem(PresetStore& store, const QString& id)
{
    AppSettings s = store.settings();
    s.producerAssets << Asset { id, "Item " + id, "https://example.org/" + id, {}, {} };
    store.setSettings(s);
    store.save();
}

// How presets.json in the data folder reaches the host's synced file.
enum class Link { absolute, relative, chained };

struct LinkCase {
    const char* name;
    Link link;
};

// The synced file, and presets.json made a link to it the given way.
QString linkIntoSyncedFolder(Link link)
{
    const QString home = currentHome().path();
    const QString synced = home + "/Sync/larkspan/presets.json";
    QDir().mkpath(QFileInfo(synced).absolutePath());
    QDir().mkpath(paths::dataFolder());
    const QString name = dataFile("presets.json");
    switch (link) {
    case Link::absolute:
        EXPECT_TRUE(QFile::link(synced, name));
        break;
    case Link::relative:
        EXPECT_EQ(::symlink(QFile::encodeName(QDir(paths::dataFolder()).relativeFilePath(synced)).constData(),
                      QFile::encodeName(name).constData()),
            0);
        break;
    case Link::chained: {
        const QString dotfile = home + "/dotfiles/presets.json";
        QDir().mkpath(QFileInfo(dotfile).absolutePath());
        EXPECT_EQ(::symlink("../Sync/larkspan/presets.json", QFile::encodeName(dotfile).constData()), 0);
        EXPECT_TRUE(QFile::link(dotfile, name));
        break;
    }
    }
    return synced;
}

QString linkText(const QString& path)
{
    char target[4096] = {};
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), target, sizeof target - 1);
    return size < 0 ? QString() : QFile::decodeName(QByteArray(target, size));
}

class LinkedPresets : public ::testing::TestWithParam<LinkCase> { };

} // namespace

// A sync conflict leaves the synced file unreadable: it is kept beside that file (where the host
// and support find it, named in full), the link stays the link it was, and the starters — and
// every save after — go through it into the synced file.
TEST_P(LinkedPresets, AnUnreadableTargetAtStartIsKeptBesideItAndTheLinkStays)
{
    const QString synced = linkIntoSyncedFolder(GetParam().link);
    const QString link = dataFile("presets.json");
    const QString pointsTo = linkText(link);
    writeFile(synced, conflicted);

    ManualClock clock;
    PresetStore store(clock, PresetStore::Locations::standard());

    const QString kept = QFileInfo(synced).absolutePath() + "/" + asideName;
    EXPECT_EQ(*files::read(kept), conflicted);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(linkText(link), pointsTo);
    EXPECT_FALSE(store.saveDisabled());
    ASSERT_TRUE(decoded(synced));
    EXPECT_EQ(decoded(synced)->presets, PresetStore::starterPresets());
    ASSERT_TRUE(store.loadWarning());
    EXPECT_TRUE(store.loadWarning()->contains(QString::fromUtf8("“") + kept + QString::fromUtf8("”")));
    ASSERT_FALSE(logLines().isEmpty());
    EXPECT_EQ(logLines().first(),
        QString::fromUtf8("settings\tWARN\t0\tpresets.json could not be read — kept as ") + kept
            + ", starting fresh");
    EXPECT_FALSE(QFileInfo::exists(dataFile(asideName)));

    addVaultItem(store, "V1");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(decoded(synced)->settings.producerAssets.size(), 1);
}

// The same while Larkspan runs: the set-aside works on the synced file, the link stays, the
// store's copy goes through it, and the synced file's fixed version, renamed over it by the sync
// tool, is read.
TEST_P(LinkedPresets, AnUnreadableTargetWhileRunningIsKeptBesideItAndTheFixedOneIsRead)
{
    const QString synced = linkIntoSyncedFolder(GetParam().link);
    const QString link = dataFile("presets.json");
    writeFile(synced, settingsCodec::encode(hostsMessages()));

    ManualClock clock;
    PresetStore store(clock, PresetStore::Locations::standard());
    store.setScheduler([&clock](double seconds, dispatch::Work work) {
        dispatch::Cancellable handle;
        clock.schedule(seconds, [handle, work = std::move(work)] {
            if (!handle.isCancelled())
                work();
        });
        return handle;
    });
    QStringList notices;
    QObject::connect(&store, &PresetStore::notice, [&](const QString& message, bool) { notices << message; });
    store.watchForOutsideChanges();
    ASSERT_EQ(store.presets(), hostsMessages().presets);

    writeFile(synced, conflicted);
    ASSERT_TRUE(spinUntil(10, [&] { return clock.pendingChanges() > 0; }));
    clock.advance(PresetStore::outsideReadDelay + PresetStore::unreadableSettleDelay);

    const QString kept = QFileInfo(synced).absolutePath() + "/" + asideName;
    EXPECT_EQ(*files::read(kept), conflicted);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    ASSERT_TRUE(decoded(synced));
    EXPECT_EQ(decoded(synced)->presets, hostsMessages().presets);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(kept)) << notices[0].toStdString();
    EXPECT_TRUE(logLines().last().contains(kept)) << logLines().last().toStdString();

    // The sync tool brings the fixed version, renamed over the synced file.
    PresetFile fixed = hostsMessages();
    fixed.presets << Preset { "fixed", "Fixed", "From the other computer" };
    const QString temporary = QFileInfo(synced).absolutePath() + "/.sync-tmp";
    writeFile(temporary, settingsCodec::encode(fixed));
    const int waiting = clock.pendingChanges(); // the look at the file the last save displaced
    ASSERT_EQ(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(synced).constData()), 0);
    ASSERT_TRUE(spinUntil(10, [&] { return clock.pendingChanges() > waiting; }));
    clock.advance(1.0);
    EXPECT_EQ(store.presets(), fixed.presets);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// The host's synced file turns up after a start that could not read it — a folder mounted late, or
// a conflict the host mends by putting their own file back — and the starter messages shown
// meanwhile never go into it; a message typed meanwhile does, and so does what the host changed.
TEST_P(LinkedPresets, TheHostsFileTurningUpLaterTakesNoStarterMessages)
{
    for (const bool mountedLate : { true, false }) {
        SCOPED_TRACE(mountedLate ? "mounted late" : "a conflict mended");
        const QString synced = linkIntoSyncedFolder(GetParam().link);
        const QString folder = QFileInfo(synced).absolutePath();
        if (mountedLate)
            ASSERT_TRUE(QDir(folder).removeRecursively());
        else
            writeFile(synced, conflicted);

        ManualClock clock;
        PresetStore store(clock, PresetStore::Locations::standard());
        store.setScheduler([&clock](double seconds, dispatch::Work work) {
            dispatch::Cancellable handle;
            clock.schedule(seconds, [handle, work = std::move(work)] {
                if (!handle.isCancelled())
                    work();
            });
            return handle;
        });
        store.watchForOutsideChanges();
        ASSERT_EQ(store.presets(), PresetStore::starterPresets());
        QList<Preset> shown = store.presets();
        shown[2].text = "Back in ten minutes.";
        shown << Preset { "typed", "Typed", "typed while the file was away" };
        store.setPresets(shown);
        store.save();

        const QString temporary = currentHome().path() + "/.sync-tmp";
        writeFile(temporary, settingsCodec::encode(hostsMessages()));
        QDir().mkpath(folder);
        ASSERT_EQ(
            ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(synced).constData()), 0);
        // Read at the watcher's notice, or at the next save (the retry of the one the missing
        // folder refused, every retryInterval).
        clock.advance(1.0);
        store.save();

        const std::optional<PresetFile> onDisk = decoded(synced);
        ASSERT_TRUE(onDisk);
        QStringList ids;
        for (const Preset& p : onDisk->presets)
            ids << p.id + "=" + p.text;
        EXPECT_EQ(ids,
            (QStringList { "break=Back in ten minutes.", "typed=typed while the file was away",
                "intro=The host's own intro" }));
        EXPECT_EQ(store.presets(), onDisk->presets);

        ASSERT_TRUE(QFile::remove(dataFile("presets.json")));
        ASSERT_TRUE(QDir(currentHome().path() + "/Sync").removeRecursively());
        QDir(currentHome().path() + "/dotfiles").removeRecursively();
    }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedPresets,
    ::testing::Values(LinkCase { "absolute", Link::absolute }, LinkCase { "relative", Link::relative },
        LinkCase { "chained", Link::chained }),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// exFAT through FUSE refuses renameat2's "only if free" and hard links. A first start still
// writes its starters, a save still refuses to go over a file that appeared meanwhile, and an
// unreadable file is still set aside — never over an earlier set-aside copy.
TEST(PresetsOnExfat, AFirstStartSavesAndAnUnreadableFileIsSetAsideNeverOverAnother)
{
    FatDisk disk(paths::dataFolderPath());
    LARKSPAN_NEEDS_FAT_DISK(disk);
    {
        ManualClock clock;
        PresetStore store(clock, PresetStore::Locations::standard());
        EXPECT_FALSE(store.saveProblem()) << store.saveProblem()->toStdString();
        ASSERT_TRUE(decoded(dataFile("presets.json")));
        EXPECT_EQ(decoded(dataFile("presets.json"))->presets, PresetStore::starterPresets());
        addVaultItem(store, "V1");
        EXPECT_EQ(decoded(dataFile("presets.json"))->settings.producerAssets.size(), 1);
    }

    writeFile(dataFile("presets.json"), conflicted);
    {
        ManualClock clock;
        PresetStore store(clock, PresetStore::Locations::standard());
        EXPECT_FALSE(store.saveDisabled());
        EXPECT_EQ(*files::read(dataFile(asideName)), conflicted);
        EXPECT_EQ(decoded(dataFile("presets.json"))->presets, PresetStore::starterPresets());
    }

    // Once more at the same moment: the earlier copy holds the name, so this one cannot be set
    // aside, and nothing is written over either file.
    writeFile(dataFile("presets.json"), "not json either");
    {
        ManualClock clock;
        PresetStore store(clock, PresetStore::Locations::standard());
        EXPECT_TRUE(store.saveDisabled());
        addVaultItem(store, "V2");
        EXPECT_EQ(*files::read(dataFile(asideName)), conflicted);
        EXPECT_EQ(*files::read(dataFile("presets.json")), "not json either");
        // The change is not kept, and whoever made it is told so.
        const std::optional<QString> why = store.whyUnsaved();
        ASSERT_TRUE(why);
        EXPECT_TRUE(why->contains("could not be set aside (File exists)")) << why->toStdString();
    }
}

// The files layer on exFAT: a rename that must not replace refuses a taken name and works on a
// free one; a first write refuses a file that appeared meanwhile and leaves it as it is.
TEST(PresetsOnExfat, NothingIsRenamedOrWrittenOverAFileThatAppeared)
{
    FatDisk disk(currentHome().path() + "/exfat");
    LARKSPAN_NEEDS_FAT_DISK(disk);
    const QString a = disk.folder() + "/a";
    const QString b = disk.folder() + "/b";
    writeFile(a, "a");
    writeFile(b, "b");
    EXPECT_FALSE(files::renameNoReplace(a, b));
    EXPECT_EQ(*files::read(b), "b");
    EXPECT_TRUE(files::renameNoReplace(a, disk.folder() + "/c"));
    EXPECT_EQ(*files::read(disk.folder() + "/c"), "a");
    EXPECT_FALSE(QFileInfo::exists(a));

    const QString path = disk.folder() + "/presets.json";
    files::onReplacementStepForTests([&](files::ReplacementStep step, const QString&) {
        if (step == files::ReplacementStep::beforeSecondLook)
            writeFile(path, "theirs");
    });
    const files::Replacement r = files::replaceWholeIfStill(path, "mine", {});
    files::onReplacementStepForTests({});
    EXPECT_EQ(r.outcome, files::Replacement::Outcome::changed);
    EXPECT_EQ(*files::read(path), "theirs");
    EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden).size(), 3); // b, c, presets.json
}

// A file system gone read-only: an unreadable presets.json cannot be set aside, so nothing is
// saved — and a change made then is not answered as kept; a readable one's failed saves name the
// folder and the read-only file system, not a full disk.
TEST(PresetsOnAReadOnlyDisk, FailuresSayWhatIsWrongAndNothingPassesForSaved)
{
    SmallDisk disk(paths::dataFolderPath());
    LARKSPAN_NEEDS_SMALL_DISK(disk);
    writeFile(dataFile("presets.json"), conflicted);
    ASSERT_TRUE(disk.makeReadOnly());
    {
        ManualClock clock;
        PresetStore store(clock, PresetStore::Locations::standard());
        EXPECT_TRUE(store.saveDisabled());
        addVaultItem(store, "V1");
        const std::optional<QString> why = store.whyUnsaved();
        ASSERT_TRUE(why);
        EXPECT_EQ(*why,
            "presets.json could not be read and could not be set aside (Read-only file system), so nothing "
            "is "
            "saved this session");
    }

    ASSERT_TRUE(disk.makeWritable());
    writeFile(dataFile("presets.json"), settingsCodec::encode(hostsMessages()));
    ASSERT_TRUE(disk.makeReadOnly());
    ManualClock clock;
    PresetStore store(clock, PresetStore::Locations::standard());
    addVaultItem(store, "V1");
    ASSERT_EQ(store.whyUnsaved(), QStringLiteral("Read-only file system"));
    EXPECT_EQ(saveFailureSentence(*store.whyUnsaved()),
        QString::fromUtf8(
            "Couldn't save your messages and vault: Read-only file system. Your changes are kept "
            "while Larkspan runs — the folder “")
            + paths::dataFolderPath()
            + QString::fromUtf8("” is on a read-only file system: mount it writable again."));
    EXPECT_EQ(*files::read(dataFile("presets.json")), settingsCodec::encode(hostsMessages()));
    ASSERT_TRUE(disk.makeWritable());
}
