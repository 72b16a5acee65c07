#pragma once

#include "panels/motion.h"

#include <QObject>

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

} // namespace larkspan
