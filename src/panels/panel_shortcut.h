#pragma once

#include "engine/quick_item.h"

#include <QKeySequence>

namespace larkspan {

// The bare key a quick-item row answers to while its panel is the key window: the item's
// one-character panel key with no modifier at all, when `armed`; otherwise none (an empty
// sequence). The Quick Panel disarms its rows while a text editor in it is active, so typed
// letters go to the editor.
QKeySequence panelShortcut(const QuickItem& item, bool armed);

} // namespace larkspan
