#include "engine/event_log.h"
#include "engine/host_action.h"
#include "engine/preset_store.h"
#include "engine/settings_codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "spin_until.h"
#include "temp_home.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/resource.h>

using namespace larkspan;
using larkspan::testing::currentHome;
using larkspan::testing::fixturePath;

namespace {

// ManualClock starts at 2025-03-04T09:15:30Z; an unreadable file is set aside once it has stayed
// as it is for a second (another program may be halfway through writing it).
const QString asideName = "presets.unreadable-2025-03-04T09-15-31Z.json";

QString dataFile(const QString& name)
{
    return paths::dataFolder() + "/" + name;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray fixture(const QString& name)
{
    return *files::read(fixturePath("presets/" + name));
}

void writeLegacy(const QByteArray& bytes)
{
    writeFile(currentHome().path() + "/.pellamore/messages.json", bytes);
}

std::optional<PresetFile> onDisk()
{
    return settingsCodec::decode(files::read(dataFile("presets.json")).value_or(""));
}

QStringList ids(const QList<Preset>& presets)
{
    QStringList out;
    for (const Preset& p : presets)
        out << p.id;
    return out;
}

QStringList ids(const QList<QuickItem>& items)
{
    QStringList out;
    for (const QuickItem& i : items)
        out << i.id + (i.panelKey.isEmpty() ? "" : "=" + i.panelKey) + (i.visible ? "" : " hidden");
    return out;
}

// The log lines without their time stamps.
QStringList logLines()
{
    QStringList out;
    for (const QString& line : eventLog::tail(100))
        out << line.section('\t', 1);
    return out;
}

QStringList offeredActionRows()
{
    QStringList out;
    for (HostAction a : hostAction::offered())
        out << "action:" + hostAction::rawValue(a) + " hidden";
    return out;
}

} // namespace

TEST(PresetStore, FirstStartSeedsTheStartersAndSavesThem)
{
    ManualClock clock;
    PresetStore store(clock, PresetStore::Locations::standard());

    EXPECT_EQ(ids(store.presets()), (QStringList { "welcome", "worksheet", "break" }));
    EXPECT_EQ(store.presets()[1].text,
        QString::fromUtf8("Grab today's worksheet here: [your link] — open it now so you can follow along."));
    EXPECT_EQ(store.settings(), AppSettings());
    EXPECT_FALSE(store.loadWarning());
    EXPECT_FALSE(store.saveDisabled());
    EXPECT_EQ(onDisk(), (PresetFile { AppSettings(), PresetStore::starterPresets() }));
    EXPECT_TRUE(logLines().isEmpty());
}

// An editor that writes on every keystroke: the file follows with the latest state, whether the
// writer's moment comes, the store is flushed (as quitting does) or the store goes away.
TEST(PresetStore, SaveSoonReachesTheFileWithTheLatestState)
{
    ManualClock clock;
    AppSettings settings;
    {
        PresetStore store(clock, PresetStore::Locations::standard());
        for (int i = 0; i < 30; ++i) {
            settings.hostName += u'a';
            store.setSettings(settings);
            store.saveSoon();
        }
        ASSERT_TRUE(larkspan::testing::spinUntil(5, [&] {
            const auto file = onDisk();
            return file && file->settings == settings;
        }));

        settings.hostName = "Ada\u00a0Lovelace";
        store.setSettings(settings);
        store.saveSoon();
        store.flush();
        EXPECT_EQ(onDisk()->settings, settings);

        settings.hostName = "Grace";
        store.setSettings(settings);
        store.saveSoon();
    }
    EXPECT_EQ(onDisk()->settings, settings);
}

TEST(PresetStore, AReadableFileIsTakenAsItIsAndNotRewritten)
{
    const QByteArray older = fixture("older_quick_items.json");
    writeFile(dataFile("presets.json"), older);
    ManualClock clock;
    PresetStore store(clock, PresetStore::Locations::standard());

    EXPECT_EQ(ids(store.presets()), (QStringList { "welcome", "break" }));
    EXPECT_EQ(store.settings().duplicatePolicy, "block");
    EXPECT_EQ(store.settings().debounceSeconds, 3);
    ASSERT_EQ(store.settings().quickItems.size(), 3);
    EXPECT_EQ(store.settings().quickItems[0].globalDisplay(), QString("Ctrl+Alt+1"));
    EXPECT_FALSE(store.settings().quickItems[2].hasGlobal());
    EXPECT_EQ(*files::read(dataFile("presets.json")), older);
    EXPECT_FALSE(store.loadWarning());

    // The first save rewrites the rows in the current form.
    store.save();
    const QByteArray saved = *files::read(dataFile("presets.json"));
    EXPECT_FALSE(saved.contains("\"shortcut\""));
    EXPECT_FALSE(saved.contains("aSettingFromALaterVersion"));
    EXPECT_EQ(onDisk()->settings.quickItems, store.settings().quickItems);
}

TEST(PresetStore, AnEmptyMessageListStaysEmpty)
{
    writeFile(dataFile("presets.json"), R"({"settings": {}, "presets": []})");
    ManualClock clock;
    PresetStore store(clock, PresetStore::Locations::standard());
    EXPECT_TRUE(store.presets().isEmpty());
    EXPECT_EQ(*files::read(dataFile("presets.json")), R"({"settings": {}, "presets": []})");
}

TEST(PresetStore, AnUnreadableFileIsSetAsideAndTheStartersBegin)
{
    for (const QString& name : { QString("not JSON"), QString("truncated.json"), QString("wrong type") }) {
        SCOPED_TRACE(name.toStdString());
        QDir(paths::dataFolder()).removeRecursively();
        QFile::remove(eventLog::path());
        const QByteArray bad = name == "not JSON" ? QByteArray("{ this is not json")
            : name == "wrong type" ? QByteArray(R"({"settings": {"debounceSeconds": 2.5}, "presets": []})")
                                   : fixture(name);
        writeFile(dataFile("presets.json"), bad);

        ManualClock clock;
        PresetStore store(clock, PresetStore::Locations::standard());

        EXPECT_EQ(*files::read(dataFile(asideName)), bad);
        EXPECT_EQ(onDisk(), (PresetFile { AppSettings(), PresetStore::starterPresets() }));
        EXPECT_EQ(store.loadWarning(),
            QString::fromUtf8(
                "Larkspan couldn't read your saved messages, so it has started with the three "
                "starter messages. Your file was kept as “presets.unreadable-2025-03-04T09-15-31Z.json” "
                "— support can recover your messages and vault from it."));
        EXPECT_FALSE(store.saveDisabled());
        EXPECT_EQ(logLines(),
            QStringList {
                QString::fromUtf8("settings\tWARN\t0\tpresets.json could not be read — kept as "
                                  "presets.unreadable-2025-03-04T09-15-31Z.json, starting fresh") });
    }
}

TEST(PresetStore, WhenTheSetAsideFailsNothingIsEverSaved)
{
    const QByteArray bad = fixture("truncated.json");
    writeFile(dataFile("presets.json"), bad);
    // An earlier set-aside at the same moment holds the name (a folder, so even root cannot
    // rename over it).
    ASSERT_TRUE(QDir().mkpath(dataFile(asideName)));

    ManualClock clock;
    PresetStore store(clock, PresetStore::Locations::standard());

    EXPECT_TRUE(store.saveDisabled());
    EXPECT_EQ(ids(store.presets()), (QStringList { "welcome", "worksheet", "break" }));
    EXPECT_EQ(store.loadWarning(),
        QString::fromUtf8(
            "Larkspan couldn't read your saved messages, and couldn't set the file aside either. "
            "Nothing will be saved this session so that file stays untouched — quit Larkspan and "
            "contact support."));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(
        lines[0].startsWith("settings\tFAIL\t0\tpresets.json unreadable and could not be moved (File exists"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QString::fromUtf8(") — saving disabled")));

    store.setPresets({ { "new", "New", "text" } });
    store.save();
    store.saveQuickItems({ QuickItem::preset("new", "1") });
    AppSettings s = store.settings();
    s.recipient = "Hosts";
    store.setSettings(s);
    store.save();
    EXPECT_EQ(*files::read(dataFile("presets.json")), bad);
    EXPECT_TRUE(QFileInfo(dataFile(asideName)).isDir());
}

TEST(PresetStore, AFailedSaveLeavesThePreviousFileWhole)
{
    ManualClock clock;
    PresetStore store(clock, PresetStore::Locations::standard());
    const QByteArray before = *files::read(dataFile("presets.json"));

    QList<Preset> many;
    for (int i = 0; i < 200; ++i)
        many.append({ QString::number(i), "Label", QString(200, u'x') });
    store.setPresets(many);

    // A file-size limit makes the write fail part-way, as a full disk would.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = before.size() + 100;
    setrlimit(RLIMIT_FSIZE, &small);
    store.save();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(*files::read(dataFile("presets.json")), before);
    EXPECT_EQ(store.presets().size(), 200); // memory keeps the edit; the next save tries again
    store.save();
    EXPECT_EQ(onDisk()->presets, many);
}

TEST(PresetStore, ImportsTheEarlierToolsMessagesOnce)
{
    writeLegacy(fixture("pellamore_messages.json"));
    ManualClock clock;
    PresetStore store(clock, PresetStore::Locations::standard());

    // Code-point order, capitals first; members without a text "text" are skipped.
    ASSERT_EQ(ids(store.presets()), (QStringList { "Z", "a", "b" }));
    EXPECT_EQ(store.presets()[0], (Preset { "Z", "Capital", "" }));
    EXPECT_EQ(store.presets()[1], (Preset { "a", "a", "Ay" }));
    EXPECT_EQ(store.presets()[2], (Preset { "b", "Second", "Bee" }));

    AppSettings expected;
    expected.recipient = "Hosts and panelists";
    expected.duplicatePolicy = "allow";
    expected.duplicateWindowSeconds = 60; // debounce given as text and 7.5 s are left alone
    EXPECT_EQ(store.settings(), expected);
    EXPECT_EQ(onDisk(), (PresetFile { expected, store.presets() }));
    EXPECT_EQ(logLines(), QStringList { "migration\tOK\t0\timported 3 presets from Pellamore" });
    EXPECT_FALSE(store.loadWarning());

    // Once saved, the next start reads presets.json and leaves the earlier file alone.
    PresetStore again(clock, PresetStore::Locations::standard());
    EXPECT_EQ(again.presets(), store.presets());
    EXPECT_EQ(logLines().size(), 1);
}

TEST(PresetStore, ImportOrdersKeysByCodePoint)
{
    // U+FF01 comes before U+1F600 by code point, though not by UTF-16 unit; a decomposed É
    // sorts as the composed one.
    writeLegacy(QString::fromUtf8(R"({"messages": {"😀": {"text": "1"}, "！": {"text": "2"},
        "E\u0301": {"text": "3"}, "F": {"text": "4"}, "é": {"text": "5"}}})")
                    .toUtf8());
    ManualClock clock;
    PresetStore store(clock, PresetStore::Locations::standard());
    EXPECT_EQ(ids(store.presets()),
        (QStringList { "F", QString::fromUtf8("E\u0301"), QString::fromUtf8("é"), QString::fromUtf8("！"),
            QString::fromUtf8("😀") }));
}

