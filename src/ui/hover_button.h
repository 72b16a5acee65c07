#pragma once

#include <QAbstractButton>
#include <QPainterPath>

namespace larkspan {

// A painted button of the panels: a rounded face that is the whole click area and that knows
// whether the pointer is over it. Subclasses paint the face and what sits on it.
class HoverButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit HoverButton(QWidget* parent = nullptr, qreal radius = 6);

    bool isHovering() const { return hovering_; }

protected:
    // The rounded face over `rect`.
    QPainterPath face(const QRectF& rect) const;

    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    bool hovering_ = false;

private:
    qreal radius_;
};

} // namespace larkspan
