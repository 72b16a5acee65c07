// The windowed application as a real process, off screen, with folders of its own: links from
// later starts and from the desktop's opener, a link it was started with, and its quit.
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <signal.h>
#include <unistd.h>

using namespace larkspan::testing;

namespace {

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QProcessEnvironment offscreen()
{
    QProcessEnvironment environment = currentHome().headlessEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("LARKSPAN_DESKTOP", "sim:" LARKSPAN_SOURCE_DIR "/resources/scenarios/demo-zoom.json");
    environment.insert("LARKSPAN_ENDPOINT_PORT", QString::number(freePort()));
    return environment;
}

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

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString socketPath()
{
    return currentHome().runtimeDir() + QStringLiteral("/larkspan-%1.sock").arg(::getuid());
}

QString transcript()
{
    return currentHome().path() + "/sim-transcript.txt";
}

QString logPath()
{
    return currentHome().dataHome() + "/Larkspan/larkspan.log";
}

void start(QProcess& app, const QStringList& arguments = {})
{
    app.setProcessEnvironment(offscreen());
    app.setWorkingDirectory(currentHome().path());
    app.start(binaryPath("larkspan"), arguments);
    ASSERT_TRUE(app.waitForStarted());
}

void quitWithSigterm(QProcess& app)
{
    QElapsedTimer quitting;
    quitting.start();
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_LT(quitting.elapsed(), 5500);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

TEST(WindowedApp, LinksFromALaterStartAndFromTheDesktopsOpenerReachTheRunningCopy)
{
    QProcess app;
    start(app);
    ASSERT_TRUE(waitFor([] { return QFileInfo::exists(socketPath()); }));

    // A second start hands the link over and ends at once.
    QProcess link;
    link.setProcessEnvironment(offscreen());
    QElapsedTimer handing;
    handing.start();
    link.start(binaryPath("larkspan"), { "larkspan://send/welcome" });
    ASSERT_TRUE(link.waitForFinished(10000));
    EXPECT_EQ(link.exitCode(), 0);
    EXPECT_LT(handing.elapsed(), 3000);
    EXPECT_TRUE(waitFor([] { return readFile(transcript()).contains("Welcome! We'll kick off"); }));

    // The desktop entry written at start-up is what xdg-open finds for the scheme.
    const QString entry = currentHome().dataHome() + "/applications/com.quorvane.larkspan.desktop";
    ASSERT_TRUE(waitFor([&] {
        return readFile(currentHome().configHome() + "/mimeapps.list")
            .contains("com.quorvane.larkspan.desktop");
    }));
    EXPECT_TRUE(readFile(entry).contains("Exec=" + binaryPath("larkspan").toUtf8() + " %u"));
    QProcessEnvironment opener = currentHome().headlessEnvironment();
    for (const char* variable : { "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
             "GNOME_DESKTOP_SESSION_ID", "BROWSER" })
        opener.remove(variable);
    opener.insert("DISPLAY", ":77"); // xdg-open uses the entry only with a display named
    QProcess open;
    open.setProcessEnvironment(opener);
    open.start("xdg-open", { "larkspan://do/lock-on" });
    ASSERT_TRUE(open.waitForFinished(15000));
    EXPECT_EQ(open.exitCode(), 0) << open.readAllStandardError().constData();
    EXPECT_TRUE(waitFor([] { return readFile(logPath()).contains("do:lock-on"); }))
        << readFile(logPath()).constData();

    quitWithSigterm(app);
}

TEST(WindowedApp, ALinkWithNoCopyRunningStartsItAndIsHandled)
{
    QProcess app;
    start(app, { "larkspan://send/welcome" });
    EXPECT_TRUE(waitFor([] { return readFile(transcript()).contains("Welcome! We'll kick off"); }));
    EXPECT_EQ(app.state(), QProcess::Running);
    quitWithSigterm(app);
}

} // namespace
