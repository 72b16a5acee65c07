#pragma once

#include "engine/app_settings.h"
#include "engine/preset.h"
#include "engine/preset_merge.h"
#include "engine/quick_item.h"
#include "engine/settings_codec.h"
#include "platform/clock.h"
#include "platform/dispatch.h"
#include "platform/files.h"

#include <functional>
#include <memory>
#include <optional>
#include <QList>
#include <QObject>
#include <QString>

namespace larkspan {

namespace platform {
class FileWatcher;
}

// What the host reads while presets.json cannot be written: "Couldn't save your messages and
// vault: " + the system's reason + ". Your changes are kept while Larkspan runs" + what they can
// do about it ("— free some space" for a full disk) + ".".
QString saveFailureSentence(const QString& reason);

// The owner of presets.json: the host's saved messages and every setting. It loads once when
// created (setting a damaged file aside, importing the earlier tool's messages once, or seeding
// the starters), saves whole and atomically on request, and answers the questions many parts ask
// about presets and quick items. Main thread only.
//
// Nothing the host saved is lost behind their back. A write that fails leaves the file as it was
// and the change in memory; the store says so (saveProblem) and writes again on the next change,
// every retryInterval seconds and at quit. A write never replaces a version of the file the store
// has not read: when another program changed presets.json, its version is read first and this
// copy's changes go on top, item by item; an item both changed keeps the other program's version
// in presets.json and this copy's whole document beside it as "presets.json.unsaved-" + time.
// The file is looked at again after the new content is written and flushed, immediately before
// it takes the old one's place, and the merge runs again should it have changed meanwhile. The
// file a write displaces is held open for a moment and read again: a program that had it open and
// wrote on into it has its change merged. The merge is made on the version the other program's
// shows it was made on: an item this copy saved that the other version lacks goes only where that
// version shows its program saw it, and stays otherwise (an editor left open on an old version, a
// sync tool's copy from another machine). Where a merge goes over a change of the other version
// (it lacks what this copy kept, or holds an item as it was before this copy's save — the host's
// own edit undoing a save looks the same), that version is kept beside the file as
// "presets.json.outside-" + time, the newest outsideCopiesKept of them. Starter messages, unchanged,
// never go into a version another program wrote: they are nobody's saved work.
// presets.json may be a link (into a synced folder): an unreadable file is set aside beside the
// file it points to, and the link stays.
class PresetStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<larkspan::Preset> presets READ presets WRITE setPresets NOTIFY presetsChanged)
    Q_PROPERTY(larkspan::AppSettings settings READ settings WRITE setSettings NOTIFY settingsChanged)

