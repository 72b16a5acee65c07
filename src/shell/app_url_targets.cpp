/*
 * Carries out what a link asks for by passing each request to the shared action runner, the
 * interface hooks, the event log or a callback from the launch's services. Nothing is kept here
 * between calls except a reference to those services. Requests that need a runner get the shared
 * one, so a link works on the same runner as the rest of the application.
 */
#include "shell/app_url_targets.h"

#include "engine/event_log.h"
#include "platform/dispatch.h"
#include "runner/action_runner.h"
#include "runner/interface_hooks.h"

namespace larkspan {

// Holds a reference, not a copy: the services must outlive this object, and a callback replaced in
// them later takes effect here.
ApplicationUrlTargets::ApplicationUrlTargets(const AppStartupServices& services)
    : services_(services)
{
}

void ApplicationUrlTargets::sendPreset(const QString& id, bool dryRun, bool force)
{
    ActionRunner::shared().sendPreset(id, dryRun, force);
}

void ApplicationUrlTargets::run(HostAction action)
{
    ActionRunner::shared().run(action);
}

void ApplicationUrlTargets::logFailure(const QString& id, const QString& reason)
{
    eventLog::log(id, QStringLiteral("FAIL"), 1, reason);
}

void ApplicationUrlTargets::toggleQuickPanel()
{
    // The hooks are dereferenced untested, so services_.interface must be set before a link gets
    // here.
    services_.interface->toggleQuickPanel(ActionRunner::shared());
}

void ApplicationUrlTargets::askProducer(const QString& instruction)
{
    // This callback may be unset, and calling an empty std::function throws; the link then does
    // nothing.
    if (services_.askProducer)
        services_.askProducer(instruction, ActionRunner::shared());
}

void ApplicationUrlTargets::toggleCommandBar()
{
    services_.interface->toggleCommandBar(ActionRunner::shared());
}

void ApplicationUrlTargets::spotlight(const QString& name)
{
    // Its answer is for the panels' people finder; a link has nobody to show it to.
    ActionRunner::shared().spotlight(name);
}

void ApplicationUrlTargets::showOnboarding()
{
    if (services_.showOnboarding)
        services_.showOnboarding(ActionRunner::shared());
}

void ApplicationUrlTargets::showSettings()
{
    if (services_.showSettings)
        services_.showSettings(ActionRunner::shared());
}

void ApplicationUrlTargets::later(std::function<void()> work)
{
    // Queued rather than called here, so the work does not run inside the caller's own stack
    // frame.
    dispatch::main().async(std::move(work));
}

} // namespace larkspan
