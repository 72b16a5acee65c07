#include "temp_home.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace larkspan::testing;

// A link the desktop opens starts a new process with the link as its only argument; with a copy
// already running, that process hands the link over and ends instead of reaching the command line.
TEST(EntryPoint, ALarkspanLinkGoesToTheRunningApplication)
{
    QProcess app;
    app.setProcessEnvironment(currentHome().environment());
    app.start(binaryPath("larkspan"), {});
    ASSERT_TRUE(app.waitForStarted());

    int status = -1;
    QByteArray err;
    for (int attempt = 0; attempt < 50; ++attempt) {
        QThread::msleep(100);
        QProcess link;
        link.setProcessEnvironment(currentHome().environment());
        link.start(binaryPath("larkspan"), { "larkspan://send/welcome" });
        ASSERT_TRUE(link.waitForFinished(10000));
        status = link.exitCode();
        err = link.readAllStandardError();
        if (status == 0)
            break;
    }
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(err.contains("usage:"));
    EXPECT_EQ(app.state(), QProcess::Running);
    app.terminate();
    app.waitForFinished(5000);
}
