#include "shell/view_entry_points.h"

#include "panels/quick_panel.h"
#include "producer/dispatch_from_ui.h"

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
