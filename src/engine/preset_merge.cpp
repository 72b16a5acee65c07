/*
 * Merges two diverged versions of the presets and settings over a base, item by item, and names
 * what was changed, dropped or overridden. Lists are first turned into keyed lookups; a change
 * made by one side alone wins, and where both changed differently theirs stands and is reported.
 * For a version written by another program, mergeOutside() asks the history which recorded version
 * it most likely started from, merges over that one, and then puts back items of mine the other
 * program seems never to have seen. Those answers rest on the versions given to
 * PresetHistory::record() beforehand.
 */
#include "engine/preset_merge.h"

#include <algorithm>
#include <QHash>
#include <QJsonObject>
#include <QSet>

namespace larkspan::presetMerge {

namespace {

// One side's list with every item under a key: its id, and for a repeated id its id and the
// repeat's number, so two items that share an id stay two items.
template <typename T> struct Keyed {
    // The keys in list order, which the hash does not keep.
    QStringList keys;
    QHash<QString, T> items;

    // Null when the key is absent. The pointer reaches into `items`, so it is good only while that
    // hash stays unchanged; mergeList() holds such pointers until its result is copied out.
    const T* find(const QString& key) const
    {
        const auto it = items.constFind(key);
        return it == items.constEnd() ? nullptr : &*it;
    }
};

template <typename T, typename IdOf> Keyed<T> keyed(const QList<T>& list, IdOf idOf)
{
    Keyed<T> out;
    QHash<QString, int> seen;
    for (const T& item : list) {
        const QString id = idOf(item);
        const int repeat = seen[id]++;
        // Three items with id "a" get "a", then "a" with a NUL and 1, then "a" with a NUL and 2.
        // The number goes by position: when the first of two differing twins is removed, the
        // second takes over the plain id, which reads as an edit and a deletion.
        const QString key = repeat == 0 ? id : id + QChar(0) + QString::number(repeat);
        out.keys << key;
        out.items.insert(key, item);
    }
    return out;
}

// Null stands for an absent item. Two absent items are the same and an absent one differs from a
// present one, so additions and deletions count as changes just as edits do.
template <typename T> bool same(const T* a, const T* b)
{
    return (a == nullptr) == (b == nullptr) && (a == nullptr || *a == *b);
}

// The keys of `side` that all three sides hold, in the side's order.
template <typename T> QStringList sharedOrder(const Keyed<T>& side, const QSet<QString>& shared)
{
    QStringList out;
    for (const QString& key : side.keys) {
        if (shared.contains(key))
            out << key;
    }
    return out;
}

// The item-by-item merge of one list; the names of items both sides changed go to `bothChanged`.
template <typename T, typename IdOf, typename NameOf>
QList<T> mergeList(const QList<T>& base, const QList<T>& theirs, const QList<T>& mine, IdOf idOf,
    NameOf nameOf, QStringList& bothChanged)
{
    const Keyed<T> b = keyed(base, idOf);
    const Keyed<T> t = keyed(theirs, idOf);
    const Keyed<T> m = keyed(mine, idOf);

    // What each key becomes: the item to keep, or none when it goes.
    QHash<QString, const T*> kept;
    QSet<QString> every;
    for (const QStringList* keys : { &b.keys, &t.keys, &m.keys }) {
        for (const QString& key : *keys)
            every.insert(key);
    }
    QSet<QString> shared;
    for (const QString& key : std::as_const(every)) {
        const T* inBase = b.find(key);
        const T* inTheirs = t.find(key);
        const T* inMine = m.find(key);
        if (inBase && inTheirs && inMine)
            shared.insert(key);
        const bool mineChanged = !same(inBase, inMine);
        const bool theirsChanged = !same(inBase, inTheirs);
        // Theirs is right when only theirs changed, when neither did and when both made the same
        // change, and it also stands in a conflict. Null means deleted: an item edited in mine and
        // deleted in theirs is dropped here, with its name reported.
        const T* chosen = inTheirs;
        if (mineChanged && !theirsChanged) {
            chosen = inMine;
        } else if (mineChanged && theirsChanged && !same(inTheirs, inMine)) {
            const T* named = inMine ? inMine : inTheirs ? inTheirs : inBase;
            bothChanged << nameOf(*named);
        }
        if (chosen)
            kept.insert(key, chosen);
    }

    // The order of the side that reordered; theirs when both or neither did.
    const bool mineReordered = sharedOrder(m, shared) != sharedOrder(b, shared);
    // Only keys held by all three sides are compared, so additions and deletions do not look like
    // a reorder: base a b c against mine a x c compares a c with a c.
    const bool theirsReordered = sharedOrder(t, shared) != sharedOrder(b, shared);
    const Keyed<T>& leading = mineReordered && !theirsReordered ? m : t;
    const Keyed<T>& other = &leading == &m ? t : m;

    QStringList order;
    for (const QString& key : leading.keys) {
        if (kept.contains(key))
            order << key;
    }
    // An item only the other side holds goes after the item it follows there.
    for (qsizetype i = 0; i < other.keys.size(); ++i) {
        const QString& key = other.keys[i];
        if (!kept.contains(key) || order.contains(key))
            continue;
        // Walks back to the nearest earlier neighbour already placed, or stays at the front when
        // there is none. With order a b and other a x y b, x goes to 1 and y, finding x, goes to
        // 2, giving a x y b.
        qsizetype at = 0;
        for (qsizetype j = i - 1; j >= 0; --j) {
            const qsizetype found = order.indexOf(other.keys[j]);
            if (found >= 0) {
                at = found + 1;
                break;
            }
        }
        order.insert(at, key);
    }

    QList<T> out;
    out.reserve(order.size());
    for (const QString& key : order)
        out << *kept.value(key);
    return out;
}

// Names edited and deleted items in base order, then added ones in the order of mine. A deleted
// item can only be named from base. Position is not compared, so a pure reorder adds nothing.
template <typename T, typename IdOf, typename NameOf>
void listChanges(const QList<T>& base, const QList<T>& mine, IdOf idOf, NameOf nameOf, QStringList& out)
{
    const Keyed<T> b = keyed(base, idOf);
    const Keyed<T> m = keyed(mine, idOf);
    for (const QString& key : b.keys) {
        const T* now = m.find(key);
        if (!same(b.find(key), now))
            out << nameOf(now ? *now : *b.find(key));
    }
    for (const QString& key : m.keys) {
        if (!b.find(key))
            out << nameOf(*m.find(key));
    }
}

// Names the items where theirs departs from `last` but the merge did not end up with their
// version. The keys run over both lists, so items theirs added or deleted are covered too.
template <typename T, typename IdOf, typename NameOf>
void listOverridden(const QList<T>& last, const QList<T>& theirs, const QList<T>& merged, IdOf idOf,
    NameOf nameOf, QStringList& out)
{
    const Keyed<T> l = keyed(last, idOf);
    const Keyed<T> t = keyed(theirs, idOf);
    const Keyed<T> m = keyed(merged, idOf);
    QStringList keys = l.keys;
    for (const QString& key : t.keys) {
        if (!l.find(key))
            keys << key;
    }
    for (const QString& key : keys) {
        const T* inTheirs = t.find(key);
        if (same(l.find(key), inTheirs) || same(inTheirs, m.find(key)))
            continue;
        // Named as it stands now, over theirs.
        const T* inMerged = m.find(key);
        out << nameOf(inMerged ? *inMerged : inTheirs ? *inTheirs : *l.find(key));
    }
}

// After a merge with another program's version: this copy's items that `merged` lost go only
// where `seen` says that program saw them; the others are put back after the item they follow in
// `mine`. A `disposable` item theirs lacks never stays.
template <typename T, typename IdOf, typename NameOf, typename Seen>
QList<T> keepUnseen(const QList<T>& merged, const QList<T>& theirs, const QList<T>& mine, IdOf idOf,
    NameOf nameOf, Seen seen, const QList<T>& disposable, PresetMerge& out)
{
    const Keyed<T> m = keyed(mine, idOf);
    const Keyed<T> t = keyed(theirs, idOf);
    Keyed<T> result = keyed(merged, idOf);
    QStringList order;
    for (const QString& key : std::as_const(result.keys)) {
        // Dropped only from the order; the item stays in result.items, and that is what keeps the
        // loop below from putting it back.
        if (!t.find(key) && disposable.contains(*result.find(key)))
            continue;
        order << key;
    }
    for (qsizetype i = 0; i < m.keys.size(); ++i) {
        const QString& key = m.keys[i];
        const T& item = *m.find(key);
        // What gets past this is an item of mine the merge lost, because theirs lacks it.
        if (result.find(key) || disposable.contains(item))
            continue;
        // The other program had this item before it and left it out, so the deletion is deliberate
        // and stands.
        if (seen(key)) {
            out.removed << nameOf(item);
            continue;
        }
        qsizetype at = 0;
        for (qsizetype j = i - 1; j >= 0; --j) {
            const qsizetype found = order.indexOf(m.keys[j]);
            if (found >= 0) {
                at = found + 1;
                break;
            }
        }
        order.insert(at, key);
        // Needed for the final copy, which looks up each key of the order in `result`.
        result.items.insert(key, item);
        // Changed here and deleted there: it stays as this copy has it, so theirs is not "the
        // version in presets.json".
        out.bothChanged.removeAll(nameOf(item));
    }
    QList<T> kept;
    kept.reserve(order.size());
    for (const QString& key : std::as_const(order))
        kept << *result.find(key);
    return kept;
}

// The items `last` and `merged` hold that `theirs` lacks: what this copy had saved and keeps
// although the other version does not hold it.
template <typename T, typename IdOf, typename NameOf>
void listKeptOver(const QList<T>& last, const QList<T>& theirs, const QList<T>& merged, IdOf idOf,
    NameOf nameOf, QStringList& out)
{
    const Keyed<T> l = keyed(last, idOf);
    const Keyed<T> t = keyed(theirs, idOf);
    const Keyed<T> m = keyed(merged, idOf);
    for (const QString& key : m.keys) {
        if (l.find(key) && !t.find(key))
            out << nameOf(*m.find(key));
    }
}

QString presetId(const Preset& p)
{
    return p.id;
}

QString presetName(const Preset& p)
{
    return QStringLiteral("message “%1”").arg(p.label.isEmpty() ? p.id : p.label);
}

QString assetId(const Asset& a)
{
    return a.id;
}

QString assetName(const Asset& a)
{
    return a.title.trimmed().isEmpty() ? QStringLiteral("vault item %1").arg(a.id)
                                       : QStringLiteral("vault item “%1”").arg(a.title.trimmed());
}

// The vault is part of the encoded settings but is merged and compared item by item, so the loops
// over setting keys skip this key.
const QString vaultKey = QStringLiteral("producerAssets");

// An absent key gives Undefined, which differs from a stored null, so a setting that one side
// lacks counts as different.
QJsonValue valueOf(const QJsonObject& object, const QString& key)
{
    return object.contains(key) ? object.value(key) : QJsonValue(QJsonValue::Undefined);
}

AppSettings mergeSettings(
    const AppSettings& base, const AppSettings& theirs, const AppSettings& mine, QStringList& bothChanged)
{
    const QJsonObject b = settingsCodec::encodeSettings(base);
    const QJsonObject t = settingsCodec::encodeSettings(theirs);
    const QJsonObject m = settingsCodec::encodeSettings(mine);
    // Starting from theirs means only changes of mine need handling. With base 3 and mine 5,
    // theirs 3 gives 5, while theirs 4 stays 4 and the setting is reported.
    QJsonObject merged = t;
    for (const QString& key : m.keys()) {
        if (key == vaultKey)
            continue;
        const QJsonValue inBase = valueOf(b, key);
        const QJsonValue inTheirs = valueOf(t, key);
        const QJsonValue inMine = valueOf(m, key);
        if (inMine == inBase)
            continue;
        if (inTheirs == inBase)
            merged.insert(key, inMine);
        else if (inTheirs != inMine)
            bothChanged << QStringLiteral("setting %1").arg(key);
    }
    // Every value came from a valid document, so the merged one reads back; theirs should it not.
    AppSettings out = settingsCodec::decodeSettings(merged).value_or(theirs);
    out.producerAssets = mergeList(
        base.producerAssets, theirs.producerAssets, mine.producerAssets, assetId, assetName, bothChanged);
    return out;
}

// Brings the tracked items in line with a newly recorded version. An item that is gone loses its
// entry, so one that comes back later counts as held only from its return.
template <typename T, typename IdOf>
void track(QHash<QString, T>& tracked, const auto& list, IdOf idOf, quint64 serial)
{
    const auto now = keyed(list, idOf);
    for (auto it = tracked.begin(); it != tracked.end();) {
        if (!now.find(it.key()))
            it = tracked.erase(it);
        else
            ++it;
    }
    for (const QString& key : now.keys) {
        const auto& item = *now.find(key);
        auto it = tracked.find(key);
        if (it == tracked.end()) {
            tracked.insert(key, { item, serial, serial });
        } else if (!(it->item == item)) {
            // Only contentSince moves on an edit; heldSince keeps the serial at which the item
            // appeared.
            it->item = item;
            it->contentSince = serial;
        }
    }
}

// The highest serial at which content that theirs shows exactly as tracked was first recorded, or
// 0 when nothing matches. Showing content first recorded in version 5 is taken as a sign that
// theirs was made on version 5 or later.
template <typename T, typename IdOf>
quint64 newestShown(const QHash<QString, T>& tracked, const auto& list, IdOf idOf)
{
    quint64 newest = 0;
    const auto theirs = keyed(list, idOf);
    for (const QString& key : theirs.keys) {
        const auto it = tracked.constFind(key);
        if (it != tracked.constEnd() && it->item == *theirs.find(key))
            newest = std::max(newest, it->contentSince);
    }
    return newest;
}

} // namespace

PresetMerge mergeOutside(const PresetHistory& history, const PresetFile& last, const PresetFile& theirs,
    const PresetFile& mine, const QList<Preset>& disposable)
{
    // Of the versions theirs may have been made on, the one it is nearest to: the newest on a tie,
    // so a deliberate change of theirs stands.
    const quint64 basis = history.basisOf(theirs);
    PresetFile base = last;
    qsizetype closest = -1;
    const auto candidates = history.versionsSince(basis);
    // Runs from newest to oldest and replaces the choice only for a strictly smaller distance,
    // which gives ties to the newer version. A distance of 0 cannot be beaten and ends the search.
    // With no candidates, `last` remains the base.
    for (qsizetype i = candidates.size() - 1; i >= 0 && closest != 0; --i) {
        const qsizetype distance = changes(candidates[i].second, theirs).size();
        if (closest < 0 || distance < closest) {
            closest = distance;
            base = candidates[i].second;
        }
    }
    PresetMerge out = merge(base, theirs, mine);
    out.base = base;
    out.basis = basis;
    // This must follow merge(), as it repairs that result: an item missing from theirs is truly
    // removed only if this copy already held it at `basis`. The list being read is replaced only
    // once the call has returned.
    out.merged.presets = keepUnseen(
        out.merged.presets, theirs.presets, mine.presets, presetId, presetName,
        [&](const QString& key) { return history.presetHeldSince(key, basis); }, disposable, out);
    out.merged.settings.producerAssets = keepUnseen(
        out.merged.settings.producerAssets, theirs.settings.producerAssets, mine.settings.producerAssets,
        assetId, assetName, [&](const QString& key) { return history.assetHeldSince(key, basis); },
        QList<Asset> {}, out);
    // Run after both repairs, since it reads the final lists. It compares with `last`, not with
    // the chosen base, because it reports what this copy had saved.
    listKeptOver(last.presets, theirs.presets, out.merged.presets, presetId, presetName, out.keptUnseen);
    listKeptOver(last.settings.producerAssets, theirs.settings.producerAssets,
        out.merged.settings.producerAssets, assetId, assetName, out.keptUnseen);
    return out;
}

PresetMerge merge(const PresetFile& base, const PresetFile& theirs, const PresetFile& mine)
{
    PresetMerge out;
    out.merged.presets
        = mergeList(base.presets, theirs.presets, mine.presets, presetId, presetName, out.bothChanged);
    out.merged.settings = mergeSettings(base.settings, theirs.settings, mine.settings, out.bothChanged);
    return out;
}

// mergeOutside() also uses the length of this list as the distance between two versions: one
// edited preset, one deleted asset and one changed setting make 3.
QStringList changes(const PresetFile& base, const PresetFile& mine)
{
    QStringList out;
    listChanges(base.presets, mine.presets, presetId, presetName, out);
    const QJsonObject b = settingsCodec::encodeSettings(base.settings);
    const QJsonObject m = settingsCodec::encodeSettings(mine.settings);
    for (const QString& key : m.keys()) {
        if (key != vaultKey && valueOf(b, key) != valueOf(m, key))
            out << QStringLiteral("setting %1").arg(key);
    }
    listChanges(base.settings.producerAssets, mine.settings.producerAssets, assetId, assetName, out);
    return out;
}

QStringList overridden(const PresetFile& last, const PresetFile& theirs, const PresetFile& merged)
{
    QStringList out;
    listOverridden(last.presets, theirs.presets, merged.presets, presetId, presetName, out);
    const QJsonObject l = settingsCodec::encodeSettings(last.settings);
    const QJsonObject t = settingsCodec::encodeSettings(theirs.settings);
    const QJsonObject m = settingsCodec::encodeSettings(merged.settings);
    for (const QString& key : t.keys()) {
        // With last 3 and theirs 4, a merged 5 is reported and a merged 4 is not. A setting theirs
        // left at 3 is not reported whatever the merge holds.
        if (key != vaultKey && valueOf(l, key) != valueOf(t, key) && valueOf(m, key) != valueOf(t, key))
            out << QStringLiteral("setting %1").arg(key);
    }
    listOverridden(last.settings.producerAssets, theirs.settings.producerAssets,
        merged.settings.producerAssets, assetId, assetName, out);
    return out;
}

} // namespace larkspan::presetMerge

