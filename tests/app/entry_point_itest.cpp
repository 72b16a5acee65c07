#include "temp_home.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <unistd.h>

using namespace larkspan::testing;

// A link the desktop opens starts a new process with the link as its only argument; with a copy
// already running, that process hands the link over and ends instead of reaching the command line.
TEST(EntryPoint, ALarkspanLinkGoesToTheRunningApplication)
{
    QProcess app;
    app.setProcessEnvironment(currentHome().headlessEnvironment());
    app.start(binaryPath("larkspan"), {});
    ASSERT_TRUE(app.waitForStarted());

    // Until the application listens, a second start would become the application itself.
    const QString socket = currentHome().runtimeDir() + QStringLiteral("/larkspan-%1.sock").arg(::getuid());
    for (int i = 0; i < 600 && !QFileInfo::exists(socket); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(socket));

    QProcess link;
    link.setProcessEnvironment(currentHome().headlessEnvironment());
    link.start(binaryPath("larkspan"), { "larkspan://send/welcome" });
    ASSERT_TRUE(link.waitForFinished(30000));
    EXPECT_EQ(link.exitCode(), 0);
    EXPECT_FALSE(link.readAllStandardError().contains("usage:"));
    EXPECT_EQ(app.state(), QProcess::Running);
    app.terminate();
    app.waitForFinished(5000);
}
