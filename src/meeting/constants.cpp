/*
 * Fixes the key and default address of the compatibility-data refresh; a setting that is not blank
 * replaces the address, never the key.
 */
#include "meeting/constants.h"

#include "platform/text.h"

namespace larkspan {

const QString Constants::packPublicKey = QStringLiteral("2a4wOg//e8py/6z6eYg7NhGyNpYie34vgcM9zLPHiI4=");
const QString Constants::defaultPackURL = QStringLiteral("https://updates.larkspan.app/selectors.json");

QString Constants::packURL(const QString& setting)
{
    const QString trimmed = text::trimWhitespace(setting);
    return trimmed.isEmpty() ? defaultPackURL : trimmed;
}

} // namespace larkspan
