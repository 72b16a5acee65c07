#pragma once

// Holds the test's window manager still (scripts/with-x names it in LARKSPAN_TEST_WM_PID) for as
// long as it lives: whatever a window asks of it waits, as it does on a machine too busy to run it.

#include <csignal>
#include <QtGlobal>

namespace larkspan::testing {

class WindowManagerHeld {
public:
    WindowManagerHeld()
        : pid_(qEnvironmentVariableIntValue("LARKSPAN_TEST_WM_PID"))
    {
        if (pid_ > 0)
            ::kill(pid_, SIGSTOP);
    }
    ~WindowManagerHeld() { release(); }
    WindowManagerHeld(const WindowManagerHeld&) = delete;
    WindowManagerHeld& operator=(const WindowManagerHeld&) = delete;

    bool held() const { return pid_ > 0; }

    // Lets the manager run again before this goes.
    void release()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGCONT);
        pid_ = 0;
    }

private:
    int pid_;
};

} // namespace larkspan::testing
