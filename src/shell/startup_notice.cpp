/*
 * Puts one sentence together from three parts: where the program shows, what its endpoint does and
 * how to stop it. The inputs are only read and no state is kept between calls. Each endpoint part
 * brings its own leading comma, so the sentence stays whole when that part is left out.
 */
#include "shell/startup_notice.h"

namespace larkspan {

namespace {

// Why the endpoint waits, after the address it waits for.
QString waitingFor(platform::PortUse holder)
{
    switch (holder) {
    case platform::PortUse::listening:
        return QStringLiteral(", where another program listens");
    case platform::PortUse::connection:
        return QStringLiteral(", which an outgoing connection of this computer uses for now");
    case platform::PortUse::notClosedYet:
        return QStringLiteral(", which a connection another program has not closed yet holds");
    case platform::PortUse::ending:
        return QStringLiteral(", which a connection that is closing holds for now");
    case platform::PortUse::closing:
        return QStringLiteral(", which a connection that just closed holds for up to a minute");
    case platform::PortUse::unknown:
        // Leaves the switch for the general wording below, which also covers a value outside the
        // enumerators.
        break;
    }
    return QStringLiteral(", which is in use");
}

} // namespace

QString startupNotice(const StartupNoticeInputs& in)
{
    QString where;
    if (!in.views)
        where = QStringLiteral("without a display, so no windows or tray icon");
    else if (in.trayShown)
        where = QStringLiteral("in the tray");
    else
        where = QStringLiteral(
            "without a tray icon (this desktop shows none): start larkspan again to open it");

    // Stays empty when there is no status, so the notice then says nothing of an endpoint at all.
    QString endpoint;
    if (in.endpoint) {
        const QString address = QStringLiteral("127.0.0.1:") + QString::number(in.endpoint->port);
        switch (in.endpoint->state) {
        case LocalAPI::Status::State::listening:
            endpoint = QStringLiteral(", its endpoint on ") + address;
            break;
        case LocalAPI::Status::State::waitingForPort:
            endpoint
                = QStringLiteral(", its endpoint waiting for ") + address + waitingFor(in.endpoint->holder);
            break;
        case LocalAPI::Status::State::failed:
        case LocalAPI::Status::State::stopped:
            endpoint = QStringLiteral(", without its endpoint");
            break;
        }
    }

    // The tray menu is named only when both flags hold: with views false and trayShown true, the
    // notice still gives Ctrl+C alone.
    const QString stop = in.views && in.trayShown
        ? QStringLiteral("choose Quit Larkspan in its tray menu or press Ctrl+C here")
        : QStringLiteral("press Ctrl+C here");
    return QStringLiteral("Larkspan is running ") + where + endpoint + QStringLiteral(". To stop it, ") + stop
        + QStringLiteral(".");
}

} // namespace larkspan
