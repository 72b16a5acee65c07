// A quit is answered within its 5 s cap whatever the main thread is doing: here it never comes
// back to the event loop at all.
#include "../app/app_process.h"
#include "engine/event_log.h"
#include "platform/dispatch.h"
#include "platform/quit_signals.h"
#include "runner/action_runner.h"
#include "shell/app_startup.h"
#include "temp_home.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <thread>

namespace larkspan {
namespace {

constexpr char childVariable[] = "LARKSPAN_TEST_BUSY_MAIN_THREAD";

TEST(QuitDeadline, SigtermWithTheMainThreadBusyEndsTheApplicationWithTheLogWritten)
{
    QProcess app;
    testing::startChildTest(app, childVariable, "QuitDeadlineChildProcess.*");
    ASSERT_TRUE(app.waitForStarted());
    QByteArray out;
    ASSERT_TRUE(testing::readUntil(app, out, "main thread busy"));

    // The cap is 5 s; the rest is room for a loaded machine.
    testing::quitWithSigterm(app, 8000);

    QFile log(eventLog::path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("\tquit\tWARN\t0\tthe quit did not finish within 5 s")) << text.constData();
    EXPECT_TRUE(text.endsWith('\n'));
}

// The application as started, whose main thread then never returns to its event loop.
TEST(QuitDeadlineChildProcess, KeepsTheMainThreadBusy)
{
    if (!qEnvironmentVariableIsSet(childVariable))
        GTEST_SKIP() << "runs as the helper process of QuitDeadline";
    // As the program does from its first line: the quit signals go to a thread of their own.
    platform::waitForQuitSignals();
    AppStartupServices services = AppStartupServices::headless();
    services.registerScheme = false;
    AppStartup startup(services);
    if (startup.launch())
        std::_Exit(2);
    startup.quitOnSignals();
    dispatch::main().after(0.2, [] {
        std::puts("main thread busy");
        std::fflush(stdout);
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    QCoreApplication::exec();
    std::_Exit(3);
}

} // namespace
} // namespace larkspan
