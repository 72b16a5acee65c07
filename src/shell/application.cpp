#include "shell/application.h"

#include "platform/application_object.h"
#include "platform/console.h"
#include "platform/quit_signals.h"
#include "platform/single_instance.h"
#include "shell/app_startup.h"
#include "shell/headless_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <QCoreApplication>

namespace larkspan {

int runApplication(int& argc, char** argv, const QString& openedUrl)
{
    const auto app = platform::makeApplicationObject(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Larkspan"));
    if (SingleInstance::forward(openedUrl.isEmpty() ? QStringLiteral("reopen") : openedUrl))
        return 0;

    AppStartup startup;
    if (const auto problem = startup.prepareDesktop()) {
        console::printErr(QStringLiteral("larkspan: ") + *problem);
        return 1;
    }

    SingleInstance instance;
    // The links' verbs are not handled yet; a link that arrives is noted and dropped.
    instance.listen([](const QString& message) {
        if (message != QLatin1String("reopen"))
            HeadlessInterfaceHooks::report(u"link", message);
    });
    startup.launch();
    watchQuitSignals([&startup] { startup.requestQuit(); });
    const int status = QCoreApplication::exec();
    // The quit has been answered: the engine queue has drained (or had its 5 s). Downloads and
    // endpoint requests still under way end with the process instead of holding up its exit
    // (the application object would otherwise wait for every pooled thread to finish).
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace larkspan
