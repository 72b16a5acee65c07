/*
 * Maps a copied set of connection inputs to what the settings section shows, without touching the
 * link or a widget. The kind of state picks the dot and the buttons, while isLinked separately
 * decides the settings and the footer.
 */
#include "zoomlink/views/zoom_connection_state.h"

namespace larkspan {

ZoomConnectionState zoomConnectionState(const ZoomLinkInputs& zoom)
{
    using Kind = ZoomLink::State::Kind;
    using Command = ConnectionButtonState::Command;
    const ConnectionButtonState disconnect { QStringLiteral("Disconnect"), false, Command::signOut };

    ZoomConnectionState m;
    m.visible = zoom.state.kind != Kind::unavailable;
    // A hidden section keeps the defaults: no summary, no buttons, no footer.
    if (!m.visible)
        return m;
    m.summary = zoom.summary();
    switch (zoom.state.kind) {
    case Kind::unavailable:
        break;
    case Kind::signedOut:
        m.dot = ConnectionDot::dim;
        m.buttons = { { QStringLiteral("Connect Zoom…"), true, Command::beginSignIn } };
        break;
    case Kind::signingIn:
        m.dot = ConnectionDot::yellow;
        m.buttons = { { QStringLiteral("Cancel"), false, Command::cancelSignIn } };
        break;
    case Kind::connecting:
    case Kind::waitingForZoom:
        m.dot = ConnectionDot::yellow;
        m.buttons = { disconnect };
        break;
    case Kind::connected:
        m.dot = ConnectionDot::green;
        m.buttons = { disconnect };
        break;
    case Kind::problem:
        m.dot = ConnectionDot::orange;
        m.buttons = { { QStringLiteral("Try again"), true, Command::retry } };
        // A linked account in trouble gets "Try again" and then "Disconnect"; without a link there
        // is only "Try again".
        if (zoom.isLinked)
            m.buttons << disconnect;
        break;
    }
    m.showSettings = zoom.isLinked;
    m.footer = zoom.isLinked ? zoomConnection::footerLinked : zoomConnection::footerNotLinked;
    return m;
}

} // namespace larkspan
