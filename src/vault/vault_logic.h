#pragma once

// The vault's rules that no screen owns: when two items are the same, how imported items merge
// into the stored vault, what posting an item sends, and the second line under its title.

#include "engine/asset.h"

#include <QList>
#include <QSet>
#include <QString>

namespace larkspan {

// added + updated + skipped is always the number of incoming items.
struct VaultMergeResult {
    QList<Asset> assets;
    int added = 0;
    int updated = 0;
    int skipped = 0;
    // Of the skipped, the new items left out only because the vault was full.
    int leftOutFull = 0;

    friend bool operator==(const VaultMergeResult&, const VaultMergeResult&) = default;
};

namespace vaultLogic {

// The most items a merge lets the vault reach.
inline constexpr int maxItems = 5000;

// Query parameters that never tell two links apart (besides every "utm_…" one).
const QSet<QString>& junkParams();

// "url:…" for a link (scheme and host lower-cased, no "www.", no final "/", no tracking
// parameters, no fragment), "text:…" for anything else (its title, or the body's start).
QString key(const Asset& asset);

// The stored list is never reordered: updates stay in place, additions are appended in
// incoming order.
VaultMergeResult merge(const QList<Asset>& existing, const QList<Asset>& incoming, bool update);

// The message posting the item sends; possibly empty.
QString chatText(const Asset& asset);

// A link's host, or the start of the words on one line.
QString subtitle(const Asset& asset);

} // namespace vaultLogic
} // namespace larkspan
