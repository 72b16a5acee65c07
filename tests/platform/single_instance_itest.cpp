// Which copy is the running one: the one holding the lock, and only it touches the socket.
#include "platform/runtime_folder.h"
#include "platform/single_instance.h"
#include "temp_home.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QStringList>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace larkspan {
namespace {

void pump()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

TEST(SingleInstance, OnlyTheCopyHoldingTheLockRunsAndItsMessagesWaitUntilItListens)
{
    auto first = std::make_unique<SingleInstance>();
    ASSERT_TRUE(first->claim());
    // Claimed but not yet listening: a later start is refused the lock, and its message waits in
    // the socket instead of being lost.
    SingleInstance second;
    EXPECT_FALSE(second.claim());
    EXPECT_EQ(second.forwardOrClaim("larkspan://send/early", 5), SingleInstance::Start::forwarded);
    QStringList received;
    ASSERT_TRUE(first->listen([&](const QString& message) { received << message; }));
    EXPECT_TRUE(SingleInstance::forward("reopen"));
    for (int i = 0; i < 100 && received.size() < 2; ++i)
        pump();
    received.sort();
    EXPECT_EQ(received, QStringList({ "larkspan://send/early", "reopen" }));
    EXPECT_FALSE(second.listen([](const QString&) {}));

    // Once the running copy has ended, the next start takes over.
    first.reset();
    EXPECT_EQ(second.forwardOrClaim("reopen", 5), SingleInstance::Start::claimed);
}

TEST(SingleInstance, ASocketLeftByACopyThatEndedIsReplaced)
{
    // A socket file nobody answers on, as a copy that crashed leaves it.
    const QByteArray path = QFile::encodeName(SingleInstance::socketPath());
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(SingleInstance::socketPath()));
    EXPECT_FALSE(SingleInstance::forward("reopen"));

    SingleInstance instance;
    QStringList received;
    ASSERT_TRUE(instance.listen([&](const QString& message) { received << message; }));
    EXPECT_TRUE(SingleInstance::forward("reopen"));
    for (int i = 0; i < 100 && received.isEmpty(); ++i)
        pump();
    EXPECT_EQ(received, QStringList({ "reopen" }));
}

TEST(SingleInstance, ASocketALiveCopyAnswersOnIsNeverTakenFromIt)
{
    // A copy that answers without holding the lock (one started before the lock existed).
    QLocalServer live;
    live.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(live.listen(SingleInstance::socketPath()));
    SingleInstance later;
    EXPECT_FALSE(later.claim());
    EXPECT_EQ(later.forwardOrClaim("reopen", 1), SingleInstance::Start::forwarded);
    EXPECT_TRUE(QFileInfo::exists(SingleInstance::socketPath()));
    EXPECT_TRUE(SingleInstance::forward("reopen"));
}

// Somebody else's: the account every Debian system has for that.
constexpr uid_t anotherUser = 65534;

