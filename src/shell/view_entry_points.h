#pragma once

#include <QString>

namespace larkspan {

class ActionRunner;

// Calls the shell makes into views that other parts of the application own: the first-run
// window, the Quick Panel's hidden build, and an ask for the producer. Each does nothing until
// its owner fills it in here.
void showOnboarding(ActionRunner& runner);
void showOnboardingIfNeeded(ActionRunner& runner);
void preloadQuickPanel(ActionRunner& runner);
void askProducer(const QString& instruction, ActionRunner& runner);

} // namespace larkspan
