/*
 * Decides when two vault items are the same, merges lists by that rule, and words an item's
 * message and subtitle. key() gives an item its identity, which merge() uses to match incoming
 * items first against each other and then against the stored list. The order of tests in merge()
 * fixes which counter an item lands in.
 */
#include "vault/vault_logic.h"

#include "platform/text.h"
#include "vault/vault_text.h"
#include "vault/vault_url.h"

#include <QHash>
#include <QStringList>

namespace larkspan::vaultLogic {

namespace {

constexpr int textKeyChars = 80;
constexpr int subtitleChars = 70;
constexpr QStringView titleTail = u":-\u2014\u2013 ";

QString cleanQuery(const QString& query)
{
    // Names are compared in lower case but pieces keep their spelling and order:
    // "utm_source=x&id=7&REF=a" leaves "id=7".
    QStringList kept;
    for (const QString& piece : query.split(u'&', Qt::SkipEmptyParts)) {
        const QString name = text::lower(piece.section(u'=', 0, 0));
        if (name.startsWith(u"utm_") || junkParams().contains(name))
            continue;
        kept.append(piece);
    }
    return kept.join(u'&');
}

QString chatTitle(const QString& title)
{
    QStringList pieces;
    for (const QString& piece : vaultText::splitLines(title)) {
        if (!piece.isEmpty())
            pieces.append(piece);
    }
    return text::trimSpacesTabs(pieces.join(u' '));
}

QString freshId(const QSet<QString>& used)
{
    QString id = text::newUuid();
    while (used.contains(id))
        id = text::newUuid();
    return id;
}

bool refresh(QString& stored, const QString& incoming)
{
    // A blank incoming field leaves the stored text alone, so an import cannot erase it.
    if (text::isBlank(incoming) || incoming == stored)
        return false;
    stored = incoming;
    return true;
}

} // namespace

const QSet<QString>& junkParams()
{
    static const QSet<QString> set { QStringLiteral("fbclid"), QStringLiteral("gclid"), QStringLiteral("ref"),
        QStringLiteral("mc_cid"), QStringLiteral("mc_eid") };
    return set;
}

QString key(const Asset& asset)
{
    const QString body = text::trimWhitespace(asset.body);
    if (asset.isLink()) {
        const auto parts = vaultURL::split(body);
        if (!parts)
            return QStringLiteral("url:") + text::lower(body);
        QString path = parts->path;
        if (path.endsWith(u'/'))
            path.chop(1);
        QString k = QStringLiteral("url:") + text::lower(parts->scheme) + QStringLiteral("://")
            + text::lower(vaultURL::withoutWWW(parts->host)) + path;
        if (parts->query) {
            const QString query = cleanQuery(*parts->query);
            if (!query.isEmpty())
                k += u'?' + query;
        }
        return k;
    }
    const QString title = text::trimWhitespace(asset.title);
    // A title alone identifies a text item, so two texts with one title match whatever their
    // bodies say.
    if (!title.isEmpty())
        return QStringLiteral("text:") + text::lower(title);
    return QStringLiteral("text:") + text::lower(vaultText::cut(body, textKeyChars));
}

VaultMergeResult merge(const QList<Asset>& existing, const QList<Asset>& incoming, bool update)
{
    VaultMergeResult result;
    result.assets = existing;
    if (incoming.isEmpty())
        return result;

    QHash<QString, qsizetype> storedAt;
    QSet<QString> usedIds;
    for (qsizetype i = 0; i < existing.size(); ++i) {
        const QString k = key(existing[i]);
        if (!storedAt.contains(k)) // the first stored item with a key wins
            storedAt.insert(k, i);
        usedIds.insert(existing[i].id);
    }

    QSet<QString> seen;
    for (const Asset& item : incoming) {
        if (item.isBlank()) {
            ++result.skipped;
            continue;
        }
        const QString k = key(item);
        // Of incoming items with one key the first counts, even when updating. Its key is recorded
        // before the room check, so a repeat of an item left out for lack of room adds to skipped
        // but not to leftOutFull.
        if (seen.contains(k)) {
            ++result.skipped;
            continue;
        }
        seen.insert(k);

        if (const auto it = storedAt.constFind(k); it != storedAt.cend()) {
            if (!update) {
                ++result.skipped;
                continue;
            }
            Asset& stored = result.assets[*it];
            bool changed = refresh(stored.title, item.title);
            // refresh() stands left of || so that it runs even after an earlier change.
            changed = refresh(stored.tags, item.tags) || changed;
            changed = refresh(stored.note, item.note) || changed;
            // The stored address stays, since matching links may differ in tracking parameters; a
            // text item takes the new body.
            if (!stored.isLink())
                changed = refresh(stored.body, item.body) || changed;
            ++(changed ? result.updated : result.skipped);
            continue;
        }

        // The limit holds back additions alone, so a full vault still takes updates.
        if (result.assets.size() >= maxItems) {
            ++result.skipped;
            ++result.leftOutFull;
            continue;
        }
        Asset added = item;
        // The incoming id is kept if it is free. Recording it below makes a second item with the
        // same id get a new one.
        if (added.id.isEmpty() || usedIds.contains(added.id))
            added.id = freshId(usedIds);
        usedIds.insert(added.id);
        result.assets.append(std::move(added));
        ++result.added;
    }
    return result;
}

QString chatText(const Asset& asset)
{
    const QString body = text::trimWhitespace(asset.body);
    if (!asset.isLink())
        return body;
    const QString url = vaultText::collapseWhitespace(body);
    QString title = chatTitle(asset.title);
    if (title.isEmpty() || title == url)
        return url;
    if (title.endsWith(u'?') || title.endsWith(u'!'))
        return title + u' ' + url;
    // With the end trimmed, "Docs -" gives "Docs: " and the address. A title made up of such
    // characters leaves the address alone.
    title = vaultText::trimCharsEnd(title, titleTail);
    if (title.isEmpty())
        return url;
    return title + QStringLiteral(": ") + url;
}

QString subtitle(const Asset& asset)
{
    const QString body = text::trimWhitespace(asset.body);
    if (asset.isLink()) {
        if (const auto parts = vaultURL::split(body))
            return text::lower(vaultURL::withoutWWW(parts->host));
        return body;
    }
    const QString line = vaultText::collapseWhitespace(body);
    // The ellipsis comes on top of the 70 characters.
    if (text::graphemeCount(line) > subtitleChars)
        return vaultText::cut(line, subtitleChars) + u'\u2026';
    return line;
}

} // namespace larkspan::vaultLogic
