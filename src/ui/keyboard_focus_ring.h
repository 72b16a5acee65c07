#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariant>

class QPainter;
class QRectF;
class QWidget;

namespace larkspan {

// The ring that shows which control of a window has the keyboard, for controls that paint
// themselves and so draw no focus of their own. While a control inside `root` that Tab reaches
// has the keyboard focus (its window active), a rounded ring is drawn over its edge after it
// painted itself: a two-point band in the accent with a one-point line inside it in the opposite
// of the appearance, so the ring stands out from the window's background around it and from the
// control's own fill (a prominent button is filled with the accent itself). Text fields show
// their caret instead and get no ring.
class KeyboardFocusRing : public QObject {
    Q_OBJECT

public:
    explicit KeyboardFocusRing(QWidget* root);
    ~KeyboardFocusRing() override;

    // The control the ring is drawn on now; none while the keyboard is elsewhere.
    QWidget* ringed() const { return ringed_; }

    // The ring's band and inner line for an appearance.
    static QColor band(bool dark);
    static QColor inner(bool dark);
    // Draws the ring just inside `rect`, its corners of `radius`.
    static void paint(QPainter& painter, const QRectF& rect, qreal radius, bool dark);

    // A control may name its corner radius in the property "focusRingRadius"; otherwise the ring
    // takes 6 points, no more than half the control's height.
    static constexpr const char* radiusProperty = "focusRingRadius";

Q_SIGNALS:
    void ringedChanged(QWidget* ringed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* now);

    QPointer<QWidget> root_;
    QPointer<QWidget> ringed_;
};

} // namespace larkspan
