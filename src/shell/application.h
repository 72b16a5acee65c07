#pragma once

#include <QString>

namespace larkspan {

// Runs the application until it is quit ("Quit Larkspan", SIGINT or SIGTERM). `openedUrl` is a
// "larkspan:" link the desktop asked this start to open (empty when none). When a copy is
// already running the link (or "reopen") goes to it before anything else happens, so a second
// start never connects to the display. With a display (DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM set) the application has its windows, tray icon, banners and hotkeys; without
// one it runs headless and says so on standard error. A copy that must not run, or a desktop that
// cannot be installed, ends the start with exit status 1.
int runApplication(int& argc, char** argv, const QString& openedUrl);

} // namespace larkspan