TEST(PresetStore, AnEarlierFileThatGivesNothingLeavesTheStarters)
{
    const char* cases[] = {
        R"({"messages": {"a": {"text": 1}, "b": {"label": "B"}}, "settings": {"recipient": "X"}})",
        R"({"messages": {"a": {"text": "ok"}, "b": "not an object"}, "settings": {"recipient": "X"}})",
        R"({"messages": []})",
        R"({"nothing": {}})",
        R"([{"text": "a"}])",
        "not json",
    };
    for (const char* legacy : cases) {
        SCOPED_TRACE(legacy);
        QDir(paths::dataFolder()).removeRecursively();
        writeLegacy(legacy);
        ManualClock clock;
        PresetStore store(clock, PresetStore::Locations::standard());
        EXPECT_EQ(store.presets(), PresetStore::starterPresets());
        EXPECT_EQ(store.settings(), AppSettings());
    }
}

TEST(PresetStore, AnUnreadableFileWithAnEarlierToolFileImportsInstead)
{
    writeFile(dataFile("presets.json"), "garbage");
    writeLegacy(R"({"messages": {"hello": {"label": "Hello", "text": "Hi all"}}})");
    ManualClock clock;
    PresetStore store(clock, PresetStore::Locations::standard());
    EXPECT_EQ(store.presets(), (QList<Preset> { { "hello", "Hello", "Hi all" } }));
    EXPECT_TRUE(QFileInfo::exists(dataFile(asideName)));
    EXPECT_TRUE(store.loadWarning());
    EXPECT_EQ(logLines().size(), 2);
    EXPECT_EQ(onDisk()->presets, store.presets());
}

