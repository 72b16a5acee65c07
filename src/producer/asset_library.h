#pragma once

#include "engine/asset.h"

#include <QList>
#include <QString>

namespace larkspan::assetLibrary {

// The text of library.md: a fixed header, then one block per item that is not blank, in the
// vault's order, written without escaping. It ends with a line break.
QString render(const QList<Asset>& assets);

} // namespace larkspan::assetLibrary
