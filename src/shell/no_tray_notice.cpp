/*
 * Writes a log line once the hotkey manager has answered, and again only when that answer flips.
 */
#include "shell/no_tray_notice.h"

#include "engine/event_log.h"
#include "panels/hotkey_manager.h"
#include "shell/tray.h"

namespace larkspan {

NoTrayNotice::NoTrayNotice(HotkeyManager& hotkeys, QObject* parent)
    : QObject(parent)
    , hotkeys_(hotkeys)
{
    connect(&hotkeys_, &HotkeyManager::changed, this, &NoTrayNotice::follow);
    follow();
}

void NoTrayNotice::follow()
{
    if (!hotkeys_.answered())
        return;
    const bool offered = !hotkeys_.unavailable();
    // An empty optional equals neither true nor false, so the first answer always gets through.
    if (written_ == offered)
        return;
    written_ = offered;
    eventLog::log(QStringLiteral("tray"), QStringLiteral("INFO"), 0, noTrayLogLine(offered));
}

} // namespace larkspan
