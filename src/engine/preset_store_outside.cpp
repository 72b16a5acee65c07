// Another program's change to presets.json: noticed, read, merged with this copy's own changes,
// and what cannot be merged or read is kept beside the file.

#include "engine/preset_store.h"

#include "engine/event_log.h"
#include "engine/preset_merge.h"
#include "engine/settings_codec.h"
#include "platform/file_watcher.h"
#include "platform/files.h"
#include "platform/text.h"

#include <QFileInfo>

namespace larkspan {

namespace {

// At most three names, then how many more: a banner stays a few lines long.
QString namedForHost(const QStringList& names)
{
    if (names.size() <= 3)
        return names.join(QStringLiteral(", "));
    return names.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(names.size() - 3);
}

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
    const PresetFile base = versionTheyWroteFrom(seen, *theirs);
    const PresetMerge merged = presetMerge::merge(base, *theirs, mine);
    // Should this copy's version not find a place beside it, the outside version is not taken in
    // yet: the file keeps it, memory keeps this copy's, and the failure is told.
    if (!merged.bothChanged.isEmpty() && !keepOwnVersionAside(mine, merged.bothChanged))
        return Intake::blocked;
    // A version written on one read before this copy's last save looks like the host's own edit
    // undoing that save, and the two cannot be told apart: where the merge goes over what it
    // changed, it is kept beside the file, whole, before anything is written over it.
    const QStringList overridden = presetMerge::overridden(seen.file, *theirs, merged.merged);
    if (!overridden.isEmpty() && !keepOutsideVersionAside(*read.bytes, overridden))
        return Intake::blocked;
    writer().sync([&] {
        disk_.version = read.version;
        disk_.file = *theirs;
        disk_.replaced.clear();
    });
    apply(merged.merged);
    Q_EMIT outsideChangeTaken();
    return Intake::taken;
}

PresetFile PresetStore::versionTheyWroteFrom(const Disk& seen, const PresetFile& theirs)
{
    // Most often another program wrote on the version this copy last wrote. But a program that
    // read the file just before this copy's write and wrote just after (its look and its write
    // are not one step either) wrote on what that write replaced, and the three-way merge would
    // take this copy's change for one the other program undid. Its version lies closest to the
    // one it read: that is the base (the last write's on a tie, so a deliberate change stands).
    const double now = clock_.now();
    PresetFile base = seen.file;
    qsizetype closest = presetMerge::changes(seen.file, theirs).size();
    for (qsizetype i = seen.replaced.size() - 1; i >= 0 && closest > 0; --i) {
        const Disk::Replaced& older = seen.replaced[i];
        if (now - older.at > lostUpdateWindow)
            break;
        const qsizetype distance = presetMerge::changes(older.file, theirs).size();
        if (distance < closest) {
            closest = distance;
            base = older.file;
        }
    }
    if (base != seen.file) {
        eventLog::log(QStringLiteral("settings"), QStringLiteral("INFO"), 0,
            QString::fromUtf8("presets.json changed by another program on a version read before Larkspan's "
                              "last save — Larkspan's changes since kept on top: ")
                + presetMerge::changes(base, seen.file).join(", "));
    }
    return base;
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

bool PresetStore::keepOutsideVersionAside(const QByteArray& theirs, const QStringList& overridden)
{
    const std::optional<QString> name = keepBeside(QStringLiteral("presets.json.outside-"), theirs);
    if (!name)
        return false;
    eventLog::log(QStringLiteral("settings"), QStringLiteral("WARN"), 0,
        QStringLiteral("presets.json changed outside Larkspan on a version from before its last save — "
                       "Larkspan's kept for ")
            + overridden.join(", ") + QStringLiteral("; the outside version kept as ") + *name);
    Q_EMIT notice(QStringLiteral("presets.json was changed outside Larkspan (by you in an editor, or by "
                                 "another program) on a version from before Larkspan's last save. Larkspan "
                                 "kept its own ")
            + namedForHost(overridden) + QString::fromUtf8("; the outside version is kept beside it as “")
            + *name + QString::fromUtf8("” — copy from it what you meant to change."),
        false);
    return true;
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
