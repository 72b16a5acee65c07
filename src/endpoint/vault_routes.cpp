/*
 * Answers vault requests with compact JSON, keeping no state of its own: the items live behind the
 * EndpointBackend. A read takes the search text from the path and either lists the items or
 * returns scored hits, both built from the same row shape. A write turns the body into items,
 * merges them in one backend call, logs the outcome and replies with the counts or an error.
 */
#include "endpoint/vault_routes.h"

#include "endpoint/endpoint_backend.h"
#include "endpoint/fixed_replies.h"
#include "endpoint/routes.h"
#include "engine/event_log.h"
#include "engine/preset_store.h"
#include "platform/text.h"
#include "vault/vault_import.h"
#include "vault/vault_logic.h"
#include "vault/vault_search.h"

#include <cmath>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace larkspan::vaultRoutes {

namespace {

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Blank items are dropped before listing and searching alike, so the count in a listing leaves
// them out too.
QList<Asset> listed(const QList<Asset>& items)
{
    QList<Asset> out;
    for (const Asset& asset : items) {
        if (!asset.isBlank())
            out.append(asset);
    }
    return out;
}

} // namespace

QString query(const QString& path)
{
    const qsizetype mark = path.indexOf(u'?');
    if (mark < 0)
        return {};
    // A malformed escape anywhere makes the path no URL at all, so there is no query.
    if (!text::percentDecoded(path))
        return {};
    // The raw text is split before decoding, so an escaped separator stays inside its value:
    // "q=a%26b" gives "a&b", where decoding first would cut it to "a".
    const QString queryPart = path.mid(mark + 1);
    for (const QString& item : queryPart.split(u'&')) {
        const qsizetype equals = item.indexOf(u'=');
        // The name is decoded before it is compared, so "%71=zoom" counts as q.
        const QString name = text::percentDecoded(equals < 0 ? item : item.left(equals)).value_or(QString());
        if (name != QLatin1String("q"))
            continue;
        // The first q settles the result even without a value: "?q&q=zoom" gives an empty query,
        // and read then lists everything.
        if (equals < 0)
            return {};
        return text::trimWhitespace(text::percentDecoded(item.mid(equals + 1)).value_or(QString()));
    }
    return {};
}

QJsonObject row(const Asset& asset)
{
    QJsonObject object { { "id", asset.id }, { "title", asset.title },
        { "kind", asset.isLink() ? QStringLiteral("link") : QStringLiteral("text") }, { "tags", asset.tags },
        { "note", asset.note } };
    // The same isLink test picks the kind and the key, so the two always agree. The body goes out
    // as stored, including any leading spaces that isLink skipped.
    object.insert(asset.isLink() ? QStringLiteral("url") : QStringLiteral("text"), asset.body);
    return object;
}

double roundedScore(double score)
{
    // For example 0.125 becomes 12.5, rounds to 13 and comes back as 0.13.
    return std::round(score * 100.0) / 100.0; // std::round takes halves away from zero
}

QByteArray read(const QString& path, EndpointBackend& backend)
{
    const QString q = query(path);
    const QList<Asset> items = listed(backend.vaultItems());
    // An empty query means a listing without a limit; searchLimit applies only to searches.
    if (q.isEmpty()) {
        QJsonArray rows;
        for (const Asset& asset : items)
            rows.append(row(asset));
        return compact(QJsonObject { { "count", static_cast<int>(items.size()) }, { "items", rows } });
    }
    QJsonArray hits;
    for (const VaultHit& hit : vaultSearch::search(q, items, searchLimit)) {
        QJsonObject object = row(hit.asset);
        object.insert(QStringLiteral("strong"), hit.strong);
        object.insert(QStringLiteral("score"), roundedScore(hit.score));
        hits.append(object);
    }
    return compact(QJsonObject { { "query", q }, { "hits", hits } });
}

QByteArray write(const QString& body, EndpointBackend& backend)
{
    const QString trimmed = text::trimWhitespace(body);
    QList<Asset> incoming;
    bool update = false;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8());
    const QJsonObject object = document.isObject() ? document.object() : QJsonObject {};
    // Only an object with "items" or "text" is read as an envelope with options. Anything else, be
    // it plain text, an array or another object, goes whole to the importer and leaves update
    // false.
    if (document.isObject()
        && (object.contains(QStringLiteral("items")) || object.contains(QStringLiteral("text")))) {
        const QJsonValue mode = object.value(QStringLiteral("mode"));
        // A mode of "update" in any letter case wins; any other mode still lets a boolean "update"
        // decide, so {"mode":"add","update":true} updates.
        if (mode.isString() && text::lower(mode.toString()) == QLatin1String("update"))
            update = true;
        else if (object.value(QStringLiteral("update")).isBool())
            update = object.value(QStringLiteral("update")).toBool();
        // "text" and "items" may come together: both are imported, those from "text" first. A
        // "text" that is not a string is ignored.
        const QJsonValue textValue = object.value(QStringLiteral("text"));
        if (textValue.isString())
            incoming += vaultImport::parse(textValue.toString());
        // The importer takes text, so an array or object is written back to JSON before parsing,
        // while a string is passed on as it is.
        const QJsonValue items = object.value(QStringLiteral("items"));
        if (items.isString()) {
            incoming += vaultImport::parse(items.toString());
        } else if (items.isArray()) {
            incoming += vaultImport::parse(
                QString::fromUtf8(QJsonDocument(items.toArray()).toJson(QJsonDocument::Compact)));
        } else if (items.isObject()) {
            incoming += vaultImport::parse(
                QString::fromUtf8(QJsonDocument(items.toObject()).toJson(QJsonDocument::Compact)));
        }
    } else {
        incoming = vaultImport::parse(trimmed);
    }
    // Returns before the merge, so a body with no items neither touches the vault nor leaves a log
    // entry.
    if (incoming.isEmpty())
        return fixedReplies::vaultNothingRecognised;

    const auto merged = backend.mergeVault(incoming, update);
    if (merged.saveProblem) {
        // The items are in the running vault but not on disk: the caller must not take it as done.
        eventLog::log(QStringLiteral("vault"), QStringLiteral("FAIL"), 0,
            QStringLiteral("local endpoint: added %1, updated %2, skipped %3, not saved (%4)")
                .arg(merged.added)
                .arg(merged.updated)
                .arg(merged.skipped)
                .arg(*merged.saveProblem));
        return compact(QJsonObject { { "error", saveFailureSentence(*merged.saveProblem) } });
    }
    eventLog::log(QStringLiteral("vault"), QStringLiteral("OK"), 0,
        QStringLiteral("local endpoint: added %1, updated %2, skipped %3")
            .arg(merged.added)
            .arg(merged.updated)
            .arg(merged.skipped));
    QJsonObject reply { { "added", merged.added }, { "updated", merged.updated },
        { "skipped", merged.skipped }, { "total", merged.total } };
    // Skipped is not always "already there": a caller whose new items found no room learns why.
    if (merged.leftOutFull > 0) {
        // Counted among the skipped; named apart so a caller tells each reason once.
        reply.insert(QStringLiteral("full"), merged.leftOutFull);
        // The English locale fixes the digit grouping whatever the machine's language: a limit of
        // 5000 would read "5,000".
        reply.insert(QStringLiteral("note"),
            QStringLiteral("%1 left out: the vault is full (%2 items at most)")
                .arg(merged.leftOutFull)
                .arg(QLocale(QLocale::English).toString(vaultLogic::maxItems)));
    }
    return compact(reply);
}

} // namespace larkspan::vaultRoutes
