#pragma once

#include "platform/desktop.h"

namespace larkspan::platform {

// The real Linux desktop: accessibility over the session's accessibility bus, applications,
// windows and synthesized input over X11. Builds whatever parts answer; a part that does not
// (no display, no bus) fails its calls instead of pretending.
std::shared_ptr<Desktop> makeAtspiDesktop();

// Whether an X11 display and the accessibility bus both answer, so the real desktop can be driven.
bool atspiDesktopAnswers();

} // namespace larkspan::platform
