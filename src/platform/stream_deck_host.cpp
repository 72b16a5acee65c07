/*
 * Builds both values afresh on each call; the folder is derived from the user's configuration
 * location, without checking that it exists.
 */
#include "platform/stream_deck_host.h"

#include <QStandardPaths>

namespace larkspan::platform::streamDeckHost {

QString applicationID()
{
    return QStringLiteral("me.amankhanna.opendeck");
}

QString pluginsDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/opendeck/plugins");
}

} // namespace larkspan::platform::streamDeckHost
