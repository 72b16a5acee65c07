#pragma once

#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

namespace larkspan {

// Draws a widget, children included, faded, scaled about its centre and shifted, without
// touching its geometry: clicks and layout always see where the widget really is, so a press
// during an animation lands on the final layout.
class MotionEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;

    // The effect on `widget`, made when it has none of this kind.
    static MotionEffect* on(QWidget* widget);
    // Takes the effect off `widget` (the widget is drawn directly again).
    static void clear(QWidget* widget);

    qreal opacity() const { return opacity_; }
    qreal scale() const { return scale_; }
    QPointF offset() const { return offset_; }
    void setOpacity(qreal opacity);
    void setScale(qreal scale);
    void setOffset(QPointF offset);
    bool isIdentity() const;

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    qreal opacity_ = 1.0;
    qreal scale_ = 1.0;
    QPointF offset_;
};

// A picture of a widget that has just gone, left where it stood so that it can fade out (or
// slide away) over whatever replaced it. Clicks go through it to the widgets underneath.
class MotionGhost : public QWidget {
    Q_OBJECT
public:
    // The picture of `gone` (still on screen) over `host`, at the same place: with the window's
    // background behind it, or only what `gone` itself draws (a small mark over a coloured row).
    enum class Picture { withBackground, ownDrawingOnly };
    MotionGhost(QWidget* gone, QWidget* host, Picture picture = Picture::withBackground);

    qreal opacity() const { return opacity_; }
    QPointF offset() const { return offset_; }
    qreal scale() const { return scale_; }
    void setOpacity(qreal opacity);
    void setOffset(QPointF offset);
    // About the picture's centre; never larger than the picture.
    void setScale(qreal scale);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap picture_;
    qreal opacity_ = 1.0;
    QPointF offset_;
    qreal scale_ = 1.0;
};

} // namespace larkspan
