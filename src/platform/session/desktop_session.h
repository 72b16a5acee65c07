#pragma once

#include <optional>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace larkspan::platform {

// What tells a start where the host's desktop session is when it runs outside that
// session (from a service, cron or a remote shell), where DISPLAY and WAYLAND_DISPLAY are
// missing.
struct SessionClues {
    // The user's runtime folder without $XDG_RUNTIME_DIR: /run/user/<uid> where it is theirs
    // alone (user_runtime_folder.h), else empty. A compositor's "wayland-N" socket and the
    // session bus's "bus" live in the runtime folder.
    QString fallbackRuntimeDir;
    // The user's service manager's environment (`systemctl --user show-environment`), where an X
    // session puts its DISPLAY and XAUTHORITY for the services it starts.
    QProcessEnvironment userManager;
    // The environments of this user's processes, oldest first.
    QList<QProcessEnvironment> processes;
    // The X servers' sockets on this machine (the names in /tmp/.X11-unix: "X0", "X1"…), and the
    // displays named above whose server answers on its abstract socket though its file is gone.
    QStringList xSockets;
};

// The environment to start the application with, so that it starts with windows in the host's
// session; none when no session is found (then nothing is started: a copy without a display
// would hide from the host and keep a later start from the desktop from showing anything).
// With a display of this machine already set the environment is used as it is; a display
// forwarded from elsewhere (ssh -X) counts as none. Else the session is found as follows, the
// first that answers:
//  1. a Wayland compositor's socket in the runtime folder ($XDG_RUNTIME_DIR, else the fallback);
//  2. the service manager's environment naming a Wayland display in that folder, or an X
//     display that runs here, with its XAUTHORITY;
//  3. a process of an X session (XDG_SESSION_TYPE "x11") naming an X display that runs here,
//     with its XAUTHORITY.
// The session's bus comes along where the agent's environment names none: the one the X
// session's environment names, else the runtime folder's. So does an X session's runtime folder
// ($XDG_RUNTIME_DIR, or none), where the application looks for a copy already running.
std::optional<QProcessEnvironment> launchEnvironment(
    const QProcessEnvironment& current, const SessionClues& clues);

// The clues as this machine gives them (runs `systemctl --user show-environment` for at most
// two seconds and reads /proc). Only the current user's processes are read, and of those only
// the ones whose $LARKSPAN_RUN_USER_DIR is this process's (user_runtime_folder.h).
SessionClues sessionCluesHere(const QProcessEnvironment& current);

// The environments of the processes under `procRoot` (/proc) that belong to `uid`, by process id.
QList<QProcessEnvironment> processEnvironments(const QString& procRoot, uint uid);

// `KEY=value` lines (as systemctl prints them) as an environment; other lines are skipped.
QProcessEnvironment environmentFromLines(const QByteArray& text);

} // namespace larkspan::platform
