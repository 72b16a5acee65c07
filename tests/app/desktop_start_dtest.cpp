// Where Larkspan starts when it is not started from the desktop: an agent outside the desktop
// session has it start on the host's display, and a copy that started without a display makes
// way for a start from the desktop. Runs on the test's own X server.
#include "running_app.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <unistd.h>
#include <vector>

using namespace larkspan::testing;

namespace {

// The environment of a start from the desktop: the X server's display, the same endpoint port
// and demo meeting as `other`.
QProcessEnvironment fromTheDesktop(const QProcessEnvironment& other)
{
    QProcessEnvironment environment = currentHome().environment();
    for (const char* variable : { "LARKSPAN_ENDPOINT_PORT", "LARKSPAN_DESKTOP" })
        environment.insert(variable, other.value(variable));
    return environment;
}

// The windows of `pid` on the X server that are on screen.
QByteArray visibleWindowsOf(qint64 pid)
{
    QProcess search;
    search.start("xdotool", { "search", "--onlyvisible", "--pid", QString::number(pid) });
    search.waitForFinished(5000);
    return search.readAllStandardOutput().trimmed();
}

// A later start, as the host makes it from the desktop: it hands "reopen" over and ends.
void startAgain(const QProcessEnvironment& environment)
{
    QProcess again;
    again.setProcessEnvironment(environment);
    again.start(binaryPath("larkspan"), {});
    ASSERT_TRUE(again.waitForFinished(15000));
    EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().constData();
}

// The copies of larkspan running in this test's HOME, by process id.
QList<qint64> copiesInThisHome()
{
    QHash<qint64, qint64> parents;
    const QByteArray home = "HOME=" + currentHome().path().toUtf8();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile command("/proc/" + entry + "/cmdline");
        QFile environ("/proc/" + entry + "/environ");
        QFile stat("/proc/" + entry + "/stat");
        if (!isPid || !command.open(QIODevice::ReadOnly) || !environ.open(QIODevice::ReadOnly)
            || !stat.open(QIODevice::ReadOnly))
            continue;
        if (command.readAll().split('\0').value(0) == binaryPath("larkspan").toUtf8()
            && environ.readAll().split('\0').contains(home)) {
            // "pid (name) state ppid …": the name may hold spaces, the fields after it do not.
            const QByteArray fields = stat.readAll();
            parents.insert(pid, fields.mid(fields.lastIndexOf(')') + 2).split(' ').value(1).toLongLong());
        }
    }
    // A copy forking a program it starts (xdg-mime, a shell) shows for a moment as a second
    // `larkspan` of this HOME, its child, until the program's own image replaces it: no copy.
    QList<qint64> copies;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        if (!parents.contains(it.value()))
            copies << it.key();
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

QByteArray variableOf(qint64 pid, const QByteArray& name)
{
    QFile environ(QString("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& pair : environ.readAll().split('\0')) {
        if (pair.startsWith(name + '='))
            return pair.mid(name.size() + 1);
    }
    return {};
}

// Whatever copy a test left running in its HOME (a started copy is nobody's child here) ends
// with it.
struct EndCopiesInThisHome {
    ~EndCopiesInThisHome()
    {
        for (const qint64 pid : copiesInThisHome())
            ::kill(pid_t(pid), SIGKILL);
    }
};

// What cron gives a job (PATH, HOME, LOGNAME, USER, SHELL, LANG): nothing of the desktop
// session. The test's machine keeps its /run/user in the test's HOME.
QProcessEnvironment fromCron()
{
    const QProcessEnvironment here = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment;
    for (const char* variable : { "PATH", "LOGNAME", "USER", "SHELL", "LANG" }) {
        if (here.contains(variable))
            environment.insert(variable, here.value(variable));
    }
    environment.insert("HOME", currentHome().path());
    environment.insert("LARKSPAN_RUN_USER_DIR", currentHome().runUserDir());
    return environment;
}

// The user's runtime folder as a login session makes it: /run/user/<uid>, this user's alone.
QString makeUserRuntimeFolder()
{
    const QString folder = currentHome().runUserDir() + "/" + QString::number(::getuid());
    EXPECT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    return folder;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A link opened from cron, SSH or `su` (no XDG_RUNTIME_DIR) reaches the copy the desktop started,
// which keeps its lock and socket in /run/user/<uid>; and in the other order, a copy started that
// way keeps them there too, so a start from the desktop finds it and takes its place.
TEST(DesktopStart, AStartFromOutsideTheSessionFindsTheDesktopsCopy)
{
    EndCopiesInThisHome leftOver;
    seedPresets(false);
    const QString runtime = makeUserRuntimeFolder();
    QProcessEnvironment desktop = appEnvironment(true);
    desktop.insert("XDG_RUNTIME_DIR", runtime);
    {
        RunningApp shown(desktop);
        ASSERT_TRUE(shown.answers()) << shown.output().constData();
        ASSERT_TRUE(QFileInfo::exists(runtime + QString("/larkspan-%1.sock").arg(::getuid())));

        QProcess link;
        link.setProcessEnvironment(fromCron());
        link.setWorkingDirectory(currentHome().path());
        link.start(binaryPath("larkspan"), { "larkspan://send/welcome" });
        ASSERT_TRUE(link.waitForFinished(15000)) << "the link became a copy of its own";
        EXPECT_EQ(link.exitCode(), 0) << link.readAllStandardError().constData();
        EXPECT_TRUE(pollUntil([] {
            return readAll(currentHome().path() + "/sim-transcript.txt").contains("Welcome, everyone!");
        })) << shown.output().constData();
        EXPECT_EQ(copiesInThisHome(), QList<qint64> { shown.process().processId() });
        quitWithSigterm(shown.process(), 8000);
    }

    // Started over SSH: no display, no XDG_RUNTIME_DIR.
    QProcessEnvironment overSsh = fromCron();
    for (const char* variable :
        { "LARKSPAN_ENDPOINT_PORT", "LARKSPAN_DESKTOP", "XDG_DATA_HOME", "XDG_CONFIG_HOME" })
        overSsh.insert(variable, desktop.value(variable));
    RunningApp hidden(overSsh);
    ASSERT_TRUE(hidden.answers()) << hidden.output().constData();
    EXPECT_TRUE(QFileInfo::exists(runtime + QString("/larkspan-%1.sock").arg(::getuid())));
    EXPECT_FALSE(QDir(currentHome().path() + "/.larkspan-runtime").exists());

    RunningApp shown(desktop);
    ASSERT_TRUE(hidden.process().waitForFinished(15000)) << "the copy started over SSH is still running";
    EXPECT_TRUE(hidden.output().contains(
        "larkspan: Larkspan was started on the desktop, so this copy without a display quits"))
        << hidden.output().constData();
    ASSERT_TRUE(shown.answers()) << shown.output().constData();
    EXPECT_EQ(copiesInThisHome(), QList<qint64> { shown.process().processId() });
    quitWithSigterm(shown.process(), 8000);
}

// Agents that each start larkspan-mcp in the same instant, Larkspan not running, start one copy
// between them, and none of them opens a window on the host's screen; the host's own start still
// does.
TEST(DesktopStart, AgentsStartingLarkspanAtOnceOpenNoWindow)
{
    EndCopiesInThisHome leftOver;
    seedPresets(false);
    const QProcessEnvironment agentEnvironment = appEnvironment(true);
    {
        // Each asks for the messages before any has an answer: each finds Larkspan not running
        // and starts it.
        std::vector<std::unique_ptr<QProcess>> agents;
        for (int i = 0; i < 4; ++i) {
            auto agent = std::make_unique<QProcess>();
            agent->setProcessEnvironment(agentEnvironment);
            agent->setWorkingDirectory(currentHome().path());
            agent->start(binaryPath("larkspan-mcp"), {});
            agents.push_back(std::move(agent));
        }
        for (auto& agent : agents) {
            ASSERT_TRUE(agent->waitForStarted());
            agent->write(
                R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"test","version":"1"}}})"
                "\n"
                R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                "\n"
                R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_messages","arguments":{}}})"
                "\n");
        }
        // Written out to all before any answer is read.
        for (auto& agent : agents)
            ASSERT_TRUE(agent->waitForBytesWritten(5000));
        for (auto& agent : agents) {
            QByteArray said;
            EXPECT_TRUE(pollUntil(
                [&] {
                    agent->waitForReadyRead(20);
                    said += agent->readAllStandardOutput();
                    return said.contains("welcome: Welcome");
                },
                45000))
                << said.constData();
            agent->closeWriteChannel();
            agent->waitForFinished(5000);
        }
    }
    const QList<qint64> copies = copiesInThisHome();
    ASSERT_EQ(copies.size(), 1);
    // Every start the others made has been handed over by now: they each waited for the endpoint.
    EXPECT_FALSE(pollUntil([&] { return !visibleWindowsOf(copies.first()).isEmpty(); }, 2000))
        << "a window opened for an agent's start";

    startAgain(fromTheDesktop(agentEnvironment));
    EXPECT_TRUE(pollUntil([&] { return !visibleWindowsOf(copies.first()).isEmpty(); }));
    ::kill(pid_t(copies.first()), SIGTERM);
    EXPECT_TRUE(pollUntil([&] { return copiesInThisHome().isEmpty(); }));
}

