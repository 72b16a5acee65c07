#include "ui/keyboard_focus_ring.h"

#include "ui/brand.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace larkspan {

namespace {

bool showsCaret(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
        || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

} // namespace

KeyboardFocusRing::KeyboardFocusRing(QWidget* root)
    : QObject(root)
    , root_(root)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    follow(QApplication::focusWidget());
}

KeyboardFocusRing::~KeyboardFocusRing()
{
    if (ringed_)
        ringed_->removeEventFilter(this);
}

QColor KeyboardFocusRing::band(bool dark)
{
    return Brand::color(BrandRole::accent, dark);
}

QColor KeyboardFocusRing::inner(bool dark)
{
    return dark ? QColor(20, 20, 24) : QColor(Qt::white);
}

void KeyboardFocusRing::paint(QPainter& painter, const QRectF& rect, qreal radius, bool dark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Pens are stroked about the path: each path lies half its pen's width inside the last.
    painter.setPen(QPen(band(dark), 2));
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.setPen(QPen(inner(dark), 1));
    const qreal in = std::max<qreal>(0, radius - 2);
    painter.drawRoundedRect(rect.adjusted(2.5, 2.5, -2.5, -2.5), in, in);
    painter.restore();
}

void KeyboardFocusRing::follow(QWidget* now)
{
    // The root itself having the focus singles out no control, nor does a text the pointer
    // selected in (it takes the focus by click only).
    if (now
        && (!root_ || now == root_ || !root_->isAncestorOf(now) || showsCaret(now)
            || !(now->focusPolicy() & Qt::TabFocus)))
        now = nullptr;
    if (now == ringed_)
        return;
    if (ringed_) {
        ringed_->removeEventFilter(this);
        ringed_->update();
    }
    ringed_ = now;
    if (ringed_) {
        ringed_->installEventFilter(this);
        ringed_->update();
    }
    Q_EMIT ringedChanged(ringed_);
}

bool KeyboardFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || watched != ringed_)
        return QObject::eventFilter(watched, event);
    QWidget* w = ringed_;
    // The control paints itself first (QObject::event reaches its own handler, past this
    // filter); the ring goes over what it drew.
    static_cast<QObject*>(w)->event(event);
    if (!w->hasFocus())
        return true;
    QPainter painter(w);
    const QVariant named = w->property(radiusProperty);
    const qreal radius = named.isValid() ? named.toReal() : std::min<qreal>(6, w->height() / 2.0);
    paint(painter, QRectF(w->rect()), radius, Brand::isDark(w->palette()));
    return true;
}

} // namespace larkspan
