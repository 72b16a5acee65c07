#include "ui/focus_ring.h"

#include "ui/brand.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>

#include <cmath>

namespace larkspan {

namespace {

constexpr qreal ringRadius = 5;

bool isInside(const QWidget* host, const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && (widget == host || host->isAncestorOf(widget));
}

// A button that Return should press: a push button or one of our painted ones, not a switch.
bool pressesOnReturn(const QWidget* widget)
{
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (!button || button->isCheckable() || !button->isEnabled())
        return false;
    // A dialog's push buttons already take Return as its default button.
    const auto* push = qobject_cast<const QPushButton*>(button);
    return !push || !push->autoDefault();
}

// Where a ring of these bounds draws: the stroke and the rounded corners' curve, inside its
// bounds. The control it surrounds is not part of it.
QRegion ringBand(const QRect& outer)
{
    if (outer.isEmpty())
        return {};
    const int band = FocusRing::stroke + int(std::ceil(ringRadius)) + 1;
    return QRegion(outer) - QRegion(outer.adjusted(band, band, -band, -band));
}

} // namespace

QColor focusRingColor(const QPalette& palette)
{
    return Brand::color(BrandRole::accent, Brand::isDark(palette));
}

FocusRing* FocusRing::install(QWidget* host)
{
    return new FocusRing(host);
}

FocusRing::FocusRing(QWidget* host)
    : QWidget(host)
    , host_(host)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(host->rect());
    qApp->installEventFilter(this);
    if (QWidget* focused = QApplication::focusWidget(); isInside(host_, focused))
        follow(focused, true);
    raise();
    show();
}

QWidget* FocusRing::target() const
{
    if (!target_ || !keyboard_ || !target_->isVisibleTo(host_) || target_ == host_)
        return nullptr;
    return target_;
}

QRect FocusRing::controlRect() const
{
    QRect r = target_->rect();
    if (auto* bar = qobject_cast<QTabBar*>(target_.data()); bar && bar->currentIndex() >= 0)
        r = bar->tabRect(bar->currentIndex());
    return QRect(target_->mapTo(host_, r.topLeft()), r.size());
}

QRect FocusRing::ringRect() const
{
    if (!target())
        return {};
    const int out = gap + stroke;
    return controlRect().adjusted(-out, -out, out, out);
}

QRect FocusRing::clipRect() const
{
    // A control in a scrolling area is cut where the area cuts it; elsewhere the ring may reach
    // into the margins around the control.
    QRect clip = rect();
    for (QWidget* w = target_->parentWidget(); w && w != host_; w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
        if (area && area->viewport() == w)
            clip &= QRect(w->mapTo(host_, QPoint()), w->size());
    }
    return clip;
}

void FocusRing::follow(QWidget* widget, bool keyboard)
{
    target_ = widget;
    keyboard_ = keyboard;
    // A control the keyboard reached is brought into view in every scrolling area around it:
    // Tab only scrolls the innermost one, and a window too small for its tab scrolls as well.
    if (widget && keyboard) {
        const int margin = gap + stroke + 1;
        for (QWidget* w = widget->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget())
                area->ensureWidgetVisible(widget, margin, margin);
        }
    }
    raise();
    refresh();
}

void FocusRing::refresh()
{
    const QRect now = ringRect();
    const QRect clip = now.isEmpty() ? QRect() : clipRect();
    if (now == drawn_ && clip == drawnClip_)
        return;
    update(ringBand(drawn_) + ringBand(now));
    drawn_ = now;
    drawnClip_ = clip;
}

bool FocusRing::moves(QObject* watched) const
{
    // Scrolling moves an ancestor, not the control: the ring follows any of them.
    if (!watched->isWidgetType() || watched == this || !target_)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    return widget == target_ || widget->isAncestorOf(target_);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    // Installed on the application: it sees every widget's events once.
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched != this && isInside(host_, watched)) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            auto* widget = static_cast<QWidget*>(watched);
            // A window coming forward gives its first control the focus: the ring waits for the
            // keyboard, unless it already showed there. A focus the program moves (a new page after
            // a click) shows the ring only while the host is using the keyboard.
            bool keyboard = keyboardInUse_;
            if (reason == Qt::ActiveWindowFocusReason)
                keyboard = widget == target_ && keyboard_;
            else if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                keyboard = true;
            else if (reason == Qt::MouseFocusReason)
                keyboard = false;
            follow(widget, keyboard);
        }
        break;
    case QEvent::FocusOut:
        if (watched == target_ && !isInside(host_, QApplication::focusWidget())) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // The window losing the keyboard keeps its place: it shows again on return.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                follow(nullptr, false);
        }
        break;
    case QEvent::MouseButtonPress:
        if (isInside(host_, watched))
            keyboardInUse_ = false;
        break;
    case QEvent::KeyPress: {
        if (isInside(host_, watched))
            keyboardInUse_ = true;
        if (watched != target_)
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!keyboard_) {
            keyboard_ = true;
            refresh();
        }
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && key->modifiers() == Qt::NoModifier && pressesOnReturn(target_)) {
            static_cast<QAbstractButton*>(target_.data())->animateClick();
            return true;
        }
        break;
    }
    case QEvent::KeyRelease:
        // Arrow keys move a tab bar's current tab without moving the focus.
        if (watched == target_)
            refresh();
        break;
    case QEvent::Resize:
        if (watched == host_)
            setGeometry(host_->rect());
        else if (moves(watched))
            refresh();
        break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        if (moves(watched))
            refresh();
        break;
    case QEvent::ChildAdded:
        // A child added later (a page built on first show) would cover the ring.
        if (watched == host_)
            raise();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*)
{
    const QRect outer = ringRect();
    if (outer.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(clipRect());
    QPen pen(focusRingColor(host_->palette()), stroke);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal half = stroke / 2.0;
    p.drawRoundedRect(QRectF(outer).adjusted(half, half, -half, -half), ringRadius, ringRadius);
}

} // namespace larkspan