TEST(PresetStore, EffectiveQuickItems)
{
    ManualClock clock;
    PresetStore store(clock, PresetStore::Locations::standard());
    const QStringList offered = offeredActionRows();
    EXPECT_EQ(offered.size(), 11);

    // No stored rows: every preset with the next digit, then the offered actions, hidden.
    EXPECT_EQ(ids(store.effectiveQuickItems()),
        QStringList({ "preset:welcome=1", "preset:worksheet=2", "preset:break=3" }) + offered);

    // Stored rows keep their keys; new rows take the free digits; rows naming nothing go.
    store.setPresets({ { "a", "A", "x" }, { "b", "B", "x" }, { "c", "C", "x" }, { "d", "D", "x" } });
    AppSettings s = store.settings();
    s.quickItems = { QuickItem::preset("a", "1"), QuickItem::preset("gone", "2"), QuickItem::preset("c", "3"),
        QuickItem::action("admit-all", true), QuickItem::action("polls"), QuickItem::action("no-such-action"),
        QuickItem::preset("a", "") };
    store.setSettings(s);
    QStringList expected { "preset:a=1", "preset:c=3", "action:admit-all", "action:polls hidden", "preset:a",
        "preset:b=2", "preset:d=4" };
    for (const QString& row : offered) {
        if (row != "action:polls hidden")
            expected << row;
    }
    EXPECT_EQ(ids(store.effectiveQuickItems()), expected);
    EXPECT_EQ(store.settings().quickItems.size(), 7); // computing it changed nothing

    // Ten unlisted presets: digits 1 to 9, then none.
    QList<Preset> ten;
    for (int i = 0; i < 10; ++i)
        ten.append({ QString("p%1").arg(i), "P", "x" });
    store.setPresets(ten);
    store.saveQuickItems({});
    const QList<QuickItem> rows = store.effectiveQuickItems();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(rows[i].panelKey, QString::number(i + 1));
    EXPECT_EQ(rows[9].id, "preset:p9");
    EXPECT_EQ(rows[9].panelKey, "");
    EXPECT_TRUE(rows[9].visible);
}

