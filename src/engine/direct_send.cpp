/*
 * Compares the whole cleaned-up setting, so " EVERYONE " passes but "everyone else" doesn't.
 */
#include "engine/direct_send.h"

#include "platform/text.h"

namespace larkspan::directSend {

bool allowed(const QString& recipient)
{
    const QString r = text::lower(text::trimWhitespace(recipient));
    return r.isEmpty() || r == u"everyone";
}

} // namespace larkspan::directSend
