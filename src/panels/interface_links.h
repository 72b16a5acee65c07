#pragma once

// Two operations the panels call that other parts of the application own: handing an ask to the
// producer, and the first-run window. Start-up points them at their owners; until then every call
// is kept in a list, so a test (or a look in the debugger) sees what the panels asked for.

#include <functional>
#include <QString>
#include <QStringList>

namespace larkspan {

class ActionRunner;

namespace interfaceLinks {

using DispatchFromUI = std::function<void(const QString& instruction, ActionRunner& runner, bool practice)>;
using ShowOnboarding = std::function<void(ActionRunner& runner)>;

// Empty functions go back to recording.
void setDispatchFromUI(DispatchFromUI dispatch);
void setShowOnboarding(ShowOnboarding show);

void dispatchFromUI(const QString& instruction, ActionRunner& runner, bool practice = false);
void showOnboarding(ActionRunner& runner);

// What was asked while nobody was linked: "dispatch:<instruction>", "dispatch-practice:<…>",
// "onboarding". Main thread only.
QStringList recorded();
void clearRecorded();

} // namespace interfaceLinks
} // namespace larkspan
