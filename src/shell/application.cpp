#include "shell/application.h"

#include "platform/single_instance.h"
#include "shell/app_startup.h"
#include "shell/headless_hooks.h"
#include "shell/quit_signals.h"

#include <cstdio>
#include <QCoreApplication>

namespace larkspan {

int runApplication(int& argc, char** argv, const QString& openedUrl)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Larkspan"));
    if (SingleInstance::forward(openedUrl.isEmpty() ? QStringLiteral("reopen") : openedUrl))
        return 0;

    AppStartup startup;
    if (const auto problem = startup.prepareDesktop()) {
        const QByteArray line = "larkspan: " + problem->toUtf8() + '\n';
        std::fwrite(line.constData(), 1, line.size(), stderr);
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
    return app.exec();
}

} // namespace larkspan
