/*
 * Describes the connection section as plain values: the dot, the texts and the buttons, each
 * button naming its action by a Command. zoomConnectionState() fills the description and the
 * widget carries it out, so the choice of what to show needs no widget. The fixed texts live here
 * too.
 */
#pragma once

#include "zoomlink/views/zoom_link_inputs.h"

#include <QList>
#include <QString>

namespace larkspan {

// The colour of the connection's status dot.
enum class ConnectionDot { dim, yellow, green, orange };

// A button holds no callback, only a command, which keeps it comparable by value.
struct ConnectionButtonState {
    enum class Command { beginSignIn, cancelSignIn, signOut, retry };
    QString title;
    // Makes the button the default one and gives it the prominent look.
    bool prominent = false;
    Command command = Command::signOut;

    friend bool operator==(const ConnectionButtonState&, const ConnectionButtonState&) = default;
};

// When visible is false the other fields hold their defaults and mean nothing.
struct ZoomConnectionState {
    bool visible = false;
    ConnectionDot dot = ConnectionDot::dim;
    QString summary;
    QList<ConnectionButtonState> buttons;
    bool showSettings = false; // the switch and the message field, only while linked
    QString footer;
};

namespace zoomConnection {

inline const QString header = QStringLiteral("Zoom connection");
inline const QString autoAdmitTitle = QStringLiteral("Let people in from the waiting room automatically");
inline const QString autoAdmitHelp = QStringLiteral(
    "Anyone whose name looks like a person is admitted as they arrive. Notetakers and bots stay in the "
    "waiting room until you decide.");
inline const QString messagePlaceholder = QStringLiteral("Waiting-room message");
inline const QString messageHelp
    = QStringLiteral("Sent to people in the waiting room by the “Waiting room: send them a message” action.");
// The footer follows the link, not the dot: a problem with a linked account still shows
// footerLinked.
inline const QString footerNotLinked = QStringLiteral(
    "Connects Larkspan directly to your Zoom app: messages send instantly, and you get waiting-room "
    "controls and find-by-name spotlight. Sign in with the same Zoom account your Zoom app uses.");
inline const QString footerLinked = QStringLiteral(
    "Messages go straight to Zoom, and the Quick Panel gains waiting-room controls and find-by-name "
    "spotlight. Automatic admission goes by display name: a notetaker renamed to look like a person will "
    "get through, and anyone held simply waits for you.");

} // namespace zoomConnection

ZoomConnectionState zoomConnectionState(const ZoomLinkInputs& zoom);

} // namespace larkspan
