/*
 * Changes how a widget looks during an animation while its geometry stays put. MotionEffect hooks
 * into the painting of a live widget: its setters store a value and ask for a repaint, and draw()
 * applies scale, offset and opacity together. MotionGhost instead takes its picture once, at
 * construction, and repaints that, so the original widget may go away.
 */
#include "ui/motion_effect.h"

#include <algorithm>
#include <QPainter>

namespace larkspan {

MotionEffect* MotionEffect::on(QWidget* widget)
{
    if (auto* effect = qobject_cast<MotionEffect*>(widget->graphicsEffect()))
        return effect;
    // The widget owns its effect and deletes the previous one, so an effect of another kind is
    // lost here, and a pointer from on() dangles after clear().
    auto* effect = new MotionEffect(widget);
    widget->setGraphicsEffect(effect);
    return effect;
}

void MotionEffect::clear(QWidget* widget)
{
    if (qobject_cast<MotionEffect*>(widget->graphicsEffect()))
        widget->setGraphicsEffect(nullptr);
}

void MotionEffect::setOpacity(qreal opacity)
{
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    update();
}

void MotionEffect::setScale(qreal scale)
{
    scale_ = std::max(scale, 0.0);
    // Scale and offset change the area painted, so Qt must be told of the new bounds; opacity does
    // not.
    updateBoundingRect();
    update();
}

void MotionEffect::setOffset(QPointF offset)
{
    offset_ = offset;
    updateBoundingRect();
    update();
}

bool MotionEffect::isIdentity() const
{
    return qFuzzyCompare(opacity_, 1.0) && qFuzzyCompare(scale_, 1.0) && offset_.isNull();
}

QRectF MotionEffect::boundingRectFor(const QRectF& rect) const
{
    // A widget that grows past its size or moves still draws whole.
    const qreal grow = std::max(scale_, 1.0);
    // At scale 1.2 and offset (10, 0), a 100 × 40 rect at the origin gives 120 × 48 at (0, -4).
    // Uniting it with `rect` keeps the widget's own place covered too.
    QRectF r(QPointF(), rect.size() * grow);
    r.moveCenter(rect.center());
    return r.translated(offset_).united(rect);
}

void MotionEffect::draw(QPainter* painter)
{
    if (isIdentity()) {
        drawSource(painter);
        return;
    }
    if (opacity_ <= 0 || scale_ <= 0)
        return;
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    // Applied to points from the last call up: the centre moves to the origin, is scaled there,
    // then goes back with the offset added, so the offset itself is not scaled.
    painter->translate(offset_ + source.center());
    painter->scale(scale_, scale_);
    painter->translate(-source.center());
    if (qFuzzyCompare(opacity_, 1.0)) {
        // Only moved or scaled: drawn directly, so text stays sharp.
        drawSource(painter);
        painter->restore();
        return;
    }
    // Faded: drawn once into a picture, so overlapping children do not show through each other.
    QPoint at;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &at, QGraphicsEffect::NoPad);
    painter->setOpacity(painter->opacity() * opacity_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(at, picture);
    painter->restore();
}

namespace {

QPixmap ownDrawing(QWidget* widget)
{
    const qreal dpr = widget->devicePixelRatioF();
    QPixmap picture(widget->size() * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps the transparent fill wherever the widget paints
    // nothing.
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

} // namespace

MotionGhost::MotionGhost(QWidget* gone, QWidget* host, Picture picture)
    : QWidget(host)
    , picture_(picture == Picture::withBackground ? gone->grab() : ownDrawing(gone))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // mapTo needs `host` to be an ancestor of `gone`; the host also owns the ghost as its parent.
    setGeometry(QRect(gone->mapTo(host, QPoint()), gone->size()));
    raise();
    show();
}

void MotionGhost::setOpacity(qreal opacity)
{
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    update();
}

void MotionGhost::setOffset(QPointF offset)
{
    offset_ = offset;
    // The picture moves inside the host: the ghost covers where it was and where it goes.
    update();
}

void MotionGhost::setScale(qreal scale)
{
    scale_ = std::clamp(scale, 0.0, 1.0);
    update();
}

void MotionGhost::paintEvent(QPaintEvent*)
{
    if (scale_ <= 0)
        return;
    QPainter p(this);
    p.setOpacity(opacity_);
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre);
    p.scale(scale_, scale_);
    p.translate(-centre);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn under the scaled painter, so here the offset shrinks with the picture: at scale 0.5 an
    // offset of 10 moves it by 5.
    p.drawPixmap(offset_, picture_);
}

} // namespace larkspan
