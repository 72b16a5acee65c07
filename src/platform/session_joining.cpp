/*
 * Finds the host's desktop session with launchEnvironment() and copies the variables that lead to
 * it into this process's environment.
 */
#include "platform/session_joining.h"

#include "platform/session/desktop_session.h"

#include <QFile>

namespace larkspan::platform {

void joinDesktopSession()
{
    const QProcessEnvironment current = QProcessEnvironment::systemEnvironment();
    if (current.value(QStringLiteral("LARKSPAN_DESKTOP")).startsWith(QLatin1String("sim:")))
        return;
    const std::optional<QProcessEnvironment> session = launchEnvironment(current, sessionCluesHere(current));
    if (!session)
        return;
    for (const char* name : { "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
             "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR" }) {
        const QString key = QString::fromLatin1(name);
        // A name the session lacks is unset, so that no leftover value, such as another session's
        // XAUTHORITY, stays mixed with the display just taken.
        if (session->contains(key))
            qputenv(name, QFile::encodeName(session->value(key)));
        else
            qunsetenv(name);
    }
}

} // namespace larkspan::platform
