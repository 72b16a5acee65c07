#pragma once

#include "platform/text.h"

#include <QString>

namespace larkspan {

// One saved chat message. `id` is how every trigger (URL, endpoint, command line, quick item,
// log) names it; `label` is what the host sees; `text` is what gets posted.
struct Preset {
    QString id;
    QString label;
    QString text;

    // Nothing to post once white space is trimmed. Blank presets are kept and saved; the menu,
    // the Quick Panel and the hotkeys leave them out.
    bool isBlank() const { return text::isBlank(text); }

    friend bool operator==(const Preset&, const Preset&) = default;
};

} // namespace larkspan
