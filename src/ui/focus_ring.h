#pragma once

#include <QPointer>
#include <QWidget>

class QPalette;

namespace larkspan {

// The colour of the keyboard focus ring in an appearance: the brand accent, which stands at
// least 3:1 against the window, the cards and the washes of both appearances.
QColor focusRingColor(const QPalette& palette);

// Shows which control of a window holds the keyboard. Installed over a window's content, it
// draws a ring in focusRingColor() just outside the focused control (the current tab of a tab
// bar), a hair of background between them so a filled violet button stays distinct from its
// ring, and clipped to the scrolling area the control sits in. A focus the pointer gave, or the
// first one of a window coming forward, draws no ring until the keyboard is used. A press of Return on a
// focused push button presses it, as Space does, outside dialogs too.
class FocusRing : public QWidget {
    Q_OBJECT

public:
    static constexpr int stroke = 2;
    static constexpr int gap = 1; // between the control and the ring

    // Draws over `host`'s descendants for as long as `host` lives (it owns the ring).
    static FocusRing* install(QWidget* host);

    // The control the ring is drawn around now; none when no ring shows.
    QWidget* target() const;
    // The ring's outer bounds in the host's coordinates, before clipping; empty when none shows.
    QRect ringRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FocusRing(QWidget* host);
    void follow(QWidget* widget, bool keyboard);
    bool moves(QObject* watched) const;
    QRect controlRect() const;
    QRect clipRect() const;
    // Repaints where the ring was drawn and where it goes now, and nothing else: the ring lies
    // over the whole window, and repainting all of it would repaint every control under it.
    void refresh();

    QWidget* host_;
    QPointer<QWidget> target_;
    bool keyboard_ = false;
    // Whether the host's last press in this window was a key rather than the pointer.
    bool keyboardInUse_ = false;
    // The ring's bounds and clip when it was last asked to be painted; empty when none.
    QRect drawn_;
    QRect drawnClip_;
};

} // namespace larkspan
