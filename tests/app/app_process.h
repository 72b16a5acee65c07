#pragma once

// What the tests that start the application need around it: a free port for its endpoint, the
// demo meeting's simulated desktop, its single-instance socket, and waiting on a child process.

#include "free_port.h"
#include "temp_home.h"

#include <functional>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QThread>
#include <signal.h>
#include <unistd.h>

namespace larkspan::testing {

// LARKSPAN_DESKTOP for the demo meeting's simulated desktop.
inline constexpr char demoDesktop[] = "sim:" LARKSPAN_SOURCE_DIR "/resources/scenarios/demo-zoom.json";

// The environment on the demo meeting, with the endpoint on a free port.
inline QProcessEnvironment onDemoMeeting(QProcessEnvironment environment)
{
    environment.insert(QStringLiteral("LARKSPAN_DESKTOP"), QString::fromUtf8(demoDesktop));
    environment.insert(QStringLiteral("LARKSPAN_ENDPOINT_PORT"), QString::number(freePort()));
    return environment;
}

// This process on the demo meeting, with the endpoint on a free port.
inline void useDemoMeeting()
{
    qputenv("LARKSPAN_DESKTOP", demoDesktop);
    qputenv("LARKSPAN_ENDPOINT_PORT", QByteArray::number(freePort()));
}

// The socket a running copy listens on in the temporary HOME.
inline QString childSocketPath()
{
    return currentHome().runtimeDir() + QStringLiteral("/larkspan-%1.sock").arg(::getuid());
}

// Polls `test` while a child process works (no event loop runs here); true once it holds.
inline bool pollUntil(const std::function<bool()>& test, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (test())
            return true;
        QThread::msleep(50);
    }
    return test();
}

// Starts this test program again as a child that runs only the tests `filter` names, on the
// demo meeting in this HOME, with `childVariable` set so those tests do their work there.
inline void startChildTest(QProcess& child, const char* childVariable, const QString& filter)
{
    QProcessEnvironment environment = onDemoMeeting(currentHome().environment());
    environment.insert(QStringLiteral("LARKSPAN_TEST_INHERIT_HOME"), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=") + filter });
}

// Reads what the child prints into `out` until it holds `marker`; false if it never does.
inline bool readUntil(QProcess& child, QByteArray& out, const QByteArray& marker)
{
    return pollUntil([&] {
        child.waitForReadyRead(10);
        out += child.readAllStandardOutput();
        return out.contains(marker);
    });
}

// Sends SIGTERM and expects the application to end with status 0 within `withinMs`.
inline void quitWithSigterm(QProcess& app, qint64 withinMs)
{
    QElapsedTimer quitting;
    quitting.start();
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(15000));
    EXPECT_LT(quitting.elapsed(), withinMs);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

} // namespace larkspan::testing
