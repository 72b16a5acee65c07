#pragma once

#include "ui/motion.h"

#include <QList>
#include <QObject>
#include <QPointF>

class QWidget;

namespace larkspan {

// A control that comes and goes by fading: shown, it is there at once (clickable from the first
// frame) and its picture fades in; hidden, its picture fades out and the control hides at the
// end. It lives on the widget, so no frame outlives it. Turning it round mid-fade starts from the
// opacity reached; with motion off it simply shows or hides.
class MotionFade : public QObject {
    Q_OBJECT
public:
    // The fade on `widget`, made on first use; `timing` is the length and curve of each change.
    static MotionFade* on(QWidget* widget, const MotionTiming& timing);

    void setShown(bool shown, const Motion& motion);
    bool shown() const { return shown_; }
    // The opacity drawn now: 1 at rest when shown.
    double opacity() const { return opacity_; }

private:
    MotionFade(QWidget* widget, const MotionTiming& timing);
    void draw(double opacity);

    QWidget* widget_;
    MotionTiming timing_;
    bool shown_;
    double opacity_;
    MotionHandle fade_;
};

// How parts that just appeared look at the start of their entrance: from there they move to how
// they are, drawn only, in their final place from the first frame (a press lands where it will).
struct Entrance {
    double opacity = 0;
    double scale = 1; // about each part's centre
    QPointF offset;
};

// Runs `parts` in along `timing`; at the end they are drawn directly again. Parts that go meanwhile
// are skipped; cancelling the handle stops the frames where they are.
dispatch::Cancellable enter(
    const QList<QWidget*>& parts, const Motion& motion, const MotionTiming& timing, const Entrance& from);

} // namespace larkspan
