#pragma once

#include "ui/motion.h"

#include <functional>
#include <QString>
#include <QWidget>

namespace larkspan {

// The Quick Panel's questions chip: symbol, count and chevron on a soft fill, drawn at its pulse
// scale about its centre. A tap toggles the list. The chip is kept while the count changes, so a
// pulse runs on through the panel's redraws. Tab reaches it; Space or Return toggles the list.
class QuestionChip : public QWidget {
    Q_OBJECT

public:
    explicit QuestionChip(std::function<void()> onTap, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setExpanded(bool expanded);
    // The clock and Reduce Motion the pulse follows (the desktop's until set).
    void setMotion(Motion motion) { motion_ = motion.orDesktop(); }

    // Moves the drawn scale to `target`: springing when it grows (a new question's pulse),
    // easing out over 0.2 s when it settles back.
    void setScale(double target);
    double targetScale() const { return target_; }
    // The scale drawn now.
    double scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString text_;
    bool expanded_ = false;
    std::function<void()> onTap_;
    Motion motion_ = Motion::desktop();
    MotionHandle pulse_;
    double target_ = 1.0;
    double scale_ = 1.0;
};

} // namespace larkspan
