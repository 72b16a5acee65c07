#pragma once

// One connection to the X server the session runs on: its top-level windows, which process
// owns each, the window in front, and input synthesized through the XTest extension. The
// connection may be used from any thread; every request waits for its reply.

#include <memory>
#include <optional>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QtGlobal>

namespace larkspan::platform {

struct X11Window {
    quint32 id = 0;
    std::optional<qint32> pid; // from _NET_WM_PID, when the client set it
    QRect bounds; // in root (screen) coordinates
};

class X11Session {
public:
    // The display DISPLAY names, or none when it does not answer (or lacks XTest).
    static std::shared_ptr<X11Session> open();
    // Whether a display answers, without keeping the connection.
    static bool displayAnswers();
    ~X11Session();

    // The mapped top-level windows, front to back: from the window manager's stacking list where
    // one runs, else the root window's children.
    QList<X11Window> windows();
    // The process of the window in front: _NET_ACTIVE_WINDOW, else the input focus, walked up to
    // the first window that names its process.
    std::optional<qint32> frontPid();
    // Brings a window of that process to the front and gives it the keyboard.
    bool activate(qint32 pid);
    // Raises the window of that process whose bounds match within `tolerance` pixels.
    bool raiseMatching(qint32 pid, const QRect& bounds, int tolerance);

    // Moves the pointer there and presses or releases the first button.
    bool fakeButton(bool down, QPoint at);
    // Presses or releases the key that makes `keysym`, with Shift when the keymap needs it.
    // A keysym the keymap lacks is put on a spare keycode first.
    bool fakeKeysym(quint32 keysym, bool down);

private:
    struct Impl;
    explicit X11Session(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// The keysym that types one Unicode code point.
quint32 keysymForCodePoint(char32_t codePoint);

} // namespace larkspan::platform
