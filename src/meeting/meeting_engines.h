#pragma once

#include "engine/platform_router.h"

namespace larkspan::meetingEngines {

// The router's engines in this build: Zoom and Google Meet, each built afresh over freshly
// loaded compatibility data against the installed desktop.
platformRouter::EngineFactory factory();

// Hands factory() to the router. The application and the command line call it once the
// desktop is installed.
void install();

} // namespace larkspan::meetingEngines
