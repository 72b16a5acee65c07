#include "app_launcher.h"

#include <QProcess>

namespace larkspan::mcp {

bool launchApplication(const QString& program, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProgram(program);
    // A start in the background: should another start have won the race to run Larkspan, this
    // one hands it nothing to show (several agents starting at once open no window).
    QProcessEnvironment background = environment;
    background.insert(QStringLiteral("LARKSPAN_START"), QStringLiteral("background"));
    process.setProcessEnvironment(background);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // startDetached forks twice and starts a new session, so the application is nobody's child
    // here and outlives the server.
    return process.startDetached();
}

} // namespace larkspan::mcp
