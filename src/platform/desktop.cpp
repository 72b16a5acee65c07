#include "platform/desktop.h"

#include "platform/linux/atspi_desktop.h"
#include "platform/linux/unavailable_desktop.h"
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
    if (!installed())
        installed() = makeUnavailableDesktop();
    return installed();
}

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

DesktopChoice chooseDesktop(const QString& setting)
{
    if (setting.isEmpty())
        return { atspiDesktopAnswers() ? makeAtspiDesktop() : makeUnavailableDesktop(), {} };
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
    auto loaded = sim::loadScenario(QFileInfo(path).absoluteFilePath());
    if (!loaded.desktop)
        return { nullptr, loaded.error };
    return { loaded.desktop, {} };
}

DesktopChoice installDesktopFromEnvironment()
{
    DesktopChoice choice = chooseDesktop(qEnvironmentVariable("LARKSPAN_DESKTOP"));
    if (choice.desktop)
        installDesktop(choice.desktop);
    return choice;
}

} // namespace larkspan::platform