public:
    // Where the store's files are. Each folder is asked for on every use; a save makes the data
    // folder again should it vanish while the application runs.
    struct Locations {
        std::function<QString()> dataFolder; // holds presets.json
        std::function<QString()> home; // holds the earlier tool's ".pellamore/messages.json"
        static Locations standard();
    };

    // Who holds the store. The application owns presets.json: it sets an unreadable file aside
    // and writes its own in its place. A command-line run only borrows it: it never sets aside or
    // writes over a file it could not read (it may be another program's half-written one), and
    // leaves that to the application's second look.
    enum class Holder { application, commandLine };

    explicit PresetStore(QObject* parent = nullptr);
    explicit PresetStore(Holder holder, QObject* parent = nullptr);
    PresetStore(Clock& clock, Locations locations, QObject* parent = nullptr);
    PresetStore(Clock& clock, Locations locations, Holder holder, QObject* parent = nullptr);
    ~PresetStore() override; // writes what saveSoon() still holds

    const QList<Preset>& presets() const { return presets_; }
    void setPresets(const QList<Preset>& presets);
    const AppSettings& settings() const { return settings_; }
    void setSettings(const AppSettings& settings);

    // Set when presets.json could not be read; shown once at start-up.
    const std::optional<QString>& loadWarning() const { return loadWarning_; }
    // True for the rest of the run once an unreadable file could not be set aside: save() then
    // writes nothing, so that file is never overwritten.
    bool saveDisabled() const { return saveDisabled_; }
    // A command-line run's store only: presets.json could not be read (still after it was given
    // a moment to be finished). The store holds nothing and writes nothing.
    bool couldNotRead() const { return couldNotRead_; }

    // Writes settings and presets whole and atomically, on top of any change another program made
    // meanwhile. A failure keeps the change in memory and is told through saveProblem.
    void save();
    // For a field that writes through on every keystroke: the file follows within
    // `saveSoonDelay`, written by a worker from the state of that moment, so a burst of changes
    // costs the main thread nothing and the disk one write. save(), flush(), the application's
    // quit and the store's end write what is still waiting.
    void saveSoon();
    // Writes a waiting change now and returns once every write has reached the file.
    void flush();
    static constexpr double saveSoonDelay = 0.25;

    // Why presets.json could not be written, in the system's words; none again once a write
    // succeeds. Set for as long as the failure lasts (logged once when it begins).
    const std::optional<QString>& saveProblem() const { return saveProblem_; }
    // Memory holds changes presets.json does not (a failed write, or one still on its way).
    bool hasUnsavedChanges();
    // Right after save(): why presets.json does not hold what memory does (the system's reason
    // for a failed write, or why nothing is saved this session), else none. For whoever asked
    // for the write: a change that will not be kept is never answered as done.
    std::optional<QString> whyUnsaved();
    static constexpr double retryInterval = 30;
    // The application's quit: writes what is waiting, tries once more when the file still lacks
    // something, and logs what it lacks then.
    void saveBeforeQuit();

    // Reads presets.json again shortly after another program changes it (the application does
    // this; a command-line run does not): what the file holds now becomes the store's, with this
    // copy's unsaved changes on top. The store's own writes are not taken for outside changes.
    void watchForOutsideChanges();
    // How long after a change is noticed the file is read, and how long an unreadable version
    // must stay as it is (it may be half written) before it is set aside; loading looks again
    // every unreadablePollInterval meanwhile, for at most unreadableLoadLimit.
    static constexpr double outsideReadDelay = 0.1;
    static constexpr double unreadableSettleDelay = 1.0;
    static constexpr double unreadablePollInterval = 0.05;
    static constexpr double unreadableLoadLimit = 3.0;
    // How many presets.json.outside-<time> copies are kept: the newest ones; older ones go as a
    // new one is made.
    static constexpr int outsideCopiesKept = 10;
    // How long a file this copy's write displaced is held open and looked at for another
    // program's late write into it, and how many at most.
    static constexpr double displacedWatch = 2.0;
    static constexpr int displacedDepth = 16;
    // Runs the store's delayed steps: the retry, the read after an outside change. Tests pass the
    // manual clock's; the default is the main queue's real time.
    using Scheduler = std::function<dispatch::Cancellable(double seconds, dispatch::Work)>;
    void setScheduler(Scheduler scheduler) { scheduler_ = std::move(scheduler); }

    // The first preset with exactly that id (case-sensitive).
    std::optional<Preset> preset(const QString& id) const;
    // The label to show for a row: the preset's label or the action's name, else what it names.
    QString label(const QuickItem& item) const;
    // The rows the Quick Panel, its hotkeys and its settings tab use: the stored rows that still
    // name something, then a row for every unlisted preset (with the first free digit key), then
    // every unlisted offered host action, hidden. Computed afresh; changes nothing.
    QList<QuickItem> effectiveQuickItems() const;
    // Whether the row can fire now; see isLiveQuickItem.
    bool isLive(const QuickItem& item) const;
    // Replaces the stored rows whole and saves.
    void saveQuickItems(const QList<QuickItem>& items);

    // The three messages a first start begins with.
    static QList<Preset> starterPresets();

    QString filePath() const;

Q_SIGNALS:
    void presetsChanged();
    void settingsChanged();
    // saveProblem() began, changed or ended.
    void saveProblemChanged();
    // Another program's version of presets.json was taken in.
    void outsideChangeTaken();
    // A sentence the host must see in a banner, a failure or a warning: where this copy's version
    // of items another program also changed was kept, or what became of an unreadable outside
    // version.
    void notice(const QString& message, bool failure);

