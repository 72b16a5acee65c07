// Which copy is the running one: the one holding the lock, and only it touches the socket.
#include "platform/single_instance.h"

#include <cstring>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QStringList>
#include <sys/socket.h>
#include <sys/un.h>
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

} // namespace
} // namespace larkspan
