#include "shell/view_entry_points.h"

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

void preloadQuickPanel(ActionRunner&)
{
}

void askProducer(const QString&, ActionRunner&)
{
}

} // namespace larkspan
