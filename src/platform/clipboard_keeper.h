#pragma once

// What a program puts on the clipboard goes when it exits, on X11 and Wayland alike: the
// clipboard is served by its owner, not stored. A command-line send that put the host's own copy
// back would take it along as it exits; a small process of its own keeps serving it instead, until
// another program takes the clipboard.

#include "platform/pasteboard.h"

#include <optional>

namespace larkspan::platform {

// When what the pasteboard holds is this process's own (put back by a send), hands it to a
// keeper that outlives this process; returns once the keeper holds it. False when nothing needed
// keeping or no keeper could take it.
bool keepClipboardAfterExit(Pasteboard& pasteboard);

// In a process started as the keeper: serves the clipboard it was handed until another program
// takes it, then answers the exit status. None in any other process.
std::optional<int> runClipboardKeeperIfAsked();

} // namespace larkspan::platform
