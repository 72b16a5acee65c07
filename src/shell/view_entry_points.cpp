#include "shell/view_entry_points.h"

namespace larkspan {

void showOnboarding(ActionRunner&)
{
}

void showOnboardingIfNeeded(ActionRunner&)
{
}

void preloadQuickPanel(ActionRunner&)
{
}

void askProducer(const QString&, ActionRunner&)
{
}

} // namespace larkspan
