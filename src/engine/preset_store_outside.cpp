// Another program's change to presets.json: noticed, read, merged with this copy's own changes,
// and what cannot be merged or read is kept beside the file.

#include "engine/preset_store.h"

#include "engine/event_log.h"
#include "engine/preset_merge.h"
#include "engine/settings_codec.h"
#include "platform/file_watcher.h"
#include "platform/files.h"
#include "platform/text.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace larkspan {

namespace {

// At most three names, then how many more: a banner stays a few lines long.
QString namedForHost(const QStringList& names)
{
    if (names.size() <= 3)
        return names.join(QStringLiteral(", "));
    return names.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(names.size() - 3);
}

const QString outsideStem = QStringLiteral("presets.json.outside-");

} // namespace

PresetStore::Intake PresetStore::takeInOutsideVersion()
{
    const QString path = filePath();
    files::VersionedRead read;
    Disk seen;
    writer().sync([&] {
        read = files::readVersioned(path);
        seen = disk_;
    });
    if (read.version == seen.version)
        return Intake::unchanged;
    if (!read.version.exists) {
        // Removed by another program (its folder too, perhaps, on the way to a restore from a
        // backup): nothing to take in, and the next save makes it anew, not this look.
        writer().sync([&] { disk_.version = read.version; });
        unreadableSeen_.reset();
        return Intake::removed;
    }
    const std::optional<PresetFile> theirs = read.bytes ? settingsCodec::decode(*read.bytes) : std::nullopt;
    if (!theirs) {
        setAsideUnreadable(read.version);
        return Intake::blocked;
    }
    unreadableSeen_.reset();
    const PresetFile mine = current();
    // The base is the version theirs shows it was made on, not simply the last one this copy read
    // or wrote: a program that read the file long ago (an editor left open, a sync tool's copy
    // from the other machine) never saw what this copy saved since, and its version lacking
    // those items is no deletion of them.
    const PresetMerge merged
        = presetMerge::mergeOutside(seen.history, seen.file, *theirs, mine, starterPresets());
    if (merged.basis != 0 && merged.base != seen.file) {
        eventLog::log(QStringLiteral("settings"), QStringLiteral("INFO"), 0,
            QString::fromUtf8("presets.json changed by another program on a version that does not show "
                              "Larkspan's last save — merged on the version it does show, Larkspan's changes "
                              "since kept on top: ")
                + presetMerge::changes(merged.base, seen.file).join(", "));
    }
    // Should this copy's version not find a place beside it, the outside version is not taken in
    // yet: the file keeps it, memory keeps this copy's, and the failure is told.
    if (!merged.bothChanged.isEmpty() && !keepOwnVersionAside(mine, merged.bothChanged))
        return Intake::blocked;
    // Items that version removed although it does not show Larkspan's last save: removed, as that
    // program saw them, but what this copy held before goes beside the file all the same.
    if (merged.bothChanged.isEmpty() && !merged.removed.isEmpty() && merged.basis < seen.history.latest()
        && !keepRemovedAside(mine, merged.removed))
        return Intake::blocked;
    // Where the merge goes over what the other version changed (it lacks items Larkspan saved
    // that nothing shows it saw, or holds them as they were before Larkspan's save), the other
    // version is kept beside the file, whole, before anything is written over it.
    const QStringList overridden = presetMerge::overridden(seen.file, *theirs, merged.merged);
    if (!overridden.isEmpty() && !keepOutsideVersionAside(*read.bytes, overridden, merged.keptUnseen))
        return Intake::blocked;
    writer().sync([&] {
        disk_.version = read.version;
        disk_.file = *theirs;
        disk_.history.record(*theirs);
    });
    apply(merged.merged);
    Q_EMIT outsideChangeTaken();
    return Intake::taken;
}