private:
    // presets.json as the store last read or wrote it. Touched only on the writer's queue.
    struct Disk {
        files::FileVersion version;
        PresetFile file;
        // Every version this copy read or wrote: what another program's version shows it was made
        // on, and what it saw (preset_merge.h).
        PresetHistory history;
        // The files this copy's recent writes displaced, still open for a moment: a program that
        // had one open and writes on into it after the swap (an in-place rewrite in pieces) is
        // read there and merged, not lost with the file.
        struct Displaced {
            std::shared_ptr<files::DisplacedFile> file;
            files::FileVersion version; // as it was when displaced
            PresetFile content; // what it held then
            double at = 0;
            // An unreadable version seen in it, and since when it has stayed so.
            files::FileVersion unreadable;
            double since = 0;
        };
        QList<Displaced> displaced;
    };
    enum class WriteStatus { written, failed, changedOutside };
    // What reading another program's version came to: none there, taken in, the file removed,
    // or nothing may be written now (an unreadable version, or this copy's could not be kept
    // beside it).
    enum class Intake { unchanged, taken, removed, blocked };
    // An unreadable outside version, and since when it has stayed as it is.
    struct UnreadableSighting {
        files::FileVersion version;
        double since = 0;
    };
    struct WriteOutcome {
        WriteStatus status = WriteStatus::written;
        QString reason;
        quint64 serial = 0; // which write, counted on the writer's queue
        bool displaced = false; // it holds the file it displaced open for a look
    };

    void load();
    // An unreadable file given the moment another program may need to finish writing it.
    files::VersionedRead readSettled(const QString& path, files::VersionedRead read);
    bool migrateFromLegacy();
    dispatch::SerialQueue& writer();
    PresetFile current() const { return { settings_, presets_ }; }
    // On the writer's queue: writes `file` when presets.json is still the version last seen.
    // `askedAt` is the clock's time when the write was asked for (the clock is read on the main
    // thread only).
    WriteOutcome writeIfUnchanged(const QString& path, const PresetFile& file, double askedAt);
    void writeNow();
    void queueWrite();
    void settle(const WriteOutcome& outcome);
    void settleQueued(const WriteOutcome& outcome);
    Intake takeInOutsideVersion();
    bool keepOwnVersionAside(const PresetFile& mine, const QStringList& bothChanged);
    // `keptUnseen`: those of `overridden` kept because nothing shows the other program saw them.
    bool keepOutsideVersionAside(
        const QByteArray& theirs, const QStringList& overridden, const QStringList& keptUnseen);
    // This copy's version, kept beside the file when another program's removed items it saw on a
    // version that does not show this copy's last save.
    bool keepRemovedAside(const PresetFile& mine, const QStringList& removed);
    void pruneOutsideCopies();
    // Writes `bytes` beside presets.json as `stem` + time (and a number should that be taken);
    // its name, or none when it could not be written (told as a failed save).
    std::optional<QString> keepBeside(
        const QString& stem, const QByteArray& bytes, const QString& suffix = {});
    void setAsideUnreadable(const files::FileVersion& version);
    // "presets.unreadable-" + time + ".json"
    QString unreadableAsideName() const;
    // How the host is told where a file was kept: its name beside presets.json, else its path.
    QString keptName(const QString& path) const;
    void disableSaving(const QString& why);
    void apply(const PresetFile& file);
    // Reads the files recent writes displaced, takes in what another program wrote into one,
    // and lets go of those that stayed as they were for displacedWatch. `last`: the quit's look,
    // which keeps beside the file even a version still being written.
    void checkDisplaced(bool last = false);
    void watchDisplaced();
    // `content` is what the file held when this copy's write displaced it.
    bool takeInDisplaced(const PresetFile& content, const PresetFile& theirs);
    void noticeOutsideChange();
    void checkOutside();
    dispatch::Cancellable schedule(double seconds, dispatch::Work work);

    Clock& clock_;
    Locations locations_;
    Holder holder_ = Holder::application;
    bool couldNotRead_ = false;
    QList<Preset> presets_;
    AppSettings settings_;
    std::optional<QString> loadWarning_;
    bool saveDisabled_ = false;
    QString savingOffBecause_; // why saveDisabled_, in the system's words where it has any
    std::optional<QString> saveProblem_;
    Disk disk_;
    quint64 writes_ = 0; // on the writer's queue
    // The newest write whose outcome was taken: a queued write's outcome that arrives after a
    // later write's is out of date.
    quint64 settledSerial_ = 0;
    // Writes happen on this queue, in the order they were asked for.
    std::unique_ptr<dispatch::SerialQueue> writer_;
    std::optional<dispatch::Cancellable> pendingSave_;
    std::optional<dispatch::Cancellable> retry_;
    std::optional<dispatch::Cancellable> outsideCheck_;
    std::optional<dispatch::Cancellable> displacedCheck_;
    // An unreadable outside version seen: set aside once it has stayed the same for
    // unreadableSettleDelay, however many saves come meanwhile.
    std::optional<UnreadableSighting> unreadableSeen_;
    Scheduler scheduler_;
    std::unique_ptr<platform::FileWatcher> watcher_;
};

// Whether a Quick Panel row can fire: a preset's row while the preset it names has text, a host
// action's row while that action exists. The panel and the hotkeys offer only live rows.
bool isLiveQuickItem(const QuickItem& item, const QList<Preset>& presets);

} // namespace larkspan