// Started over SSH or by an agent outside the session, a copy has no window and no tray icon,
// and used to swallow every later start. A start from the desktop now asks it to quit, waits for
// it, and runs in its place, with windows.
TEST(DesktopStart, ReplacesACopyThatRunsWithoutADisplay)
{
    seedPresets(false);
    const QProcessEnvironment headless = appEnvironment(false);
    RunningApp hidden(headless);
    ASSERT_TRUE(hidden.answers()) << hidden.output().constData();

    RunningApp shown(fromTheDesktop(headless));
    ASSERT_TRUE(hidden.process().waitForFinished(15000)) << "the copy without a display is still running";
    EXPECT_EQ(hidden.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(hidden.process().exitCode(), 0);
    EXPECT_TRUE(hidden.output().contains(
        "larkspan: Larkspan was started on the desktop, so this copy without a display quits"))
        << hidden.output().constData();
    ASSERT_TRUE(shown.answers()) << shown.output().constData();

    // The copy on the desktop is the one that runs now: the next start opens its settings there.
    EXPECT_TRUE(visibleWindowsOf(shown.process().processId()).isEmpty());
    startAgain(fromTheDesktop(headless));
    EXPECT_TRUE(pollUntil([&] { return !visibleWindowsOf(shown.process().processId()).isEmpty(); }))
        << shown.output().constData();
    EXPECT_TRUE(shown.running());
    quitWithSigterm(shown.process(), 8000);
}

// An agent that runs outside the desktop session (no DISPLAY, or one forwarded from elsewhere)
// reaches the host's X display through the session's environment and starts Larkspan there, not
// hidden, with the session's runtime folder.
TEST(DesktopStart, AnAgentOutsideTheSessionStartsLarkspanOnTheHostsDisplay)
{
    EndCopiesInThisHome leftOver;
    seedPresets(false);
    // The user's service manager, as an X session leaves it: it names the display and the session's
    // runtime folder, where the host's own starts look for a running copy.
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    QFile systemctl(tools.filePath("systemctl"));
    ASSERT_TRUE(systemctl.open(QIODevice::WriteOnly));
    systemctl.write(
        "#!/bin/sh\n[ \"$1 $2\" = \"--user show-environment\" ] || exit 1\nprintf 'DISPLAY=%s\\n' '"
        + qgetenv("DISPLAY") + "'\nprintf 'XDG_RUNTIME_DIR=%s\\n' '" + currentHome().runtimeDir().toUtf8()
        + "'\n");
    systemctl.close();
    systemctl.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // An agent with no display, and one whose display is forwarded from another machine (ssh -X):
    // neither shows anything to the host.
    for (const QString forwarded : { QString(), QStringLiteral("localhost:10.0") }) {
        QProcessEnvironment agentEnvironment = appEnvironment(false);
        agentEnvironment.insert("PATH", tools.path() + ":" + agentEnvironment.value("PATH"));
        // An agent outside any login session has no runtime folder of its own (and here there is
        // no /run/user/<uid> either).
        agentEnvironment.remove("XDG_RUNTIME_DIR");
        if (!forwarded.isEmpty())
            agentEnvironment.insert("DISPLAY", forwarded);
        qint64 started = 0;
        {
            McpSession agent(agentEnvironment);
            agent.start();
            EXPECT_EQ(agent.call("list_messages", {}), QString("welcome: Welcome"));
            const QList<qint64> copies = copiesInThisHome();
            ASSERT_EQ(copies.size(), 1) << forwarded.toStdString();
            started = copies.first();
        }
        EXPECT_EQ(variableOf(started, "DISPLAY"), qgetenv("DISPLAY")) << forwarded.toStdString();
        EXPECT_EQ(variableOf(started, "XDG_RUNTIME_DIR"), currentHome().runtimeDir().toUtf8());

        // It is on the host's display, and the host's own start finds it: a start from the desktop
        // opens its settings there.
        startAgain(fromTheDesktop(agentEnvironment));
        EXPECT_TRUE(pollUntil([&] { return !visibleWindowsOf(started).isEmpty(); }))
            << forwarded.toStdString();
        ::kill(pid_t(started), SIGTERM);
        EXPECT_TRUE(pollUntil([&] { return copiesInThisHome().isEmpty(); }));
    }
}
