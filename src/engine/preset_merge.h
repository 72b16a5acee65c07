#pragma once

#include "engine/settings_codec.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace larkspan {

// presets.json as another program left it, with this copy's own changes put on top.
struct PresetMerge {
    PresetFile merged;
    // The items both sides changed, each differently: the other program's version is in
    // `merged`. Named for the host: "message “Welcome”", "vault item “Slides”", "setting recipient".
    QStringList bothChanged;
    // mergeOutside only: the version the merge took for the one the other program wrote on, and
    // the newest version of this copy's history that the other program's shows it was made on
    // (0: it shows none).
    PresetFile base;
    quint64 basis = 0;
    // mergeOutside only: the messages and vault items this copy had saved that the other version
    // lacks and that stay, because nothing shows that program saw them; and those of this copy's
    // that go, because it did.
    QStringList keptUnseen;
    QStringList removed;
};

// What this copy knows of the versions presets.json held while it ran: every version it read or
// wrote, numbered from 1 in that order. For each message and vault item, since which version it
// has been in every version, and since which version it has held its present content. A version
// another program wrote that holds an item exactly as version N first held it was made on version
// N or a later one — so it saw every item each of those versions held.
class PresetHistory {
public:
    void record(const PresetFile& version);
    quint64 latest() const { return latest_; }
    // The newest version `theirs` shows it was made on or after, from the messages and vault items
    // it holds as this copy knows them; 0 when it holds none so. Settings say nothing here: two
    // programs setting one the same way is too likely to tell anything.
    quint64 basisOf(const PresetFile& theirs) const;
    // Whether the message (vault item) under `key` — its id, and its repeat's number for an id
    // that repeats — was in every version from `serial` on.
    bool presetHeldSince(const QString& key, quint64 serial) const;
    bool assetHeldSince(const QString& key, quint64 serial) const;
    // The versions kept, from `serial` on (every one for 0), oldest first, with their numbers.
    QList<std::pair<quint64, PresetFile>> versionsSince(quint64 serial) const;
    // How many whole versions are kept for merges; what each item was, and since when, is kept for
    // every version.
    static constexpr int depth = 64;

private:
    template <typename T> struct Tracked {
        T item;
        quint64 heldSince = 0;
        quint64 contentSince = 0;
    };
    QHash<QString, Tracked<Preset>> presets_;
    QHash<QString, Tracked<Asset>> assets_;
    QList<std::pair<quint64, PresetFile>> versions_;
    quint64 latest_ = 0;
};

namespace presetMerge {

// Three versions of the document: `base`, the one this copy last read or wrote; `theirs`, what
// another program has written since; `mine`, what this copy holds now. Item by item — messages
// and vault items by id, settings by key — a change made on one side only is taken, and where
// both sides changed an item, theirs is. Order follows theirs unless only this copy reordered;
// an item one side added lands after the item it followed there.
PresetMerge merge(const PresetFile& base, const PresetFile& theirs, const PresetFile& mine);

// Another program's version `theirs`, taken in on top of this copy's `mine`. The base is the
// version of `history` nearest to theirs among those it shows it was made on or after (`last`, the
// version this copy last read or wrote, when the history holds none). A message or vault item of
// mine that theirs lacks goes only where the history shows that program's version was made on one
// that held it; otherwise it stays. Those `last` holds are named in keptUnseen. One of `disposable` (the
// starter messages, unchanged) that theirs lacks never stays: it is nobody's saved work.
PresetMerge mergeOutside(const PresetHistory& history, const PresetFile& last, const PresetFile& theirs,
    const PresetFile& mine, const QList<Preset>& disposable);

// What `mine` changed from `base`, named as in PresetMerge::bothChanged; empty when nothing.
QStringList changes(const PresetFile& base, const PresetFile& mine);

// What `theirs` changed from `last` that `merged` does not hold as theirs has it: another
// program's changes a merge went over, each named as `merged` has it (as in
// PresetMerge::bothChanged); order aside.
QStringList overridden(const PresetFile& last, const PresetFile& theirs, const PresetFile& merged);

} // namespace presetMerge
} // namespace larkspan
