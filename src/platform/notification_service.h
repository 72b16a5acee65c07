#pragma once

#include <functional>
#include <QString>

namespace larkspan::platform {

// Whether the desktop shows our notifications: a notification service answers on the session
// bus. Linux has no per-application permission to read, so a service that does not answer is
// what "denied" means here.
//
// Asks org.freedesktop.Notifications for GetServerInformation without blocking and calls
// `done` on the main thread with true when it answered, false on an error or no answer within
// the time-out. `connectionName` names a connection opened with QDBusConnection::connectToBus;
// empty means the session bus.
void checkNotificationService(std::function<void(bool answered)> done, const QString& connectionName = {});

} // namespace larkspan::platform
