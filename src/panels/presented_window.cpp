#include "panels/presented_window.h"

#include "panels/window_presenter.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QWindow>

namespace larkspan {

PresentedWindow::PresentedWindow(const QString& id, bool panel, WindowPresenter* presenter)
    : panel_(panel)
    , presenter_(presenter)
{
    setObjectName(id);
    // The application lives in the menu bar: closing its last window must not end it.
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
    // A panel has no title bar: its background is where the host grabs it to move it.
    if (panel_ && event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace larkspan
