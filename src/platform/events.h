#pragma once

#include <memory>
#include <QPointF>
#include <QString>
#include <QtGlobal>

namespace larkspan::platform {

enum class MouseEvent { leftDown, leftUp };

// Modifier keys held with a synthesized key event.
struct KeyFlags {
    bool command = false;
    bool shift = false;
};

// Virtual key codes the engines post.
namespace keys {
constexpr quint16 a = 0; // also carries typed text in its Unicode string
constexpr quint16 v = 9;
constexpr quint16 returnKey = 36;
constexpr quint16 deleteKey = 51;
constexpr quint16 escape = 53;
constexpr quint16 insert = 114;
constexpr quint16 home = 115;
constexpr quint16 forwardDelete = 117;
constexpr quint16 end = 119;
} // namespace keys

// Keeps the person's own keys from every window while it lives (see EventPoster::holdPersonsKeys).
class PersonsKeysHold {
public:
    virtual ~PersonsKeysHold() = default;
    // Lets the keyboard go (as the destructor does). The keys the person typed meanwhile go on,
    // in order, to the window they were typing in, once it has the keyboard again; where it does
    // not, they reach no window and the answer is what they typed (characters, and other keys
    // named in brackets), for the person to be told. Empty when every key went on, and once ended.
    virtual QString end() { return {}; }
};

// Synthesized keyboard and mouse events, delivered as if the user made them: a click goes to
// whatever is on screen at that point, keys go to the focused element of the front application.
class EventPoster {
public:
    virtual ~EventPoster() = default;
    // False when the event cannot be made (nothing was posted).
    virtual bool postMouse(MouseEvent type, QPointF point) = 0;
    // `text`, when not empty, is the Unicode string the event carries (its UTF-16 units).
    virtual bool postKey(quint16 virtualKey, bool down, KeyFlags flags, const QString& text = {}) = 0;
    // One press and release of the key with its modifiers, sent back to back: a modifier is down
    // only for this chord, so a key the person presses meanwhile never meets it. Whatever was
    // pressed is released, also when a later part is refused. False when the chord was not made.
    virtual bool postChord(quint16 virtualKey, KeyFlags flags)
    {
        if (!postKey(virtualKey, true, flags))
            return false;
        return postKey(virtualKey, false, flags);
    }
    // Waits until no key has been down for `quietSeconds` (the person paused their typing), for
    // at most `timeoutSeconds`; false when they kept typing. True at once where the desktop cannot
    // tell which keys are down.
    virtual bool waitForKeysQuiet(double quietSeconds, double timeoutSeconds)
    {
        Q_UNUSED(quietSeconds);
        Q_UNUSED(timeoutSeconds);
        return true;
    }
    // Waits up to `timeoutSeconds` while another program holds the keyboard (a password prompt, a
    // menu, a virtual machine's viewer): keys made meanwhile would reach that program, not the window
    // in front, so none is. False when it still holds it. True at once where the desktop cannot
    // tell, or where the engine's keys are addressed to their window and reach no other program.
    virtual bool waitForKeyboardFree(double timeoutSeconds)
    {
        Q_UNUSED(timeoutSeconds);
        return true;
    }
    // True where a modifier the engine presses is the keyboard's own and the person's keys cannot be
    // told apart from the engine's: a letter they type while it is down takes it, however short
    // the chord.
    virtual bool modifiersMeetPersonsKeys() const { return false; }
    // While the returned hold lives, the keys the person types reach no window: the engine can give
    // an application the keyboard without their typing going into it, and no key or modifier of
    // theirs changes the keys posted meanwhile, which still reach the application in front. When
    // the hold ends, the person's keys go on, in order, to the window they were typing in (see
    // PersonsKeysHold::end). None where the desktop cannot hold the keyboard (or another program
    // holds it).
    virtual std::unique_ptr<PersonsKeysHold> holdPersonsKeys() { return nullptr; }
    // True where a click cannot be placed at a point (a Wayland window's frames are its own, not
    // the screen's): an element is then pressed by its default action, and a box to type in is
    // given the focus instead of clicked.
    virtual bool pressesByAction() const { return false; }
};

} // namespace larkspan::platform
