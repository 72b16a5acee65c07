#pragma once

// A realistic synthetic vault, shared by the vault's tests and benchmarks.

#include "engine/asset.h"

#include <QList>

namespace larkspan {

// A vault of `count` items shaped like a host's: about a third links, the rest canned answers,
// with titles, tags and notes drawn from a workshop vocabulary. The same seed gives the same vault.
QList<Asset> syntheticVault(int count, unsigned seed = 7);

} // namespace larkspan
