#include "app/command_line.h"
#include "platform/application_object.h"
#include "platform/quit_signals.h"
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

} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts, so that every thread inherits it: the application's quit signals
    // go to a thread of their own.
    larkspan::platform::blockQuitSignals();
    if (argc < 2)
        return larkspan::runApplication(argc, argv, {});
    const QString first = QString::fromLocal8Bit(argv[1]);
    if (argc == 2 && isLarkspanLink(first))
        return larkspan::runApplication(argc, argv, first);

    // A command ends at once on Ctrl+C, as commands do.
    larkspan::platform::unblockQuitSignals();
    const auto app = larkspan::platform::makeApplicationObject(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Larkspan"));
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return larkspan::platform::runServingEvents([&] { return larkspan::runCLI(arguments); });
}
