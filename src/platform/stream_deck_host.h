#pragma once

#include <QString>

namespace larkspan::platform::streamDeckHost {

// The application that runs Stream Deck SDK plug-ins on this system. On Linux that is OpenDeck,
// which loads Stream Deck plug-in folders unchanged from a per-user plug-ins folder.

// The identity the workspace knows the application by (its desktop application id).
QString applicationID();

// The folder the application loads plug-in folders from.
QString pluginsDir();

} // namespace larkspan::platform::streamDeckHost
