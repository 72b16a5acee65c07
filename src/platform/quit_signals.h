#pragma once

#include <functional>

namespace larkspan {

// Turns SIGINT and SIGTERM into a call of `onQuit` on the main thread (through a pipe the
// handler writes one byte to, the only thing a signal handler may safely do). Once per process.
void watchQuitSignals(std::function<void()> onQuit);

namespace platform {

// The hard cap on a quit, kept by a thread of its own so that it holds whatever the main thread
// is doing (a modal alert, a long computation). From the first armQuitDeadline() or quit signal
// on: `onArmed` runs at once on that thread; when the process still exists `seconds` later,
// `onDeadline` runs there, the standard streams are flushed and the process ends with status 0.
// Once per process, before watchQuitSignals().
void installQuitDeadline(double seconds, std::function<void()> onArmed, std::function<void()> onDeadline);

// Starts the cap; any thread, any number of times (only the first counts). Does nothing before
// installQuitDeadline().
void armQuitDeadline();

} // namespace platform

} // namespace larkspan
