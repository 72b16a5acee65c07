#pragma once

// Whether the person has paused their typing, told by the X server itself: every key press and
// release of every keyboard is reported as it happens (XInput 2 raw events), whichever window has
// the keyboard and whatever holds it. Unlike a look at which keys are down now, a key pressed and
// released between two looks is never missed, however late a busy machine lets this process look.

#include <chrono>

namespace larkspan::platform::x11KeyActivity {

enum class Quiet { paused, typing, unknown };

// Waits up to `timeout` until no key has been pressed, released or held down for `quiet`, counted
// from the call. `unknown` where the display lacks XInput 2.2 (the caller tells another way).
Quiet waitForPause(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);

} // namespace larkspan::platform::x11KeyActivity
