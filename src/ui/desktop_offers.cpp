#include "ui/desktop_offers.h"

#include "platform/application_object.h"
#include "runner/action_runner.h"

#include <QSystemTrayIcon>

namespace larkspan {

namespace {

std::function<bool()>& trayProbe()
{
    static std::function<bool()> probe;
    return probe;
}

} // namespace

DesktopOffers DesktopOffers::of(const ActionRunner& runner)
{
    DesktopOffers offers;
    // Without a display there is no key of ours and no tray to send the host to, and the tray
    // question itself would need the graphical application object that is not there.
    if (!platform::hasGraphicalSession())
        return { false, false };
    offers.globalHotkeys = !runner.hotkeysUnavailable();
    offers.tray = trayProbe() ? trayProbe()() : QSystemTrayIcon::isSystemTrayAvailable();
    return offers;
}

QString desktopCommand::forItem(const QuickItem& item)
{
    if (item.kind() == QuickItem::Kind::hostAction)
        return QStringLiteral("larkspan larkspan://do/") + item.targetId();
    return send(item.targetId());
}

void DesktopOffers::setTrayProbe(std::function<bool()> probe)
{
    trayProbe() = std::move(probe);
}

} // namespace larkspan
