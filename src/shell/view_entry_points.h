#pragma once

#include <QString>

namespace larkspan {

class ActionRunner;

// Calls the shell makes into views that other parts of the application own: the first-run
// window and the Quick Panel's hidden build do nothing until their owners fill them in here.
void showOnboarding(ActionRunner& runner);
void showOnboardingIfNeeded(ActionRunner& runner);
void preloadQuickPanel(ActionRunner& runner);
// An ask from a "larkspan://ask?q=" link: the producer's one gate for asks from the interface.
void askProducer(const QString& instruction, ActionRunner& runner);

} // namespace larkspan
