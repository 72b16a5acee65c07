#include "platform/stream_connection.h"
#include "platform/stream_server.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace larkspan::platform {
namespace {

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray readToEnd(int fd)
{
    QByteArray all;
    char buffer[65536];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        all.append(buffer, got);
    return all;
}

// What the server's threads did, for the test to look at once it has stopped.
struct Record {
    std::mutex mutex;
    std::multiset<std::thread::id> made, accepted, destroyed;
};

// Answers each connection, once a line has arrived, with the same large reply.
class Answering : public StreamServer::Share {
public:
    Answering(StreamLoop& loop, Record& record, QByteArray reply)
        : loop_(loop)
        , record_(record)
        , reply_(std::move(reply))
    {
        std::lock_guard lock(record_.mutex);
        record_.made.insert(std::this_thread::get_id());
    }
    ~Answering() override
    {
        for (StreamConnection* connection : open_)
            delete connection;
        std::lock_guard lock(record_.mutex);
        record_.destroyed.insert(std::this_thread::get_id());
    }

    void accepted(int descriptor) override
    {
        {
            std::lock_guard lock(record_.mutex);
            record_.accepted.insert(std::this_thread::get_id());
        }
        auto* connection = new StreamConnection(loop_, descriptor);
        open_.insert(connection);
        connection->setHandlers([this, connection] { readSome(connection); },
            [this, connection] {
                open_.erase(connection);
                loop_.later([connection] { delete connection; });
            });
        readSome(connection);
    }

private:
    void readSome(StreamConnection* connection)
    {
        const auto chunk = connection->read(1024);
        if (chunk.pending)
            return;
        if (chunk.bytes.contains('\n'))
            connection->sendAndClose(reply_);
        else if (chunk.bytes.isEmpty())
            connection->abort();
        else
            connection->watchReading();
    }

    StreamLoop& loop_;
    Record& record_;
    QByteArray reply_;
    std::set<StreamConnection*> open_;
};

TEST(StreamServer, ClientsAtOnceEachGetAReplyLargerThanTheSocketHoldsAndStopEndsEveryThread)
{
    // Larger than a loopback socket's buffers, so the reply goes out as the client takes it.
    QByteArray reply;
    for (int i = 0; reply.size() < 8 * 1024 * 1024; ++i)
        reply += QByteArray::number(i) + ' ';
    Record record;
    StreamServer server;
    StreamServer::Options options;
    options.threads = 3;
    options.threadName = QStringLiteral("stream.test");
    const QString failure = server.listen(
        options, [&](StreamLoop& loop) { return std::make_unique<Answering>(loop, record, reply); },
        [](const QString&) {});
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    const quint16 port = server.port();
    ASSERT_NE(port, 0);

    constexpr int clients = 12;
    std::vector<QByteArray> received(clients);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            const int fd = connectTo(port);
            if (fd < 0)
                return;
            // The line in two writes: the first leaves the server waiting for the rest.
            ::send(fd, "g", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::send(fd, "o\n", 2, MSG_NOSIGNAL);
            // Slow to start reading: the server's buffers fill and it must wait to write on.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            received[c] = readToEnd(fd);
            ::close(fd);
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int c = 0; c < clients; ++c)
        EXPECT_TRUE(received[c] == reply) << "client " << c << " got " << received[c].size() << " bytes";

    // A client still connected when the server stops is closed unanswered.
    const int waiting = connectTo(port);
    ASSERT_GE(waiting, 0);
    ::send(waiting, "g", 1, MSG_NOSIGNAL);
    const auto accepted = [&] {
        std::lock_guard lock(record.mutex);
        return record.accepted.size();
    };
    for (int i = 0; i < 500 && accepted() < size_t(clients) + 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    server.stop();
    EXPECT_EQ(server.port(), 0);
    EXPECT_EQ(readToEnd(waiting), QByteArray());
    ::close(waiting);
    EXPECT_EQ(connectTo(port), -1);

    // Every share was made and destroyed on its own thread, and only those threads accepted.
    std::lock_guard lock(record.mutex);
    EXPECT_EQ(record.made.size(), 3u);
    EXPECT_EQ(record.destroyed, record.made);
    EXPECT_EQ(record.accepted.size(), size_t(clients) + 1);
    for (const auto& id : record.accepted)
        EXPECT_TRUE(record.made.contains(id));
}

} // namespace
} // namespace larkspan::platform
