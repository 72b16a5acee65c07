#pragma once

// Waits for work that finishes through the event loop (a process, a socket, a queued call).

#include <functional>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace larkspan::testing {

// Spins the event loop until `done` or until `seconds` of real time have passed; whether it
// was done.
inline bool spinUntil(double seconds, const std::function<bool()>& done)
{
    QDeadlineTimer deadline(static_cast<qint64>(seconds * 1000));
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

} // namespace larkspan::testing
