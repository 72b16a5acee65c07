#pragma once

// The vault's ranked search: a small in-memory index over the items' titles, tags, notes,
// bodies and link words, searched on every keystroke of the command bar.

#include "engine/asset.h"
#include "vault/vault_words.h"

#include <memory>
#include <QList>
#include <QSet>
#include <QString>

namespace larkspan {

// One ranked result.
struct VaultHit {
    Asset asset;
    double score = 0; // not clamped; at most 1.15
    QString field; // "title", "tags", "note", "body" or "link"
    bool strong = false; // every content word matched surely and the match is good overall

    friend bool operator==(const VaultHit&, const VaultHit&) = default;
};

// One query word.
struct VQuery {
    VTok tok;
    bool isLast = false;
    QString text; // the folded word
};

// An immutable snapshot of the vault prepared for searching: blank items are left out, and
// every word's scalars and stem are computed once here so a search only compares arrays.
class VaultIndex {
public:
    VaultIndex();
    explicit VaultIndex(const QList<Asset>& assets);

    int count() const;
    // At most `limit` hits, best first.
    QList<VaultHit> search(const QString& query, int limit = 6) const;

    struct Data;

private:
    struct Run;
    static void indexItems(const QList<Asset>& assets, qsizetype begin, qsizetype end, Run& run);

    std::shared_ptr<const Data> d_;
};

namespace vaultSearch {

// Words that never count as content in a query (unless the query has nothing else).
const QSet<QString>& fillerWords();
// Words dropped from a link's host and path.
const QSet<QString>& linkStop();

struct ParsedQuery {
    QList<VQuery> content;
    QList<VQuery> filler;
};
// The query's content and filler words, in query order.
ParsedQuery parseQuery(const QString& query);

// Builds an index over `assets`, searches it once and throws it away.
QList<VaultHit> search(const QString& query, const QList<Asset>& assets, int limit = 6);

} // namespace vaultSearch
} // namespace larkspan
