#include "shell/application.h"

#include "platform/single_instance.h"

#include <QCoreApplication>

namespace larkspan {

int runApplication(int& argc, char** argv, const QString& openedUrl)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Larkspan"));
    if (SingleInstance::forward(openedUrl.isEmpty() ? QStringLiteral("reopen") : openedUrl))
        return 0;
    SingleInstance instance;
    instance.listen([](const QString&) {});
    return app.exec();
}

} // namespace larkspan
