#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace larkspan::platform {

// The user's runtime folder as every start looks for it, whatever environment it was started
// from: the desktop's own start, a link opened from cron, a shell over SSH or `su`, or an agent's
// tool server. Starts that looked in different folders would never find each other.

// The folder that holds each user's runtime folder: /run/user, or $LARKSPAN_RUN_USER_DIR where a
// test points it at a folder of its own.
QString runUserRoot(const QProcessEnvironment& environment);

// Whether `path` is a folder this user owns that no one else may enter. Links are followed: the
// folder they lead to is the one that counts.
bool isOwnPrivateFolder(const QString& path);

// /run/user/<uid>, when it is this user's own private folder; empty otherwise.
QString defaultRuntimeFolder(const QProcessEnvironment& environment);

// $XDG_RUNTIME_DIR when it is this user's own private folder, else defaultRuntimeFolder(); empty
// when neither is (a container, SSH to a machine without a login manager).
QString userRuntimeFolder(const QProcessEnvironment& environment);

} // namespace larkspan::platform
