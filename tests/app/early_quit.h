#pragma once

// A quit signal at any moment of a start ends the application, within the quit's cap.

#include "app_process.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <signal.h>

namespace larkspan::testing {

// Whether the process blocks `signal` (as the application does from the first line of its main).
inline bool blocks(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigBlk:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (signal - 1));
    }
    return false;
}

// Starts the application and sends it `signal` after each of a spread of delays. Counted from the
// start, a signal that comes before the program's own first line ends it by the signal's usual
// effect, later ones with status 0. Started the way a script starts a program in the background
// (SIGINT ignored), the delays count from its first line, where it takes the signals over: none is
// lost.
inline void interruptStartsAtEveryMoment(
    const QProcessEnvironment& environment, int signal, bool asABackgroundJob)
{
    for (int delayMs = 0; delayMs <= 300; delayMs += 30) {
        QProcess app;
        app.setProcessEnvironment(onDemoMeeting(environment));
        app.setWorkingDirectory(currentHome().path());
        if (asABackgroundJob)
            app.setChildProcessModifier([] { ::signal(SIGINT, SIG_IGN); });
        app.start(binaryPath(QStringLiteral("larkspan")), {});
        ASSERT_TRUE(app.waitForStarted());
        if (asABackgroundJob)
            ASSERT_TRUE(pollUntil([&] { return blocks(app.processId(), signal); }, 10000));
        QThread::msleep(ulong(delayMs));
        QElapsedTimer quitting;
        quitting.start();
        ::kill(pid_t(app.processId()), signal);
        // The cap is 5 s from the signal, whatever the start was doing.
        const bool ended = app.waitForFinished(8000);
        if (!ended) {
            app.kill();
            app.waitForFinished();
        }
        const bool bySignal = app.exitStatus() == QProcess::CrashExit && app.exitCode() == signal;
        const bool byItself = app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0;
        EXPECT_TRUE(ended) << "still running 8 s after a signal " << delayMs << " ms into its start";
        EXPECT_TRUE(byItself || (bySignal && !asABackgroundJob))
            << delayMs << " ms: status " << app.exitStatus() << ", code " << app.exitCode();
        EXPECT_LT(quitting.elapsed(), 6500) << delayMs << " ms";
    }
}

} // namespace larkspan::testing
