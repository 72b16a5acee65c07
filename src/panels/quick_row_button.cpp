/*
 * Implements a button that holds a row of widgets and shrinks slightly while pressed. The pressed
 * and released signals restart one animation, whose values go to scale_ and to the effect that
 * draws the button and its children at that scale. Painting adds only a background behind the row,
 * chosen from the down, hover and enabled states.
 */
#include "panels/quick_row_button.h"

#include "shell/brand.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace larkspan {

// Draws a widget, children included, scaled about its centre.
class ScaleEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setScale(qreal scale)
    {
        scale_ = scale;
        update();
    }

protected:
    void draw(QPainter* painter) override
    {
        if (qFuzzyCompare(scale_, 1.0)) {
            drawSource(painter);
            return;
        }
        // Moving the origin to the centre, scaling and moving back keeps the centre fixed: at 0.98
        // a row 200 wide loses 2 on each side.
        const QRectF bounds = boundingRect();
        painter->save();
        painter->translate(bounds.center());
        painter->scale(scale_, scale_);
        painter->translate(-bounds.center());
        drawSource(painter);
        painter->restore();
    }

private:
    qreal scale_ = 1.0;
};

QuickRowButton::QuickRowButton(QWidget* parent)
    : HoverButton(parent)
    , row_(new QHBoxLayout(this))
    , effect_(new ScaleEffect(this))
    , animation_(new QVariantAnimation(this))
{
    row_->setContentsMargins(8, 5, 8, 5);
    row_->setSpacing(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setGraphicsEffect(effect_);
    // Only on while the row is shrunk: an effect draws the row through an offscreen pixmap.
    effect_->setEnabled(false);
    animation_->setDuration(100);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        scale_ = value.toReal();
        effect_->setScale(scale_);
        effect_->setEnabled(!qFuzzyCompare(scale_, 1.0));
    });
    connect(this, &QAbstractButton::pressed, this, [this] { animateScale(0.98); });
    connect(this, &QAbstractButton::released, this, [this] { animateScale(1.0); });
}

QSize QuickRowButton::sizeHint() const
{
    return row_->sizeHint();
}

QSize QuickRowButton::minimumSizeHint() const
{
    return row_->minimumSize();
}

void QuickRowButton::animateScale(qreal to)
{
    animation_->stop();
    // Starts from the scale reached so far, so a release during the shrink turns back without a
    // jump: stopped at 0.99, it runs from 0.99 to 1.0, still over the full 100 ms.
    animation_->setStartValue(scale_);
    animation_->setEndValue(to);
    animation_->start();
}

void QuickRowButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark(palette());
    // Down is tested first, so a held button shows the accent even with the pointer over it.
    if (isDown()) {
        QColor accent = Brand::color(BrandRole::accent, dark);
        accent.setAlphaF(0.25f);
        p.fillPath(face(rect()), accent);
    } else if (hovering_ && isEnabled()) {
        p.fillPath(face(rect()), Brand::color(BrandRole::hoverFill, dark));
    }
}

void QuickRowButton::changeEvent(QEvent* event)
{
    // Forgets the hover on disabling; otherwise the flag could still be set on re-enabling and
    // paint a highlight with the pointer long gone.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        hovering_ = false;
    HoverButton::changeEvent(event);
}

} // namespace larkspan
