#pragma once

#include "ui/motion.h"

#include <QList>
#include <QWidget>

namespace larkspan {

// The five marks under the first-run pages: the current step a capsule, the others small dots.
// A change of step springs the capsule over from the old mark to the new one.
class StepDots : public QWidget {
    Q_OBJECT
public:
    explicit StepDots(Motion motion, QWidget* parent = nullptr);

    static constexpr int count = 5;
    static constexpr qreal dotWidth = 6;
    static constexpr qreal capsuleWidth = 16;
    static constexpr qreal spacing = 8;

    int current() const { return to_; }
    // Moves the capsule to `index`; animated unless `animated` is false or motion is off.
    void setCurrent(int index, bool animated = true);
    // Ends a spring at once, on its last frame.
    void settle();
    // The width each mark is drawn with now (tests follow the spring through it).
    QList<qreal> markWidths() const;
    bool isMoving() const { return progress_ < 1; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Motion motion_;
    int from_ = 0;
    int to_ = 0;
    double progress_ = 1;
    MotionHandle spring_;
};

} // namespace larkspan
