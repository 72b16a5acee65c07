#pragma once

// Driving the test's own X server from a display test: X client tools, and waiting while X
// events arrive and the main queue runs.

#include "managed_window.h"

#include <functional>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace larkspan::testing {

// Runs an X client tool against the test's own X server; it must succeed.
inline void runTool(const QString& program, const QStringList& args)
{
    ASSERT_EQ(QProcess::execute(program, args), 0)
        << program.toStdString() << " " << args.join(' ').toStdString();
}

inline void xdotool(const QStringList& args)
{
    runTool(QStringLiteral("xdotool"), args);
}

// Lets X events arrive and the main queue run, until `done` holds or the time is up.
inline bool waitFor(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    QCoreApplication::sendPostedEvents();
    return done();
}

// Keeps the main queue turning until `done` holds; false when the time ran out first.
inline bool eventually(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Shows the widget's window and waits until the window manager has taken it on and Qt has seen it
// mapped. An activation asked before then is ignored by the manager, or kept back by Qt until the
// window maps, when it takes the keyboard from whatever window the test has activated since.
inline bool shownAndManaged(QWidget* widget)
{
    widget->show();
    return waitFor(
        [widget] {
            return widget->windowHandle() && widget->windowHandle()->isExposed()
                && isManaged(widget->winId());
        },
        10000);
}

// Shows the widget's window, asks the window manager to make it the active one once it may (as
// the person's click would), and waits until it is.
inline bool activated(QWidget* widget)
{
    if (!shownAndManaged(widget))
        return false;
    askToActivate(widget->winId());
    return waitFor([widget] { return widget->isActiveWindow(); }, 10000);
}

// Nothing more happens for a while.
inline void settleFor(int ms)
{
    waitFor([] { return false; }, ms);
}

} // namespace larkspan::testing
