#pragma once

#include "platform/session/desktop_session.h"

#include <QProcessEnvironment>
#include <QString>

namespace larkspan::mcp {

// Where the host's desktop session is, found as every start outside it finds it.
using platform::environmentFromLines;
using platform::launchEnvironment;
using platform::processEnvironments;
using platform::SessionClues;
using platform::sessionCluesHere;

// Starts `program` detached: in its own session, with standard input, output and error on
// /dev/null, never waited for. It outlives this server and cannot write into the protocol
// stream. It starts in the background (LARKSPAN_START=background): where another start got there
// first, the copy that runs opens no window for it. Returns whether it started; callers ignore a
// failure and probe the endpoint anyway.
bool launchApplication(const QString& program, const QProcessEnvironment& environment);

} // namespace larkspan::mcp
