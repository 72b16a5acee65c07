#pragma once

// Shared by the vault's tests and benchmark: item makers, readable failure output and a
// realistic synthetic vault.

#include "engine/asset.h"
#include "synthetic_vault.h"
#include "vault/vault_search.h"

#include <ostream>
#include <QList>
#include <QString>

// Readable QString values in failure messages.
void PrintTo(const QString& text, std::ostream* os);

namespace larkspan {

inline Asset item(const QString& id, const QString& title, const QString& body, const QString& tags = {},
    const QString& note = {})
{
    return Asset { id, title, body, tags, note };
}

void PrintTo(const Asset& asset, std::ostream* os);
void PrintTo(const VaultHit& hit, std::ostream* os);

} // namespace larkspan
