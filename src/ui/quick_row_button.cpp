/*
 * Paints a row's pressed and hover fills and animates its scale. The pressed and released signals
 * start a run whose steps write scale_ and pass it to the effect, while paintEvent goes by the
 * down state and hovering_.
 */
#include "ui/quick_row_button.h"

#include "ui/brand.h"
#include "ui/motion_effect.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace larkspan {

QuickRowButton::QuickRowButton(QWidget* parent)
    : HoverButton(parent)
    , row_(new QHBoxLayout(this))
    , effect_(new MotionEffect(this))
{
    row_->setContentsMargins(8, 5, 8, 5);
    row_->setSpacing(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setGraphicsEffect(effect_);
    // Only on while the row is shrunk: an effect draws the row through an offscreen pixmap.
    effect_->setEnabled(false);
    connect(this, &QAbstractButton::pressed, this, [this] { animateScale(0.98); });
    connect(this, &QAbstractButton::released, this, [this] { animateScale(1.0); });
}

QSize QuickRowButton::sizeHint() const
{
    // The content lives in row_, so its layout, margins included, sets the size.
    return row_->sizeHint();
}

QSize QuickRowButton::minimumSizeHint() const
{
    return row_->minimumSize();
}

void QuickRowButton::animateScale(qreal to)
{
    // Starting from the current scale avoids a jump: a release halfway through the press, at 0.99,
    // grows back from 0.99.
    const qreal from = scale_;
    shrink_ = motion_.run(easeOutTiming(0.1), [this, from, to](double p) {
        scale_ = from + (to - from) * p;
        effect_->setScale(scale_);
        effect_->setEnabled(!qFuzzyCompare(scale_, 1.0));
    });
}

void QuickRowButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark(palette());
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
    // Dropped here so that an old hover does not bring the fill back when the row is enabled
    // again.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        hovering_ = false;
    HoverButton::changeEvent(event);
}

} // namespace larkspan
