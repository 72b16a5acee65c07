#pragma once

#include "endpoint/update_alert.h"

#include <QString>

namespace larkspan {

namespace platform {
class Workspace;
}

namespace startupAlerts {

// A copy that must not run: the reason, and one button, "Quit".
AlertRequest installRefusal(const QString& reason);

// presets.json could not be read at this launch: "Show the folder", "Contact support…", "OK".
AlertRequest unreadablePresets(const QString& warning);

// What the host's answer to unreadablePresets() does: the first button opens the data folder,
// the second the support address when it forms a URL; anything else does nothing.
void answerUnreadablePresets(
    int button, platform::Workspace& workspace, const QString& dataFolder, const QString& supportAddress);

} // namespace startupAlerts
} // namespace larkspan
