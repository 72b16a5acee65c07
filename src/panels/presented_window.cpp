/*
 * Passes a top-level window's moves, closes, drags and activation changes on to its presenter, and
 * turns a press on a panel's background into a move by the window system. The three mouse handlers
 * share the remembered press point: a press sets it, and a release, a started drag or a move
 * without the left button clears it. The presenter pointer can become null during the window's
 * life, so it is tested before each use.
 */
#include "panels/presented_window.h"

#include "panels/window_presenter.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

namespace larkspan {

PresentedWindow::PresentedWindow(const QString& id, bool panel, WindowPresenter* presenter)
    : panel_(panel)
    , presenter_(presenter)
{
    setObjectName(id);
    // The application lives in the tray: closing its last window must not end it.
    setAttribute(Qt::WA_QuitOnClose, false);
}

void PresentedWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (presenter_)
        presenter_->windowDidMove(this);
}

void PresentedWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && presenter_)
        presenter_->windowWillClose(this);
}

void PresentedWindow::mousePressEvent(QMouseEvent* event)
{
    // A panel has no title bar: its background is where the host grabs it to move it. The press
    // alone moves nothing; the drag begins once the pointer has travelled with the button held.
    if (panel_ && event->button() == Qt::LeftButton) {
        pressedAt_ = event->globalPosition();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PresentedWindow::mouseMoveEvent(QMouseEvent* event)
{
    // A move without the left button means the release was not seen here, so the old press point
    // is dropped rather than starting a drag later.
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) {
        pressedAt_.reset();
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Measured in global coordinates: from (100, 100), a move to (102, 103) is about 3.6 and still
    // a click, while (103, 103) is about 4.2 and starts the drag.
    if (QLineF(*pressedAt_, event->globalPosition()).length() < dragThreshold) {
        event->accept();
        return;
    }
    // Cleared before the window system takes the pointer, since the release may then never arrive
    // here.
    pressedAt_.reset();
    if (presenter_)
        presenter_->windowWillBeDragged(this);
    if (windowHandle())
        windowHandle()->startSystemMove();
    event->accept();
}

void PresentedWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (pressedAt_ && event->button() == Qt::LeftButton) {
        pressedAt_.reset();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace larkspan

namespace larkspan {

void PresentedWindow::setRoundedMask(qreal radius)
{
    // Kept so resizeEvent can cut the mask again; a stored 0 stops that.
    maskRadius_ = radius;
    if (radius <= 0) {
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void PresentedWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The mask is a fixed region made from the old size, so without a new cut a grown window would
    // stay clipped.
    if (maskRadius_ > 0)
        setRoundedMask(maskRadius_);
}

void PresentedWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && presenter_)
        presenter_->windowActivationChanged(this);
}

void PresentedWindow::keyPressEvent(QKeyEvent* event)
{
    // Calling an empty std::function throws, so an unset intake is tested first.
    if (keyIntake_ && keyIntake_(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace larkspan