std::optional<QString> PresetStore::keepBeside(
    const QString& stem, const QByteArray& bytes, const QString& suffix)
{
    const QString folder = QFileInfo(filePath()).absolutePath();
    const QString dated = stem + text::isoUtcForFileName(clock_.wallNow());
    QString name = dated + suffix;
    for (int n = 2; QFileInfo::exists(folder + u'/' + name); ++n)
        name = dated + u'-' + QString::number(n) + suffix;
    if (std::optional<QString> problem = files::replaceWhole(folder + u'/' + name, bytes)) {
        settle({ WriteStatus::failed, *problem });
        return std::nullopt;
    }
    return name;
}

bool PresetStore::keepOutsideVersionAside(
    const QByteArray& theirs, const QStringList& overridden, const QStringList& keptUnseen)
{
    const std::optional<QString> name = keepBeside(outsideStem, theirs);
    if (!name)
        return false;
    pruneOutsideCopies();
    // Whether the other version was made before or after Larkspan's save cannot be told: what
    // is said is what it lacks and what Larkspan kept, never when the edit was made.
    QStringList ownKept;
    for (const QString& item : overridden) {
        if (!keptUnseen.contains(item))
            ownKept << item;
    }
    QString logged = QStringLiteral("presets.json changed outside Larkspan — ");
    QString told = QStringLiteral("presets.json was changed outside Larkspan (by you in an editor, or by "
                                  "another program). ");
    if (!keptUnseen.isEmpty()) {
        logged += QStringLiteral("kept ") + keptUnseen.join(", ")
            + QStringLiteral(
                ": Larkspan saved them, the outside version lacks them, and nothing in it shows it "
                "was made on a version that held them");
        told += QStringLiteral("The new version lacks ") + namedForHost(keptUnseen)
            + QStringLiteral(
                ", which Larkspan had saved, and nothing in it shows it was made after they were "
                "saved: Larkspan kept them. ");
    }
    if (!ownKept.isEmpty()) {
        logged += (keptUnseen.isEmpty() ? QString() : QStringLiteral("; "))
            + QStringLiteral("Larkspan's kept for ") + ownKept.join(", ")
            + QStringLiteral(", which it had saved since the version the outside one shows");
        told += QStringLiteral("Larkspan kept its own ") + namedForHost(ownKept)
            + QStringLiteral(", saved since the version the change shows it was made on. ");
    }
    eventLog::log(QStringLiteral("settings"), QStringLiteral("WARN"), 0,
        logged + QStringLiteral("; the outside version kept as ") + *name);
    Q_EMIT notice(told + QString::fromUtf8("The outside version is kept beside it as “") + *name
            + QString::fromUtf8("” — copy from it what you meant to change."),
        false);
    return true;
}

bool PresetStore::keepRemovedAside(const PresetFile& mine, const QStringList& removed)
{
    const std::optional<QString> kept
        = keepBeside(QStringLiteral("presets.json.unsaved-"), settingsCodec::encode(mine));
    if (!kept)
        return false;
    eventLog::log(QStringLiteral("settings"), QStringLiteral("WARN"), 0,
        QStringLiteral("presets.json changed by another program on a version that does not show Larkspan's "
                       "last save: it removed ")
            + removed.join(", ")
            + QStringLiteral(", which it had seen; Larkspan's version before it is kept as ") + *kept);
    return true;
}

