#pragma once

#include <QString>

namespace larkspan::directSend {

// The direct Zoom connection may post only messages addressed to everyone: true when the
// recipient setting, trimmed and lower-cased, is empty or "everyone".
bool allowed(const QString& recipient);

} // namespace larkspan::directSend
