#include "meeting/zoom_engine.h"

namespace larkspan {

EngineResult ZoomEngine::perform(HostAction action)
{
    if (auto failed = connect())
        return *failed;
    return EngineResult::failure(
        4, hostAction::displayName(action) + QStringLiteral(" isn't possible in Zoom yet"));
}

} // namespace larkspan
