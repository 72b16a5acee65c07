// The windowed application as a real process, off screen, with folders of its own: links from
// later starts and from the desktop's opener, a link it was started with, and its quit.
#include "app_process.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

using namespace larkspan::testing;

namespace {

QProcessEnvironment offscreen()
{
    QProcessEnvironment environment = onDemoMeeting(currentHome().headlessEnvironment());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

TEST(WindowedApp, LinksFromALaterStartAndFromTheDesktopsOpenerReachTheRunningCopy)
{
    QProcess app;
    start(app);
    ASSERT_TRUE(pollUntil([] { return QFileInfo::exists(childSocketPath()); }));

    // A second start hands the link over and ends at once.
    QProcess link;
    link.setProcessEnvironment(offscreen());
    QElapsedTimer handing;
    handing.start();
    link.start(binaryPath("larkspan"), { "larkspan://send/welcome" });
    ASSERT_TRUE(link.waitForFinished(10000));
    EXPECT_EQ(link.exitCode(), 0);
    EXPECT_LT(handing.elapsed(), 3000);
    EXPECT_TRUE(pollUntil([] { return readFile(transcript()).contains("Welcome! We'll kick off"); }));

    // The desktop entry written at start-up is what xdg-open finds for the scheme.
    const QString entry = currentHome().dataHome() + "/applications/com.quorvane.larkspan.desktop";
    ASSERT_TRUE(pollUntil([&] {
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
    EXPECT_TRUE(pollUntil([] { return readFile(logPath()).contains("do:lock-on"); }))
        << readFile(logPath()).constData();

    quitWithSigterm(app, 5500);
}

TEST(WindowedApp, ALinkWithNoCopyRunningStartsItAndIsHandled)
{
    QProcess app;
    start(app, { "larkspan://send/welcome" });
    EXPECT_TRUE(pollUntil([] { return readFile(transcript()).contains("Welcome! We'll kick off"); }));
    EXPECT_EQ(app.state(), QProcess::Running);
    quitWithSigterm(app, 5500);
}

} // namespace
