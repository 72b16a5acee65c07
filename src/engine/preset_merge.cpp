#include "engine/preset_merge.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

namespace larkspan::presetMerge {

namespace {

// One side's list with every item under a key: its id, and for a repeated id its id and the
// repeat's number, so two items that share an id stay two items.
template <typename T> struct Keyed {
    QStringList keys;
    QHash<QString, T> items;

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
        const QString key = repeat == 0 ? id : id + QChar(0) + QString::number(repeat);
        out.keys << key;
        out.items.insert(key, item);
    }
    return out;
}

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

const QString vaultKey = QStringLiteral("producerAssets");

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

} // namespace

PresetMerge merge(const PresetFile& base, const PresetFile& theirs, const PresetFile& mine)
{
    PresetMerge out;
    out.merged.presets
        = mergeList(base.presets, theirs.presets, mine.presets, presetId, presetName, out.bothChanged);
    out.merged.settings = mergeSettings(base.settings, theirs.settings, mine.settings, out.bothChanged);
    return out;
}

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
        if (key != vaultKey && valueOf(l, key) != valueOf(t, key) && valueOf(m, key) != valueOf(t, key))
            out << QStringLiteral("setting %1").arg(key);
    }
    listOverridden(last.settings.producerAssets, theirs.settings.producerAssets,
        merged.settings.producerAssets, assetId, assetName, out);
    return out;
}

} // namespace larkspan::presetMerge
