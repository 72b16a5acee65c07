#pragma once

#include "ui/hover_button.h"
#include "ui/motion.h"

class QHBoxLayout;

namespace larkspan {

class MotionEffect;

// The button of a list row in the panels: whatever the caller puts in its row
// layout, padded 8 × 5, stretched to the full width, on a rounded rectangle that takes the
// hover fill under the pointer and the accent at 25 % while pressed, when the row also shrinks
// slightly. The whole row is clickable; labels inside it pass their clicks on to it.
class QuickRowButton : public HoverButton {
    Q_OBJECT

public:
    explicit QuickRowButton(QWidget* parent = nullptr);

    // The row's content, left to right.
    QHBoxLayout* row() const { return row_; }
    // The current scale of the row: 1, or down to 0.98 while pressed.
    qreal scale() const { return scale_; }
    // The clock and Reduce Motion the press follows (the desktop's until set).
    void setMotion(Motion motion) { motion_ = motion.orDesktop(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void animateScale(qreal to);

    QHBoxLayout* row_;
    MotionEffect* effect_;
    qreal scale_ = 1.0;
    Motion motion_ = Motion::desktop();
    MotionHandle shrink_;
};

} // namespace larkspan
