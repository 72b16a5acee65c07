#pragma once

// One connection to the X server the session runs on: its top-level windows, which process
// owns each, the window in front, and input synthesized through the XTest extension. The
// connection may be used from any thread; every request waits for its reply.

#include <chrono>
#include <memory>
#include <optional>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGlobal>

namespace larkspan::platform {

struct X11Window {
    quint32 id = 0;
    std::optional<qint32> pid; // from _NET_WM_PID, when the client set it
    QRect bounds; // in root (screen) coordinates
    QString title; // _NET_WM_NAME, else WM_NAME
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
    // Brings a window of that process to the front and gives it the keyboard: the input target
    // when it belongs to that process, else the process's front-most window.
    bool activate(qint32 pid);

    // The window that has the keyboard: _NET_ACTIVE_WINDOW, else the top-level window holding the
    // input focus; none when no window has it.
    std::optional<X11Window> keyboardWindow();
    // Gives the keyboard to that window as activateWindow does, restoring it when minimised, but
    // without making it the input target; false when the window is gone.
    bool giveKeyboardTo(quint32 window);
    // The window giveKeyboardTo last gave the keyboard to since forgetKeyboardGivenBack.
    std::optional<quint32> keyboardGivenBack();
    void forgetKeyboardGivenBack();

    // The window of that process whose bounds match within `tolerance` pixels; when several do,
    // the one whose title is `title`. None when that does not settle it: a window that cannot be
    // told apart from another is never guessed.
    std::optional<quint32> windowMatching(
        qint32 pid, const QRect& bounds, int tolerance, const QString& title);
    // A minimised window counts: it is matched by the bounds it will have again.
    // Makes that window active as a pager would for the person (a window manager's
    // _NET_ACTIVE_WINDOW request, source 2, stamped with the server's current time, which also
    // brings a minimised window back; without a window manager: mapped, raised and focused), then waits up to
    // `timeout` until the window manager names it active and it holds the input focus. On success it becomes
    // the input target.
    bool activateWindow(quint32 window, std::chrono::milliseconds timeout);
    // The window synthesized input may go to: the last one activateWindow brought forward.
    std::optional<quint32> inputTarget();
    // The window activate or activateWindow last brought forward, also once the keyboard went
    // elsewhere.
    std::optional<quint32> lastInputTarget();
    // The process that owns the window, when it names it.
    std::optional<qint32> windowPid(quint32 window);
    // Whether the window is the active one (where a window manager runs) and holds the input focus.
    bool holdsFocus(quint32 window);
    // Whether the window on top at that point of the screen is that window.
    bool isOnTopAt(quint32 window, QPoint at);

    // The mapped pop-up window (one the window manager does not frame, such as an open menu) of
    // that process whose bounds match within `tolerance` pixels and that is transient for a window
    // of the same process. None unless exactly one matches.
    std::optional<quint32> popupMatching(qint32 pid, const QRect& bounds, int tolerance);
    // A press and release of the key making `keysym`, addressed to that window alone: it reaches
    // no other window, whichever has the keyboard.
    bool sendKeyTo(quint32 window, quint32 keysym);

    // Presses or releases the key making `keysym` (with Control and Shift as asked), addressed to the
    // window holding the input focus when that lies inside the input target: it reaches that window
    // alone, and the keyboard's own modifiers play no part. False when the focus is elsewhere. A
    // keysym the keymap lacks is put on a spare keycode first.
    bool sendKeysymToTarget(quint32 keysym, bool down, bool control, bool shift = false);

    // Moves the pointer there and presses or releases the first button.
    bool fakeButton(bool down, QPoint at);
    // Presses or releases the key that makes `keysym`, with Shift when the keymap needs it.
    // A keysym the keymap lacks is put on a spare keycode first.
    bool fakeKeysym(quint32 keysym, bool down);
    // Presses the keys of these keysyms in order and releases them in reverse, as one burst the
    // server takes in one go: modifiers first, the key last. Every keysym must be in the keymap.
    bool fakeChord(const QList<quint32>& keysyms);
    // Whether another client holds the keyboard (a password prompt, a menu, a virtual machine's
    // viewer): a key made through XTest now would reach that client, whatever window is in front.
    // Learnt by taking the keyboard for an instant, which fails while another client has it.
    bool keyboardHeldElsewhere();
    // Waits up to `timeout` until no key of the keyboard is down (the server's keymap), so a chord
    // of ours never meets a key the person holds; false when one stayed down.
    bool waitForKeysUp(std::chrono::milliseconds timeout);
    // Waits up to `timeout` until no key has been pressed, released or held for `quiet`: the
    // person paused typing.
    bool waitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);

private:
    // Waits until no key of the keyboard has been seen down for `quiet`, looking at the keymap.
    bool keymapQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);

    struct Impl;
    explicit X11Session(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// The keysym that types one Unicode code point.
quint32 keysymForCodePoint(char32_t codePoint);

} // namespace larkspan::platform
