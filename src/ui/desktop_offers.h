#pragma once

#include "engine/quick_item.h"

#include <functional>
#include <QString>

namespace larkspan {

class ActionRunner;

// What this desktop gives Larkspan, which every text that sends the host somewhere follows: a
// combination is named only where global hotkeys work, the tray only where there is one.
struct DesktopOffers {
    // False once the desktop answered that it offers no global hotkeys at all (no
    // GlobalShortcuts portal); until it answers they count as offered.
    bool globalHotkeys = true;
    bool tray = true;

    // As the running application finds them: the runner's last hotkey registration and the
    // desktop's tray. Without a display, neither.
    static DesktopOffers of(const ActionRunner& runner);
    // Replaces the tray question (QSystemTrayIcon::isSystemTrayAvailable); empty puts it back.
    static void setTrayProbe(std::function<bool()> probe);
};

// The commands to bind in the desktop's keyboard settings where it offers no global hotkeys.
namespace desktopCommand {
inline const QString panel = QStringLiteral("larkspan larkspan://panel");
inline const QString ask = QStringLiteral("larkspan larkspan://ask");
inline QString send(const QString& messageId)
{
    return QStringLiteral("larkspan larkspan://send/") + messageId;
}
// The command that fires a quick item: its message's send, or its host control.
QString forItem(const QuickItem& item);
} // namespace desktopCommand

} // namespace larkspan
