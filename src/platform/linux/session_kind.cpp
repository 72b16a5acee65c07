/*
 * Takes one snapshot of the environment and derives the Qt platform plug-in from it; the two
 * decisions read only the snapshot they are given.
 */
#include "platform/linux/session_kind.h"

namespace larkspan::platform::sessionKind {

Environment Environment::current()
{
    Environment e;
    e.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    // A variable that is set but empty counts as absent, here and in the two flags below.
    e.waylandDisplay = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    e.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    e.platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    return e;
}

bool isWayland(const Environment& environment)
{
    return environment.sessionType == u"wayland" || environment.waylandDisplay;
}

QByteArray windowPlatform(const Environment& environment)
{
    if (environment.platformChosen || !isWayland(environment) || !environment.x11Display)
        return {};
    return QByteArrayLiteral("xcb");
}

} // namespace larkspan::platform::sessionKind
