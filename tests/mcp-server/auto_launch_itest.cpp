#include "stand_in_endpoint_fixture.h"
#include "temp_home.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <unistd.h>

using namespace larkspan::mcp::testing;
using larkspan::testing::binaryPath;
using larkspan::testing::currentHome;

namespace {

// A copy of larkspan-mcp with the stand-in application beside it under the name "larkspan".
class LaunchFolder {
public:
    // Non-fatal checks are used because a constructor can't contain fatal ones. QFile::copy keeps
    // the permissions, so the copies stay executable.
    LaunchFolder()
    {
        EXPECT_TRUE(QFile::copy(binaryPath("larkspan-mcp"), dir_.filePath("larkspan-mcp")));
        EXPECT_TRUE(QFile::copy(binaryPath("mcp_standin_app"), dir_.filePath("larkspan")));
    }
    ~LaunchFolder()
    {
        // The stand-in outlives the server by design; end it here.
        if (const pid_t pid = standInPid(); pid > 0)
            ::kill(pid, SIGKILL);
    }

    QString server() const { return dir_.filePath("larkspan-mcp"); }
    QString pidFile() const { return dir_.filePath("standin.pid"); }
    // Gives 0 when the file is absent or holds no number. Callers must test for a positive value,
    // because kill() with 0 would signal the test's own process group.
    pid_t standInPid() const
    {
        QFile file(pidFile());
        return file.open(QIODevice::ReadOnly) ? static_cast<pid_t>(file.readAll().toLongLong()) : 0;
    }

    QProcessEnvironment environment(quint16 port) const
    {
        QProcessEnvironment environment = currentHome().environment();
        environment.insert("LARKSPAN_ENDPOINT_PORT", QString::number(port));
        environment.insert("STANDIN_PID_FILE", pidFile());
        environment.insert("STANDIN_LIFETIME_MS", "20000");
        // With both display variables gone, the server has to find its session through the runtime
        // folder and can't use the desktop the tests run on.
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        // The desktop session the server finds to start the application in: a compositor's
        // socket in the runtime folder (the stand-in needs no real one).
        QFile socket(currentHome().runtimeDir() + "/wayland-0");
        // The file stays on disk after this local object closes it, so the server can find it by
        // name later.
        EXPECT_TRUE(socket.open(QIODevice::WriteOnly));
        return environment;
    }

private:
    // Deleted only after the destructor's body has run, so the process number can still be read
    // there.
    QTemporaryDir dir_;
};

// Signal 0 delivers nothing and only asks whether the process can be signalled. The guard keeps 0
// and negative numbers, which address groups, away from kill().
bool isAlive(pid_t pid)
{
    return pid > 0 && ::kill(pid, 0) == 0;
}

// The raw link text ("pipe:[1234]", "/dev/null"); Qt would resolve it as a path.
QString linkText(const QString& path)
{
    char target[4096];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    // readlink() writes no terminating NUL, so the length it returns has to bound the text.
    return size > 0 ? QString::fromLocal8Bit(target, size) : QString();
}

QString fdTarget(qint64 pid, int fd)
{
    return linkText(QString("/proc/%1/fd/%2").arg(pid).arg(fd));
}

QStringList openFiles(qint64 pid)
{
    QStringList targets;
    const QDir fds(QString("/proc/%1/fd").arg(pid));
    // The System filter is needed because pipes, sockets and devices would otherwise be missing
    // from the listing.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        targets << linkText(fds.filePath(fd));
    return targets;
}

// Field 6 of /proc/<pid>/stat.
qint64 sessionOf(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The second field is the program name in parentheses and may itself contain spaces or
    // parentheses, so the text is cut after the last ")". What remains starts at field 3, which
    // puts field 6 at index 3: "42 (a b) S 1 42 40" leaves S, 1, 42, 40 and gives 40.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(3).toLongLong();
}

} // namespace

TEST(McpAutoLaunch, StartsTheApplicationDetachedAndProceedsOnceItAnswers)
{
    LaunchFolder folder;
    QProcessEnvironment environment = folder.environment(unusedPort());
    environment.insert("STANDIN_DELAY_MS", "700");
    ServerProcess server(folder.server(), environment);
    const QString serverStdout = fdTarget(server.process().processId(), 1);
    ASSERT_TRUE(serverStdout.startsWith("pipe:")) << serverStdout.toStdString();

    QElapsedTimer elapsed;
    elapsed.start();
    server.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                "\n");
    server.send(toolCall(2, "list_messages", {}));
    // This is the reply to the ping, which must not wait for the launch; the tool's answer comes
    // second, with id 2.
    ASSERT_TRUE(server.nextReply().has_value());
    const auto reply = server.nextReply(10000);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->value("id"), QJsonValue(2));
    EXPECT_EQ(replyText(*reply), "welcome: Welcome everyone");
    EXPECT_FALSE(replyIsError(*reply));
    EXPECT_GE(elapsed.elapsed(), 700);

    const pid_t standIn = folder.standInPid();
    // Checked first because a dead process would read as session -1 and empty link texts, which
    // the checks for differences below would accept.
    ASSERT_TRUE(isAlive(standIn));
    EXPECT_NE(sessionOf(standIn), sessionOf(server.process().processId()));
    EXPECT_NE(sessionOf(standIn), static_cast<qint64>(::getsid(0)));
    for (int fd : { 0, 1, 2 })
        EXPECT_EQ(fdTarget(standIn, fd), "/dev/null") << "fd " << fd;
    EXPECT_FALSE(openFiles(standIn).contains(serverStdout)) << "the application holds the protocol stream";

    // The application's own chatter went nowhere; the server said only protocol lines.
    EXPECT_TRUE(server.closeAndWait());
    EXPECT_EQ(server.unreadOutput(), QByteArray());
    EXPECT_EQ(server.standardError(), QByteArray());
    EXPECT_TRUE(isAlive(standIn)) << "the application outlives the server";
}

TEST(McpAutoLaunch, ReportsTheApplicationUnreachableAfterAboutTenSeconds)
{
    LaunchFolder folder;
    QProcessEnvironment environment = folder.environment(unusedPort());
    environment.insert("STANDIN_LISTEN", "0");
    ServerProcess server(folder.server(), environment);

    QElapsedTimer elapsed;
    elapsed.start();
    server.send(toolCall(1, "meeting_status", {}));
    // Longer than the 16 seconds allowed below, so a reply that is merely late fails on its time
    // and not as a missing reply.
    const auto reply = server.nextReply(25000);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(replyText(*reply), "Larkspan isn't running and couldn't be launched.");
    EXPECT_TRUE(replyIsError(*reply));
    EXPECT_GE(elapsed.elapsed(), 9500);
    EXPECT_LE(elapsed.elapsed(), 16000);
    EXPECT_TRUE(isAlive(folder.standInPid())) << "the stand-in was started and left running";
    EXPECT_TRUE(server.closeAndWait());
    EXPECT_EQ(server.unreadOutput(), QByteArray());
    EXPECT_EQ(server.standardError(), QByteArray());
}
