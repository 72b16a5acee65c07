#pragma once

#include <functional>

namespace larkspan {

// Turns SIGINT and SIGTERM into a call of `onQuit` on the main thread (through a pipe the
// handler writes one byte to, the only thing a signal handler may safely do). Once per process.
void watchQuitSignals(std::function<void()> onQuit);

} // namespace larkspan
