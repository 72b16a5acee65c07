#pragma once

#include <QString>

namespace larkspan {

// Runs the application until it is quit (SIGINT or SIGTERM). `openedUrl` is a "larkspan:"
// link the desktop asked this start to open (empty when none); when a copy is already running
// the link goes to it. This build has no windows: it runs headless on the desktop
// LARKSPAN_DESKTOP names, with the engines, the radar, the producer's staging area, the
// direct Zoom connection and the local endpoint. A desktop that cannot be installed ends the
// start with its reason on standard error and exit status 1.
int runApplication(int& argc, char** argv, const QString& openedUrl);

} // namespace larkspan
