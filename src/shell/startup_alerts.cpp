/*
 * Words the alerts for a refused or troubled launch and carries out the answer to the
 * unreadable-presets one, whose button numbers are positions in its list of labels.
 */
#include "shell/startup_alerts.h"

#include "platform/workspace.h"
#include "shell/support_address.h"

#include <QUrl>

namespace larkspan::startupAlerts {

AlertRequest installRefusal(const QString& reason)
{
    return { QStringLiteral("Move Larkspan to Applications first"), reason, { QStringLiteral("Quit") },
        true };
}

AlertRequest unreadablePresets(const QString& warning)
{
    return { QStringLiteral("Your saved messages couldn't be read"), warning,
        { QStringLiteral("Show the folder"), QStringLiteral("Contact support…"), QStringLiteral("OK") },
        true };
}

void answerUnreadablePresets(
    int button, platform::Workspace& workspace, const QString& dataFolder, const QString& supportAddress)
{
    // 0 is the folder and 1 is support; 2, the OK button, falls through both branches, as does any
    // other number.
    if (button == 0) {
        workspace.openUrl(QUrl::fromLocalFile(dataFolder));
    } else if (button == 1) {
        if (const auto link = linkOf(supportAddress))
            workspace.openUrl(*link);
    }
}

} // namespace larkspan::startupAlerts