void PresetStore::pruneOutsideCopies()
{
    // An editor racing Larkspan makes one at every round: the newest few are what a host copies
    // from, and they are what is kept. Only names of the store's own making count.
    static const QRegularExpression ours(QStringLiteral(
        "^presets\\.json\\.outside-(\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\dZ)(?:-(\\d+))?$"));
    const QDir folder = QFileInfo(filePath()).absoluteDir();
    QList<std::pair<std::pair<QString, int>, QString>> copies;
    for (const QString& name : folder.entryList({ outsideStem + u'*' }, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = ours.match(name);
        if (match.hasMatch())
            copies.append(
                { { match.captured(1), match.captured(2).isEmpty() ? 1 : match.captured(2).toInt() }, name });
    }
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (qsizetype i = outsideCopiesKept; i < copies.size(); ++i)
        QFile::remove(folder.filePath(copies[i].second));
}

bool PresetStore::keepOwnVersionAside(const PresetFile& mine, const QStringList& bothChanged)
{
    const std::optional<QString> kept
        = keepBeside(QStringLiteral("presets.json.unsaved-"), settingsCodec::encode(mine));
    if (!kept)
        return false;
    const QString& name = *kept;
    eventLog::log(QStringLiteral("settings"), QStringLiteral("WARN"), 0,
        QStringLiteral("presets.json changed by another program: its version kept for ")
            + bothChanged.join(", ") + QStringLiteral("; Larkspan's kept as ") + name);
    Q_EMIT notice(QStringLiteral("Another program changed ") + namedForHost(bothChanged)
            + QString::fromUtf8(" while Larkspan had changes of its own. Its version is in presets.json; "
                                "Larkspan's is kept beside it as “")
            + name + QString::fromUtf8("”."),
        false);
    return true;
}

void PresetStore::setAsideUnreadable(const files::FileVersion& version)
{
    // A command-line run never sets a file aside: it ends before any second look.
    if (holder_ == Holder::commandLine)
        return;
    const double now = clock_.now();
    if (!unreadableSeen_ || unreadableSeen_->version != version)
        unreadableSeen_ = UnreadableSighting { version, now };
    const double stayed = now - unreadableSeen_->since;
    // (A millisecond's grace: a timer may come a little early.)
    if (stayed + 0.001 < unreadableSettleDelay) {
        // It may be half written: it is looked at again once it has stayed as it is for a moment,
        // and a save that falls in the gap waits for that look like everything else.
        if (outsideCheck_)
            outsideCheck_->cancel();
        outsideCheck_ = schedule(unreadableSettleDelay - stayed, [this] { checkOutside(); });
        return;
    }
    unreadableSeen_.reset();
    const files::MovedAside aside = files::moveAside(filePath(), unreadableAsideName());
    if (!aside.problem) {
        writer().sync([&] { disk_.version = {}; });
        const QString kept = keptName(aside.path);
        eventLog::log(QStringLiteral("settings"), QStringLiteral("WARN"), 0,
            QString::fromUtf8("presets.json changed by another program could not be read — kept as ") + kept
                + QStringLiteral(", Larkspan's copy saved in its place"));
        Q_EMIT notice(QString::fromUtf8("Another program left presets.json unreadable. It was kept as “")
                + kept
                + QString::fromUtf8(
                    "” and Larkspan saved its own copy of your messages and vault in its place."),
            false);
        save();
        return;
    }
    disableSaving(*aside.problem);
    eventLog::log(QStringLiteral("settings"), QStringLiteral("FAIL"), 0,
        QStringLiteral("presets.json changed by another program could not be read and could not be moved (")
            + *aside.problem + QString::fromUtf8(") — saving disabled"));
    Q_EMIT notice(
        QString::fromUtf8("Another program left presets.json unreadable, and Larkspan couldn't set it aside. "
                          "Nothing more will be saved this session so that file stays untouched — quit "
                          "Larkspan and contact support."),
        true);
}

void PresetStore::apply(const PresetFile& file)
{
    if (file.presets != presets_)
        setPresets(file.presets);
    if (file.settings != settings_)
        setSettings(file.settings);
}

void PresetStore::watchForOutsideChanges()
{
    if (watcher_)
        return;
    watcher_ = std::make_unique<platform::FileWatcher>(filePath());
    connect(watcher_.get(), &platform::FileWatcher::changed, this, &PresetStore::noticeOutsideChange);
}

void PresetStore::noticeOutsideChange()
{
    // One read for a burst of notices; a read already waiting covers this one too.
    if (!outsideCheck_)
        outsideCheck_ = schedule(outsideReadDelay, [this] { checkOutside(); });
}

void PresetStore::checkOutside()
{
    outsideCheck_.reset();
    if (saveDisabled_)
        return;
    // The store's own writes read back as unchanged. What another program wrote is taken in, and
    // this copy's changes on top of it go to the file at once.
    if (takeInOutsideVersion() == Intake::taken && hasUnsavedChanges())
        save();
}

} // namespace larkspan
