// The real `larkspan` command run from outside the desktop session, as cron runs a job (PATH,
// HOME, LOGNAME, USER, SHELL and LANG only) or as a user service does (the bus and the runtime
// folder, no display), beside a meeting client on the desktop: it finds the session through a
// process of it, and where there is none it says so rather than blaming the meeting.

#include "desktop_session.h"
#include "temp_home.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

namespace larkspan::testing {

namespace {

// The meeting client, started in the desktop session as a display manager starts a session's
// programs: XDG_SESSION_TYPE=x11, the session's display, bus and runtime folder.
class SessionClient {
public:
    explicit SessionClient(const QString& runtimeFolder)
    {
        QProcessEnvironment environment = currentHome().environment();
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("XDG_SESSION_TYPE", "x11");
        environment.insert("XDG_RUNTIME_DIR", runtimeFolder);
        process_.setProcessEnvironment(environment);
        process_.start(binaryPath("desktop_zoom_standin"), {});
    }
    ~SessionClient()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    QString executable() const { return QFileInfo(process_.program()).canonicalFilePath(); }
    bool said(const QString& line, double seconds = 5)
    {
        return waitFor(seconds, [&] {
            process_.waitForReadyRead(50);
            while (process_.canReadLine())
                lines_ << QString::fromUtf8(process_.readLine()).trimmed();
            return lines_.contains(line);
        });
    }

private:
    QProcess process_;
    QStringList lines_;
};

struct CommandRun {
    int code = -1;
    QString out;
    QString err;
};

// `larkspan` with exactly `environment`, nothing of this process's.
CommandRun larkspanWith(const QProcessEnvironment& environment, const QStringList& arguments)
{
    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.setWorkingDirectory(currentHome().path());
    cli.start(binaryPath("larkspan"), arguments);
    CommandRun run;
    if (!cli.waitForFinished(60000))
        return run;
    run.code = cli.exitCode();
    run.out = QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(cli.readAllStandardError()).trimmed();
    return run;
}

// What cron gives a job. `runUser` stands for /run/user on the test's machine.
QProcessEnvironment cronEnvironment(const QString& runUser)
{
    const QProcessEnvironment here = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment;
    for (const char* variable : { "PATH", "LOGNAME", "USER", "SHELL", "LANG" }) {
        if (here.contains(variable))
            environment.insert(variable, here.value(variable));
    }
    environment.insert("HOME", currentHome().path());
    environment.insert("LARKSPAN_RUN_USER_DIR", runUser);
    return environment;
}

// The compatibility data with the client's executable named as the meeting client, in the data
// folder a run without XDG_DATA_HOME reads: ~/.local/share/Larkspan.
void registerClientForHome(const QString& executable, const QString& folder)
{
    QFile bundled(QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/selectors.json"));
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    QJsonObject pack = QJsonDocument::fromJson(bundled.readAll()).object();
    pack["packVersion"] = pack.value("packVersion").toInt() + 1;
    QJsonObject executables = pack.value("linuxExecutables").toObject();
    executables[executable] = "us.zoom.xos";
    pack["linuxExecutables"] = executables;
    QFile copy(folder + "/selectors.json");
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write(QJsonDocument(pack).toJson());
    const QString homeData = currentHome().path() + "/.local/share";
    QDir().mkpath(homeData);
    QFile::remove(homeData + "/Larkspan");
    ASSERT_TRUE(QFile::link(folder, homeData + "/Larkspan"));
}

} // namespace

TEST(OutsideTheSession, ACommandFromCronOrAUserServiceReachesTheMeetingOrSaysWhyNot)
{
    const QString runUser = currentHome().runUserDir();
    const QString runtime = runUser + "/" + QString::number(::getuid());
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    SessionClient client(runtime);
    ASSERT_TRUE(client.said("ready", 20));
    const QString text = QStringLiteral("Scheduled: the break is over, welcome back");
    const QString folder = writeOnePreset("back", "Back", text);
    registerClientForHome(client.executable(), folder);

    const QProcessEnvironment cron = cronEnvironment(runUser);
    CommandRun status;
    EXPECT_TRUE(waitFor(20,
        [&] {
            status = larkspanWith(cron, { "status" });
            return status.out == QLatin1String("Zoom meeting detected");
        }))
        << status.out.toStdString() << status.err.toStdString();

    const CommandRun send = larkspanWith(cron, { "send", "back" });
    EXPECT_EQ(send.code, 0) << send.out.toStdString() << send.err.toStdString();
    EXPECT_EQ(send.out, QStringLiteral("Sent to Zoom chat"));
    EXPECT_TRUE(client.said("posted: " + text));

    // The X server's file in /tmp/.X11-unix gone (another program starting a server of its own
    // cleans that folder): the server still answers on its abstract socket, and is found there.
    const QString display = qEnvironmentVariable("DISPLAY").section(':', 1).section('.', 0, 0);
    const QString socketFile = "/tmp/.X11-unix/X" + display;
    const QString movedAside = currentHome().path() + "/X" + display + ".aside";
    std::printf("[seen] %s %s at the start of this check\n", qPrintable(socketFile),
        QFile::exists(socketFile) ? "present" : "already gone");
    if (QFile::exists(socketFile)) {
        ASSERT_TRUE(QFile::rename(socketFile, movedAside));
        const CommandRun withoutFile = larkspanWith(cron, { "status" });
        EXPECT_TRUE(QFile::rename(movedAside, socketFile));
        EXPECT_EQ(withoutFile.out, QStringLiteral("Zoom meeting detected")) << withoutFile.err.toStdString();
    }

    // A user service: the session's bus and runtime folder, no display.
    QProcessEnvironment service = cron;
    service.insert("XDG_RUNTIME_DIR", runtime);
    service.insert("DBUS_SESSION_BUS_ADDRESS", qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    const CommandRun fromService = larkspanWith(service, { "status" });
    EXPECT_EQ(fromService.out, QStringLiteral("Zoom meeting detected")) << fromService.err.toStdString();

    // A machine where no session runs (the client is not of this one): the command says it could
    // not reach a desktop session, never that there is no meeting.
    QTemporaryDir elsewhere;
    const QProcessEnvironment alone = cronEnvironment(elsewhere.path());
    const CommandRun nothing = larkspanWith(alone, { "status" });
    EXPECT_EQ(nothing.code, 0);
    EXPECT_TRUE(nothing.out.startsWith("Larkspan could not reach a desktop session ("))
        << nothing.out.toStdString();
    const CommandRun notSent = larkspanWith(alone, { "send", "back" });
    EXPECT_EQ(notSent.code, 3);
    EXPECT_TRUE(notSent.err.startsWith("larkspan: Larkspan could not reach a desktop session ("))
        << notSent.err.toStdString();
    EXPECT_FALSE(notSent.err.contains("No active meeting"));
}

} // namespace larkspan::testing
