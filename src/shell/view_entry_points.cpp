/*
 * Forwards each call straight to the view or producer function that does the work, so shell code
 * needs only this one small header.
 */
#include "shell/view_entry_points.h"

#include "panels/quick_panel.h"
#include "producer/dispatch_from_ui.h"
#include "shell/onboarding.h"

namespace larkspan {

void showOnboarding(ActionRunner& runner)
{
    Onboarding::show(runner);
}

void showOnboardingIfNeeded(ActionRunner& runner)
{
    Onboarding::showIfNeeded(runner);
}

void preloadQuickPanel(ActionRunner& runner)
{
    QuickPanel::preload(runner);
}

void askProducer(const QString& instruction, ActionRunner& runner)
{
    dispatchFromUI(instruction, runner, false);
}

} // namespace larkspan