// Where the lock and socket go without a runtime folder of the user's own: a folder of Larkspan's
// in the home folder, made for this user alone, and nothing at all where that cannot be made
// safe. Root gives a folder to another user for the cases that need one.
TEST(SingleInstance, WithoutARuntimeFolderOfItsOwnItUsesAPrivateFolderInHomeOrRefuses)
{
    const QString home = testing::currentHome().path();
    const QString own = home + "/.larkspan-runtime";
    const QString elsewhere = home + "/elsewhere";
    QDir().mkpath(elsewhere);
    // /run/user/<uid> of the test's machine.
    const QString userRuntime = testing::currentHome().runUserDir() + "/" + QString::number(::getuid());
    const auto mode = [](const QString& path, mode_t bits) {
        return ::chmod(QFile::encodeName(path).constData(), bits) == 0;
    };
    const auto owner = [](const QString& path, uid_t uid) {
        return ::chown(QFile::encodeName(path).constData(), uid, uid) == 0;
    };
    const bool root = ::geteuid() == 0;

    const struct {
        const char* what;
        std::function<bool()> arrange; // false: cannot be arranged here (not root)
        QString runtime; // XDG_RUNTIME_DIR; empty: unset
        QString folder; // empty: refused
        const char* problem;
    } cases[] = {
        { "no XDG_RUNTIME_DIR: a folder made in home", [] { return true; }, {}, own, nullptr },
        { "a runtime folder of the user's own", [] { return true; }, elsewhere, elsewhere, nullptr },
        { "a runtime folder others may enter", [&] { return mode(elsewhere, 0777); }, elsewhere, own,
            nullptr },
        { "a runtime folder of another user's", [&] { return root && owner(elsewhere, anotherUser); },
            elsewhere, own, nullptr },
        { "a relative runtime folder", [] { return true; }, "runtime", own, nullptr },
        { "the home folder's folder is a link", [&] { return QFile::link(elsewhere, own); }, {}, {},
            "is a link, not a folder of Larkspan's own" },
        { "it is a file", [&] { return QFile(own).open(QIODevice::WriteOnly); }, {}, {}, "is not a folder" },
        { "it belongs to another user", [&] { return QDir().mkdir(own) && root && owner(own, anotherUser); },
            {}, {}, "belongs to another user" },
        { "others may enter it", [&] { return QDir().mkdir(own) && mode(own, 0755); }, {}, {},
            "other users can open the folder" },
        // Where the desktop's copy keeps them: a start from cron, SSH or su finds it there.
        { "no XDG_RUNTIME_DIR: /run/user/<uid>",
            [&] { return QDir().mkdir(userRuntime) && mode(userRuntime, 0700); }, {}, userRuntime, nullptr },
        { "another user's XDG_RUNTIME_DIR (sudo -u): /run/user/<uid>",
            [&] {
                return root && owner(elsewhere, anotherUser) && QDir().mkdir(userRuntime)
                    && mode(userRuntime, 0700);
            },
            elsewhere, userRuntime, nullptr },
        { "a /run/user/<uid> others may enter: a folder made in home",
            [&] { return QDir().mkdir(userRuntime) && mode(userRuntime, 0755); }, {}, own, nullptr },
    };
    for (const auto& c : cases) {
        QDir(own).removeRecursively();
        QFile::remove(own);
        QDir(userRuntime).removeRecursively();
        QDir(elsewhere).removeRecursively();
        QDir().mkpath(elsewhere);
        mode(elsewhere, 0700);
        if (!c.arrange()) {
            std::printf("skipped (needs root): %s\n", c.what);
            continue;
        }
        if (c.runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime));
        const platform::RuntimeFolder found = platform::runtimeFolder();
        EXPECT_EQ(found.path, c.folder) << c.what;
        if (c.problem) {
            EXPECT_TRUE(found.problem.contains(c.problem)) << c.what << ": " << found.problem.toStdString();
            SingleInstance start;
            EXPECT_EQ(start.forwardOrClaim("reopen", 5), SingleInstance::Start::refused) << c.what;
            EXPECT_EQ(start.problem(), found.problem) << c.what;
            continue;
        }
        EXPECT_TRUE(found.problem.isEmpty()) << c.what;
        if (c.folder == own) {
            struct stat info { };
            ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &info), 0) << c.what;
            EXPECT_EQ(info.st_mode & 0777, 0700u) << c.what;
        }
        EXPECT_TRUE(SingleInstance::socketPath().startsWith(c.folder + "/")) << c.what;
        // The start runs there, and a later start finds it.
        SingleInstance running;
        ASSERT_TRUE(running.listen([](const QString&) {})) << c.what;
        EXPECT_TRUE(SingleInstance::forward("reopen")) << c.what;
    }
}

// A name the start cannot take over (something that is not a socket sits where its socket goes)
// ends the start at once with a sentence, instead of retrying until its patience runs out.
TEST(SingleInstance, ASocketNameItCannotTakeEndsTheStartAtOnce)
{
    ASSERT_TRUE(QDir().mkpath(SingleInstance::socketPath() + "/inside"));
    SingleInstance start;
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(start.forwardOrClaim("reopen", 20), SingleInstance::Start::refused);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    EXPECT_TRUE(
        start.problem().startsWith("Larkspan could not make its socket " + SingleInstance::socketPath()))
        << start.problem().toStdString();
}

long residentKilobytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// A connection that sends more than a message may hold without a line feed is closed, and what it
// sent is let go: the running copy's memory stays where it was, and later messages still arrive.
TEST(SingleInstance, AnEndlessLineIsCutOffAndLeavesNoMemoryBehind)
{
    SingleInstance running;
    QStringList received;
    ASSERT_TRUE(running.listen([&](const QString& message) { received << message; }));
    const QByteArray path = QFile::encodeName(SingleInstance::socketPath());
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    // 256 MB without a line feed, over as many connections as it takes.
    constexpr long long total = 256LL << 20;
    std::atomic<long long> sent { 0 };
    std::atomic<int> connections { 0 };
    std::atomic<bool> done { false };
    const long before = residentKilobytes();
    std::thread sender([&] {
        const QByteArray chunk(64 << 10, 'x');
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (sent < total && std::chrono::steady_clock::now() < giveUp) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // A running copy that stopped reading would otherwise hold the sender for ever.
            const timeval stall { 5, 0 };
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &stall, sizeof stall);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                break;
            }
            ++connections;
            for (;;) {
                const ssize_t n = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            ::close(fd);
        }
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    sender.join();
    pump();
    EXPECT_GE(sent.load(), total);
    // Each connection got its fill and no more: a message's worth and what the socket buffers.
    EXPECT_GE(connections.load(), int(total / (4 * SingleInstance::maxMessageBytes)));
    const long after = residentKilobytes();
    EXPECT_LT(after - before, 10 * 1024) << before << " kB before, " << after << " kB after";

    EXPECT_TRUE(SingleInstance::forward("reopen"));
    for (int i = 0; i < 100 && received.isEmpty(); ++i)
        pump();
    EXPECT_EQ(received, QStringList({ "reopen" }));
}

} // namespace
} // namespace larkspan
