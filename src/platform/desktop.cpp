/*
 * Holds the one desktop the process works through and picks it from a setting. Startup calls
 * installDesktopFromEnvironment(), which installs what chooseDesktop() made; later calls reach it
 * through currentDesktop() or desktop(). The installed pointer is shared by all threads and
 * guarded by one mutex.
 */
#include "platform/desktop.h"

#include "platform/linux/atspi_desktop.h"
#include "platform/linux/unavailable_desktop.h"
#include "platform/linux/x11_session.h"
#include "platform/sim/scenario.h"

#include <mutex>
#include <QFileInfo>

namespace larkspan::platform {

namespace {

std::mutex& installMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Desktop>& installed()
{
    static std::shared_ptr<Desktop> desktop;
    return desktop;
}

} // namespace

std::shared_ptr<Desktop> currentDesktop()
{
    std::lock_guard lock(installMutex());
    // The fallback is made while the mutex is held, so making it must not call back into
    // currentDesktop() or installDesktop(): the mutex is not recursive.
    if (!installed())
        installed() = makeUnavailableDesktop();
    return installed();
}

// The reference owns nothing and is good only while that desktop stays installed. Code that must
// outlast a change holds currentDesktop()'s pointer.
Desktop& desktop()
{
    return *currentDesktop();
}

void installDesktop(std::shared_ptr<Desktop> desktop)
{
    std::lock_guard lock(installMutex());
    installed() = std::move(desktop);
}

std::shared_ptr<Desktop> makeUnavailableDesktop()
{
    return makeLinuxUnavailableDesktop();
}

namespace {

// No display answers: nothing of the host's session is reachable from here (cron, a service,
// SSH), which is not the same as a session without a meeting.
QString unreachedSessionSentence()
{
    // A session is within reach here, so the unavailable desktop gets no such explanation.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || X11Session::displayAnswers())
        return {};
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString why = display.isEmpty()
        ? QStringLiteral("no display here, and none in your user's service manager or in a process of "
                         "your X session")
        : QStringLiteral("the X display %1 does not answer").arg(display);
    return QStringLiteral("Larkspan could not reach a desktop session (") + why
        + QStringLiteral(") — run it from a terminal in your desktop session, or with DISPLAY and "
                         "XAUTHORITY set to that session's");
}

} // namespace

DesktopChoice chooseDesktop(const QString& setting)
{
    if (setting.isEmpty()) {
        if (atspiDesktopAnswers())
            return { makeAtspiDesktop(), {} };
        return { makeLinuxUnavailableDesktop(unreachedSessionSentence()), {} };
    }
    // Asked for by name, this desktop is made without first probing whether it answers.
    if (setting == u"atspi")
        return { makeAtspiDesktop(), {} };
    const QString prefix = QStringLiteral("sim:");
    if (!setting.startsWith(prefix)) {
        return { nullptr,
            QStringLiteral("LARKSPAN_DESKTOP must be empty, \"atspi\", or \"sim:\" followed by a scenario "
                           "file, not \"%1\".")
                .arg(setting) };
    }
    const QString path = setting.mid(prefix.size());
    if (path.isEmpty())
        return { nullptr, QStringLiteral("LARKSPAN_DESKTOP names no scenario file after \"sim:\".") };
    // A relative scenario path is taken from the working directory.
    auto loaded = sim::loadScenario(QFileInfo(path).absoluteFilePath());
    if (!loaded.desktop)
        return { nullptr, loaded.error };
    return { loaded.desktop, {} };
}

DesktopChoice installDesktopFromEnvironment()
{
    DesktopChoice choice = chooseDesktop(qEnvironmentVariable("LARKSPAN_DESKTOP"));
    // On a bad setting the installed desktop stays as it was, and the caller finds the reason in
    // the returned choice.
    if (choice.desktop)
        installDesktop(choice.desktop);
    return choice;
}

} // namespace larkspan::platform
