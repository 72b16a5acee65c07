#pragma once

#include <QString>

namespace larkspan {

namespace blockerHeuristic {
// True for a "draft" that really says the agent lacks some access: a capability phrase
// together with a lacking phrase or a request to the host.
bool looksLikeBlocker(const QString& text);
} // namespace blockerHeuristic

namespace draftVoice {
// Drops an assistant-style lead-in ("Sure:", "Here's the link you wanted —") from a draft.
QString tidy(const QString& text);
} // namespace draftVoice

} // namespace larkspan