TEST(PresetStore, LabelsAndLookups)
{
    ManualClock clock;
    PresetStore store(clock, PresetStore::Locations::standard());
    EXPECT_EQ(store.label(QuickItem::preset("welcome")), "Welcome");
    EXPECT_EQ(store.label(QuickItem::preset("deleted")), "deleted");
    EXPECT_EQ(store.label(QuickItem::action("lock-on")), "Lock meeting");
    EXPECT_EQ(store.label(QuickItem::action("admit-all")), "Waiting room: admit everyone");
    EXPECT_EQ(store.label(QuickItem::action("teleport")), "teleport");

    EXPECT_TRUE(store.preset("welcome"));
    EXPECT_FALSE(store.preset("Welcome"));
    store.setPresets({ { "x", "First", "1" }, { "x", "Second", "2" } });
    EXPECT_EQ(store.preset("x")->label, "First");
}

TEST(PresetStore, ChangesAreObservableAndSaveQuickItemsWrites)
{
    ManualClock clock;
    PresetStore store(clock, PresetStore::Locations::standard());
    int presetsSignals = 0;
    int settingsSignals = 0;
    QObject::connect(&store, &PresetStore::presetsChanged, [&] { ++presetsSignals; });
    QObject::connect(&store, &PresetStore::settingsChanged, [&] { ++settingsSignals; });

    const QList<QuickItem> rows { QuickItem::preset("break", "7"), QuickItem::action("polls", true) };
    store.saveQuickItems(rows);
    EXPECT_EQ(settingsSignals, 1);
    EXPECT_EQ(onDisk()->settings.quickItems, rows);

    store.setProperty("presets", QVariant::fromValue(QList<Preset> { { "p", "P", "t" } }));
    EXPECT_EQ(presetsSignals, 1);
    EXPECT_EQ(store.property("settings").value<AppSettings>().quickItems, rows);
}

// presets.json half written by another program when the store loads: it is read again until the
// other program has finished (here 0.3 s later) and taken as it is — nothing set aside, no warning.
TEST(PresetStore, AFileFinishedWhileLoadingIsTakenNotSetAside)
{
    writeFile(dataFile("presets.json"), R"({"settings": {}, "presets": [ {"id": "mi)");
    ManualClock clock;
    clock.schedule(0.3, [] {
        writeFile(dataFile("presets.json"),
            R"({"settings": {}, "presets": [{"id": "mine", "label": "Mine", "text": "Hi"}]})");
    });
    PresetStore store(clock, PresetStore::Locations::standard());
    EXPECT_EQ(ids(store.presets()), QStringList { "mine" });
    EXPECT_FALSE(store.loadWarning());
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_EQ(QDir(paths::dataFolder()).entryList({ "presets*" }), QStringList { "presets.json" });
}

// A command-line run's store never sets aside or writes over a file it could not read: it holds
// nothing, says so, and leaves the file to the application.
TEST(PresetStore, ACommandLineRunNeverSetsAsideOrWritesOverAFileItCouldNotRead)
{
    writeFile(dataFile("presets.json"), "{ half");
    ManualClock clock;
    PresetStore store(clock, PresetStore::Locations::standard(), PresetStore::Holder::commandLine);
    EXPECT_TRUE(store.couldNotRead());
    EXPECT_TRUE(store.presets().isEmpty());
    EXPECT_TRUE(store.loadWarning());
    store.setPresets({ { "new", "New", "text" } });
    store.save();
    EXPECT_EQ(*files::read(dataFile("presets.json")), "{ half");
    EXPECT_EQ(QDir(paths::dataFolder()).entryList({ "presets*" }), QStringList { "presets.json" });
    EXPECT_TRUE(logLines().isEmpty());
}
