#pragma once

#include <QString>

namespace larkspan {

class ActionRunner;

// Calls the shell makes into views that other parts of the application own.
// The first-run window: always, and unless the host has finished it.
void showOnboarding(ActionRunner& runner);
void showOnboardingIfNeeded(ActionRunner& runner);
// Builds the Quick Panel hidden, so its first real show is instant.
void preloadQuickPanel(ActionRunner& runner);
// An ask from a "larkspan://ask?q=" link: the producer's one gate for asks from the interface.
void askProducer(const QString& instruction, ActionRunner& runner);

} // namespace larkspan
