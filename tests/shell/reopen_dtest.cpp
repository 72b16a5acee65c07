// On a real X server: starting larkspan again while it runs brings up its settings window.
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <signal.h>
#include <unistd.h>

using namespace larkspan::testing;

namespace {

bool waitFor(const std::function<bool()>& test, int ms = 15000)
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

bool windowNamed(const QString& title)
{
    QProcess search;
    search.start("xdotool", { "search", "--onlyvisible", "--name", "^" + title + "$" });
    return search.waitForFinished(5000) && search.exitCode() == 0
        && !search.readAllStandardOutput().trimmed().isEmpty();
}

TEST(Reopen, ASecondStartBringsUpTheSettingsWindow)
{
    QTcpServer port;
    port.listen(QHostAddress::LocalHost, 0);
    QProcessEnvironment environment = currentHome().environment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("LARKSPAN_DESKTOP", "sim:" LARKSPAN_SOURCE_DIR "/resources/scenarios/demo-zoom.json");
    environment.insert("LARKSPAN_ENDPOINT_PORT", QString::number(port.serverPort()));
    port.close();

    QProcess app;
    app.setProcessEnvironment(environment);
    app.setWorkingDirectory(currentHome().path());
    app.start(binaryPath("larkspan"), {});
    ASSERT_TRUE(app.waitForStarted());
    const QString socket = currentHome().runtimeDir() + QStringLiteral("/larkspan-%1.sock").arg(::getuid());
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(socket); }));
    EXPECT_FALSE(windowNamed("Larkspan Settings"));

    QProcess again;
    again.setProcessEnvironment(environment);
    again.start(binaryPath("larkspan"), {});
    ASSERT_TRUE(again.waitForFinished(10000));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_TRUE(waitFor([] { return windowNamed("Larkspan Settings"); }));

    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitCode(), 0);
}

} // namespace
