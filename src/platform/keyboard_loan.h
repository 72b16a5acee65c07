#pragma once

// Larkspan's own panels and bars take the keyboard from the window the person works in, so that
// their keys work at once. A send fired from one of them finds Larkspan holding the keyboard; the
// keyboard goes back to the window it was taken from, not to the panel. Any thread.

#include "platform/workspace.h"

#include <optional>

namespace larkspan::platform::keyboardLoan {

// `borrower` (Larkspan's process) took the keyboard from `lender`. A loan from the borrower itself
// is no loan and changes nothing.
void record(ax::ProcessId borrower, const KeyboardFocus& lender);
// Where the keyboard came from, when `holder` is the borrower of the last loan; none otherwise.
std::optional<KeyboardFocus> lenderWhileHeldBy(ax::ProcessId holder);
void resetForTests();

} // namespace larkspan::platform::keyboardLoan
