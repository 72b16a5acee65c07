#pragma once

#include "platform/desktop.h"

namespace larkspan::platform {

// This build's Linux desktop. Nothing here can drive another application's interface yet, so it
// answers as a trusted machine on which no meeting application runs: the engines report "not
// running" rather than a permission problem the host could not fix.
// `sessionProblem`: why no desktop session was reached, where that is why (Desktop::sessionProblem).
std::shared_ptr<Desktop> makeLinuxUnavailableDesktop(const QString& sessionProblem = {});

} // namespace larkspan::platform
