// The application's quit in a process of its own: the start-up and quit of the headless
// application, with an agent run under way when the quit signal comes.
#include "../app/app_process.h"
#include "platform/quit_signals.h"
#include "process_group.h"
#include "producer/staging_center.h"
#include "shell/app_startup.h"
#include "temp_home.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <signal.h>

namespace larkspan {
namespace {

using testing::liveMembersOf;

TEST(AppStartupQuit, ASigtermDuringAnAgentRunLeavesNoProcessOfItsGroup)
{
    QProcessEnvironment environment = testing::onDemoMeeting(testing::currentHome().environment());
    environment.insert("LARKSPAN_TEST_INHERIT_HOME", "1");
    // An agent that ignores SIGTERM and has started a helper that does too.
    environment.insert(
        "LARKSPAN_TEST_AGENT", "sh '" + testing::fixturePath("producer/stubborn_agent.sh") + "'");
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QCoreApplication::applicationFilePath(),
        { "--gtest_filter=AppStartupChildProcess.RunsUntilItsQuitWithAnAgentRunning" });
    ASSERT_TRUE(app.waitForStarted());

    QFile pidFile(testing::currentHome().path() + "/agent.pid");
    for (int i = 0; i < 400 && pidFile.size() == 0; ++i)
        QThread::msleep(50);
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const qint64 agent = pidFile.readAll().trimmed().toLongLong();
    ASSERT_GT(agent, 0);
    QFile stat(QString("/proc/%1/stat").arg(agent));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const QByteArray line = stat.readAll();
    const qint64 group = line.mid(line.lastIndexOf(')') + 2).split(' ').value(2).toLongLong();
    ASSERT_GE(liveMembersOf(group).size(), 2);

    QElapsedTimer quitting;
    quitting.start();
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(10000));
    // Within the quit's 5 s drain, and nothing of the agent's group outlives the application.
    EXPECT_LT(quitting.elapsed(), 5000);
    EXPECT_EQ(liveMembersOf(group).size(), 0);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

// The helper process: the headless application's start-up, one agent run, and its quit as the
// program has it (the process ends at once when the event loop returns).
TEST(AppStartupChildProcess, RunsUntilItsQuitWithAnAgentRunning)
{
    // As the program does from its first line: no thread started from here on takes the signal.
    platform::waitForQuitSignals();
    AppStartup startup;
    ASSERT_FALSE(startup.prepareDesktop());
    startup.launch();
    StagingCenter::shared().dispatch("ask", qEnvironmentVariable("LARKSPAN_TEST_AGENT"), {}, false);
    watchQuitSignals([&startup] { startup.requestQuit(); });
    const int status = QCoreApplication::exec();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace
} // namespace larkspan
