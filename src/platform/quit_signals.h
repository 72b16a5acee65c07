#pragma once

#include <functional>

namespace larkspan {

// Turns a quit signal into a call of `onQuit` on the main thread, once its event loop runs (a
// signal that came before is answered then). Once per process, after waitForQuitSignals().
void watchQuitSignals(std::function<void()> onQuit);

namespace platform {

// The first line of main, before any thread starts: SIGINT and SIGTERM are blocked in this thread
// and so in every thread started from it. A signal then never lands on a thread that cannot act
// on it (a main thread asleep in the kernel on a file system that hangs runs no handler).
void blockQuitSignals();
// For a program that keeps the signals' usual effect (the command line): undoes
// blockQuitSignals(), before any thread starts.
void unblockQuitSignals();

// Starts the threads that keep the quit whatever the main thread does: one waits for SIGINT and
// SIGTERM (sigwait); each signal arms the quit's deadline and asks the application to quit
// (watchQuitSignals()). Once per process, after blockQuitSignals().
void waitForQuitSignals();
// Whether a quit signal has come.
bool quitSignalled();

// The hard cap on a quit, kept by a thread of its own so that it holds whatever the main thread
// is doing (a modal alert, a long computation, a system call on a file system that hangs). From
// the first armQuitDeadline() or quit signal on: `onArmed` runs at once on a helper thread; when
// the process still exists `seconds` later, `onDeadline` and a flush of the standard streams get
// one more second on that helper thread, and then the process lets go of its sockets and ends
// with status 0 — a path that blocks on nothing (no file, no lock, no read of /proc). Once per
// process; a deadline armed before this call counts defaultQuitDeadlineSeconds and says nothing.
void installQuitDeadline(double seconds, std::function<void()> onArmed, std::function<void()> onDeadline);
inline constexpr double defaultQuitDeadlineSeconds = 5.0;

// Starts the cap; any thread, any number of times (only the first counts). Safe in a signal
// handler. Does nothing before waitForQuitSignals().
void armQuitDeadline();

} // namespace platform

} // namespace larkspan
