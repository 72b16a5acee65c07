#pragma once

// Pointer events sent straight to a widget, for view tests on the offscreen platform (no real
// pointer, no window manager).

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

namespace larkspan::testing {

inline void hoverEnter(QWidget* widget, QPointF at = { 1, 1 })
{
    QEnterEvent event(at, widget->mapTo(widget->window(), at), widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

inline void hoverLeave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

inline void mouse(QWidget* widget, QEvent::Type type, QPointF at)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget* widget, QPointF at)
{
    mouse(widget, QEvent::MouseButtonPress, at);
}

inline void release(QWidget* widget, QPointF at)
{
    mouse(widget, QEvent::MouseButtonRelease, at);
}

inline void click(QWidget* widget, QPointF at)
{
    press(widget, at);
    release(widget, at);
}

} // namespace larkspan::testing
