#pragma once

// The person's keyboard held for the length of one send on X11: an active grab of the keyboard on a
// connection of its own, so the keys they type meanwhile reach no window, least of all the browser
// the send types into (by events addressed to it alone). The kept keys are typed again, in order,
// when the hold ends, into whichever window has the keyboard then.

#include <functional>
#include <memory>

namespace larkspan::platform {

class X11KeyHold {
public:
    // None when the keyboard cannot be grabbed within a moment (another program holds it).
    static std::unique_ptr<X11KeyHold> start();
    // Ends the hold, replaying the kept keys only when `mayReplay` answers true just before: it
    // decides whether the window with the keyboard is one they may go to, and learns whether any
    // key was kept (an answer worth waiting for only then). Ending it again does nothing; the
    // destructor ends it without a replay.
    ~X11KeyHold();
    void end(const std::function<bool(bool keysKept)>& mayReplay);

private:
    struct Impl;
    explicit X11KeyHold(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace larkspan::platform
