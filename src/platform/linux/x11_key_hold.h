#pragma once

// The person's keyboard held for the length of one send on X11: the keyboard is grabbed frozen on
// a connection of its own, so the X server itself keeps every key they type meanwhile, in order,
// and no window gets one, least of all the browser the send types into (by events addressed to it
// alone, which a frozen keyboard does not hold back). As the hold ends, the server hands the kept
// keys to the window that has the keyboard then, as if they had just been typed there; where
// that window is not theirs, the keys are taken from the server instead and reach no window.

#include <memory>
#include <optional>
#include <QString>
#include <QtGlobal>

namespace larkspan::platform {

class X11KeyHold {
public:
    // None when the keyboard cannot be grabbed within a moment (another program holds it).
    static std::unique_ptr<X11KeyHold> start();
    // Ends the hold as end() without a window does.
    ~X11KeyHold();
    // Lets the keyboard go. When `window` holds the input focus (looked at with the server held,
    // so nothing can move it before the keys arrive), the server hands it the kept keys. Otherwise
    // they reach no window, and the answer is what they typed: characters as typed, other keys
    // named in brackets ("[Return]", "[Ctrl+W]"). Empty when every key went to the window (or none
    // was typed). Ending it again answers nothing more.
    QString end(std::optional<quint32> window);

private:
    struct Impl;
    explicit X11KeyHold(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace larkspan::platform
