/*
 * Stands in for a user interface by printing failures, warnings and panel requests to standard
 * error, and connects the runner to the producer code. The show and surface hooks go through
 * report(), which gives them one line format, while the producer hooks pass their work straight
 * on.
 */
#include "shell/headless_hooks.h"

#include "engine/preset_store.h"
#include "platform/console.h"
#include "producer/producer_preflight.h"
#include "producer/producer_readiness.h"
#include "producer/producer_setup.h"
#include "runner/action_runner.h"
#include "shell/app_startup.h"

#include <QCoreApplication>

namespace larkspan {

void HeadlessInterfaceHooks::report(QStringView what, const QString& message)
{
    console::printErr(QStringLiteral("larkspan: ") + what.toString() + QStringLiteral(": ") + message);
}

void HeadlessInterfaceHooks::showFailure(const QString& message)
{
    report(u"failure", message);
}

void HeadlessInterfaceHooks::showWarning(const QString& message)
{
    report(u"warning", message);
}

void HeadlessInterfaceHooks::surfaceQuickPanel(ActionRunner&)
{
    report(u"panel", QStringLiteral("the Quick Panel would come up now"));
}

void HeadlessInterfaceHooks::replyToTerminate(bool quit)
{
    // A false answer means the quit was turned down, so the event loop keeps running.
    if (quit)
        QCoreApplication::quit();
}

void ApplicationProducerHooks::meetingStarted(ActionRunner& runner)
{
    const AppSettings& settings = runner.store().settings();
    ProducerPreflight::shared().meetingStarted(producerReadiness(settings).ready(), settings.agentCommand);
}

std::optional<QString> ApplicationProducerHooks::writeLibrary(const QList<Asset>& assets)
{
    return producerSetup::writeLibrary(assets);
}

} // namespace larkspan
