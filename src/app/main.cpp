#include "app/command_line.h"
#include "platform/application_object.h"
#include "platform/quit_signals.h"
#include "platform/session_joining.h"
#include "shell/application.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// A link the desktop opened arrives as the sole argument of a new process; it belongs to the
// application, not to the command line.
bool isLarkspanLink(const QString& argument)
{
    return argument.startsWith(QLatin1String("larkspan:"), Qt::CaseInsensitive);
}

// The application's quit signals go to a thread of their own, so they are blocked before any
// thread starts and every thread inherits that. Earlier still than main: as soon as the program is
// loaded, before the libraries' and the program's own initialisation, which can take a good part
// of a second on a busy machine. A program started with SIGINT ignored (a script's background job)
// would otherwise lose a Ctrl+C of that time for good.
void blockQuitSignalsOnLoad(int, char**, char**)
{
    larkspan::platform::blockQuitSignals();
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const blockOnLoad)(int, char**, char**)
    = blockQuitSignalsOnLoad;

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return larkspan::runApplication(argc, argv, {});
    const QString first = QString::fromLocal8Bit(argv[1]);
    if (argc == 2 && isLarkspanLink(first))
        return larkspan::runApplication(argc, argv, first);

    // A command ends at once on Ctrl+C, as commands do.
    larkspan::platform::unblockQuitSignals();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Run from cron or a user service, a send reaches the host's desktop session all the same: the
    // application object below must already be one of that session's display.
    if (larkspan::drivesDesktop(arguments))
        larkspan::platform::joinDesktopSession();
    const auto app = larkspan::platform::makeApplicationObject(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Larkspan"));
    return larkspan::platform::runServingEvents([&] { return larkspan::runCLI(arguments); });
}
