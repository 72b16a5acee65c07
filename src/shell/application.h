#pragma once

#include <QString>

namespace larkspan {

// Runs the application until it is quit. `openedUrl` is a "larkspan:" link the desktop asked
// this start to open (empty when none); when a copy is already running the link goes to it.
int runApplication(int& argc, char** argv, const QString& openedUrl);

} // namespace larkspan
