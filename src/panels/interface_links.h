#pragma once

// Three operations the panels and tabs call that other parts of the application own: handing an ask
// to the producer, the first-run window and the settings window. Start-up points them at their owners; until
// then every call is kept in a list, so a test (or a look in the debugger) sees what the panels asked for.

#include "ui/settings_tab_tag.h"

#include <functional>
#include <QString>
#include <QStringList>

namespace larkspan {

class ActionRunner;

namespace interfaceLinks {

using DispatchFromUI = std::function<void(const QString& instruction, ActionRunner& runner, bool practice)>;
using ShowOnboarding = std::function<void(ActionRunner& runner)>;
using OpenSettings = std::function<void(SettingsTabTag tag, ActionRunner& runner)>;

// Empty functions go back to recording.
void setDispatchFromUI(DispatchFromUI dispatch);
void setShowOnboarding(ShowOnboarding show);
void setOpenSettings(OpenSettings open);

void dispatchFromUI(const QString& instruction, ActionRunner& runner, bool practice = false);
void showOnboarding(ActionRunner& runner);
// The settings window, brought up on the named tab: the one way to open it on a tab.
void openSettings(SettingsTabTag tag, ActionRunner& runner);

// What was asked while nobody was linked: "dispatch:<instruction>", "dispatch-practice:<…>",
// "onboarding", "settings:<tag>". Main thread only.
QStringList recorded();
void clearRecorded();

} // namespace interfaceLinks
} // namespace larkspan