namespace larkspan {

// Versions must be recorded in the order they came about, since a higher serial is taken as newer
// everywhere.
void PresetHistory::record(const PresetFile& version)
{
    // Raised before tracking, so the stored version and the items first seen in it carry the same
    // serial.
    ++latest_;
    presetMerge::track(presets_, version.presets, presetMerge::presetId, latest_);
    presetMerge::track(assets_, version.settings.producerAssets, presetMerge::assetId, latest_);
    versions_.append({ latest_, version });
    // Only whole versions are discarded; the per-item serials stay, so basisOf() can answer with a
    // serial older than the oldest version still kept.
    while (versions_.size() > depth)
        versions_.removeFirst();
}

// Either list can supply the newest evidence, so the higher serial counts. Other settings play no
// part.
quint64 PresetHistory::basisOf(const PresetFile& theirs) const
{
    return std::max(presetMerge::newestShown(presets_, theirs.presets, presetMerge::presetId),
        presetMerge::newestShown(assets_, theirs.settings.producerAssets, presetMerge::assetId));
}

// Tells whether the preset has been held without a break from `serial` or earlier up to the latest
// version. With a basis of 5, an item held since 3 was there to be seen, but one added at 7 was
// not. Serial 0 means no basis was found, so nothing counts as seen and mergeOutside() puts the
// item back.
bool PresetHistory::presetHeldSince(const QString& key, quint64 serial) const
{
    const auto it = presets_.constFind(key);
    return serial > 0 && it != presets_.constEnd() && it->heldSince <= serial;
}

bool PresetHistory::assetHeldSince(const QString& key, quint64 serial) const
{
    const auto it = assets_.constFind(key);
    return serial > 0 && it != assets_.constEnd() && it->heldSince <= serial;
}

// Oldest first, which mergeOutside() relies on when it walks from the end. Serial 0 gives every
// version still kept.
QList<std::pair<quint64, PresetFile>> PresetHistory::versionsSince(quint64 serial) const
{
    QList<std::pair<quint64, PresetFile>> out;
    for (const auto& version : versions_) {
        if (version.first >= serial)
            out << version;
    }
    return out;
}

} // namespace larkspan
