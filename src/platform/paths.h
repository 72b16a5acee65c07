#pragma once

#include <QString>

namespace larkspan::paths {

// The user's home folder.
QString home();

// The per-user data root ($XDG_DATA_HOME, ~/.local/share): what the design calls the
// Application Support folder.
QString applicationSupport();

// The application's data folder "Larkspan" under applicationSupport(), created (with any
// missing parents) on every call when missing. Everything that lives there asks this one
// function, so the one-time move of an older "Vortaline" folder happens before anything
// creates "Larkspan".
QString dataFolder();
// The same folder's path without making it: for a reader that must not bring back a folder
// another program removed (on the way to restoring it from a backup).
QString dataFolderPath();

// The once-only move itself, which dataFolder() runs on its first call in a process: when
// `support` has no "Larkspan" but has the older "Vortaline" folder, that folder takes the new
// name, and then its "vortaline.log" becomes "larkspan.log" unless that exists. Failures are
// ignored.
void moveOlderDataFolder(const QString& support);

// Read-only resources shipped with the program: $LARKSPAN_RESOURCES when set, else
// "../share/larkspan" beside the executable (the build tree links it there too).
QString resources();

// The folder that holds the running executable.
QString executableDir();

} // namespace larkspan::paths
