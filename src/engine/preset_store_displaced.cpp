// The file a save displaced: another program that had presets.json open (rewriting it in place,
// in pieces) may write on into it after the swap. It is held open and read before it is let go,
// and what was written into it is merged like any other outside change.

#include "engine/preset_store.h"

#include "engine/event_log.h"
#include "engine/preset_merge.h"
#include "engine/settings_codec.h"

#include <QSet>

namespace larkspan {

void PresetStore::watchDisplaced()
{
    if (!displacedCheck_)
        displacedCheck_ = schedule(outsideReadDelay, [this] { checkDisplaced(); });
}

void PresetStore::checkDisplaced(bool last)
{
    if (displacedCheck_) {
        displacedCheck_->cancel();
        displacedCheck_.reset();
    }
    QList<Disk::Displaced> held;
    writer().sync([&] { held = disk_.displaced; });
    const double now = clock_.now();
    QSet<const files::DisplacedFile*> done;
    QList<Disk::Displaced> waiting; // an unreadable version seen, with when
    for (Disk::Displaced entry : std::as_const(held)) {
        const files::FileVersion looked = entry.file->look();
        const bool untouched
            = looked.size == entry.version.size && looked.modifiedNs == entry.version.modifiedNs;
        const files::VersionedRead read = untouched ? files::VersionedRead {} : entry.file->read();
        if (untouched || read.version.digest == entry.version.digest) {
            if (last || now - entry.at >= displacedWatch)
                done.insert(entry.file.get());
            continue;
        }
        const std::optional<PresetFile> theirs
            = read.bytes ? settingsCodec::decode(*read.bytes) : std::nullopt;
        if (theirs) {
            if (takeInDisplaced(entry.content, *theirs))
                done.insert(entry.file.get());
            continue;
        }
        // Being written still, or left unreadable: given the moment any unreadable version gets.
        if (!last && read.version != entry.unreadable) {
            entry.unreadable = read.version;
            entry.since = now;
            waiting << entry;
            continue;
        }
        if (!last && now - entry.since + 0.001 < unreadableSettleDelay)
            continue;
        const std::optional<QString> kept = read.bytes
            ? keepBeside(QStringLiteral("presets.unreadable-"), *read.bytes, QStringLiteral(".json"))
            : std::nullopt;
        if (kept || !read.bytes) {
            eventLog::log(QStringLiteral("settings"), QStringLiteral("WARN"), 0,
                QString::fromUtf8("presets.json: another program wrote into the version Larkspan's save had "
                                  "just replaced, and left it unreadable — kept as ")
                    + kept.value_or(QStringLiteral("(nothing: it could not be read)")));
            done.insert(entry.file.get());
        }
    }
    bool more = false;
    writer().sync([&] {
        for (qsizetype i = disk_.displaced.size() - 1; i >= 0; --i) {
            Disk::Displaced& entry = disk_.displaced[i];
            if (done.contains(entry.file.get())) {
                disk_.displaced.removeAt(i);
                continue;
            }
            for (const Disk::Displaced& seen : std::as_const(waiting)) {
                if (seen.file == entry.file) {
                    entry.unreadable = seen.unreadable;
                    entry.since = seen.since;
                }
            }
        }
        more = !disk_.displaced.isEmpty();
    });
    if (more && !last)
        watchDisplaced();
}

bool PresetStore::takeInDisplaced(const PresetFile& content, const PresetFile& theirs)
{
    // That program read the version this copy displaced and wrote on it: that is the base.
    const PresetFile mine = current();
    const PresetMerge merged = presetMerge::merge(content, theirs, mine);
    if (!merged.bothChanged.isEmpty() && !keepOwnVersionAside(mine, merged.bothChanged))
        return false;
    eventLog::log(QStringLiteral("settings"), QStringLiteral("INFO"), 0,
        QString::fromUtf8("presets.json: another program wrote into the version Larkspan's save had just "
                          "replaced — its changes merged: ")
            + presetMerge::changes(content, theirs).join(", "));
    // What that program wrote is a version of its own: what first shows in it is not Larkspan's.
    writer().sync([&] { disk_.history.record(theirs); });
    apply(merged.merged);
    Q_EMIT outsideChangeTaken();
    if (hasUnsavedChanges())
        save();
    return true;
}

} // namespace larkspan
