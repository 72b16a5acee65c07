#pragma once

// The person's own session: the clipboard they paste from and the browser and file manager they
// look at. The views' Copy, Open, Show the folder and Reveal act here, never on the desktop the
// meeting engines drive (platform/desktop.h): on a simulated meeting that desktop is a simulation
// too, and a person who copies a report must be able to paste it. On a real desktop the two reach
// the same services.

#include "platform/pasteboard.h"
#include "platform/workspace.h"

#include <functional>
#include <memory>
#include <QString>

namespace larkspan::platform {

class UserSession {
public:
    virtual ~UserSession() = default;
    virtual Pasteboard& pasteboard() = 0;
    // Only opening and revealing mean anything here; the session lists no applications.
    virtual Workspace& workspace() = 0;
};

// The installed session (this machine's own until another is installed). Hold the shared
// pointer for the length of an operation; `userSession()` is the short form.
std::shared_ptr<UserSession> currentUserSession();
UserSession& userSession();
void installUserSession(std::shared_ptr<UserSession> session);

// Where the session says what it could not do, one sentence a call. The application points it at
// the activity log; until then the sentences are dropped.
using SessionWarningSink = std::function<void(const QString& reason)>;
void setSessionWarningSink(SessionWarningSink sink);
void warnFromSession(const QString& reason);

// This machine's session. With a graphical application object: the clipboard, the desktop's
// default handlers and the file manager's D-Bus service (its parent folder when no file manager
// answers). Without one (the headless application): a clipboard of its own, and an opener that
// opens nothing and warns once a call.
std::shared_ptr<UserSession> makeDesktopUserSession();

} // namespace larkspan::platform
