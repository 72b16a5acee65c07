#pragma once

namespace larkspan::platform {

// For a command started outside the host's desktop session (cron, a user service, SSH): takes
// that session's display, X authority, bus and runtime folder into this process's environment,
// found the way an agent's tool server finds it (platform/session/desktop_session.h): the user's
// service manager's environment, else a process of the X session. Nothing changes where the
// environment names a display of this machine already, where LARKSPAN_DESKTOP names a simulated
// desktop, or where no session is found. Call it before the application object is made.
void joinDesktopSession();

} // namespace larkspan::platform
