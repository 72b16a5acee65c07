#pragma once

// A raw loopback client for the endpoint's tests: it writes exactly the bytes it is given,
// can stop sending while still reading (half-close), and reads until the server closes.

#include "endpoint/endpoint_backend.h"
#include "temp_home.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/socket.h>
#include <unistd.h>

namespace larkspan::testing {

class RawClient {
public:
    explicit RawClient(quint16 port, const char* address = "127.0.0.1")
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &to.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }

    bool send(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // Stops sending; the read direction stays open.
    void finishSending() { ::shutdown(fd_, SHUT_WR); }

    // True when nothing has come back and the server has not closed within `seconds`.
    bool quietFor(double seconds)
    {
        pollfd p { fd_, POLLIN, 0 };
        return ::poll(&p, 1, static_cast<int>(seconds * 1000)) == 0;
    }

    // Everything the server sends until it closes (or `seconds` pass: timedOut() then says so).
    QByteArray readToEnd(double seconds = 5)
    {
        QByteArray got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) {
                timedOut_ = true;
                return got;
            }
            pollfd p { fd_, POLLIN, 0 };
            if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                got.append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return got; // closed (or reset) by the server
        }
    }
    bool timedOut() const { return timedOut_; }

private:
    int fd_ = -1;
    bool timedOut_ = false;
};

// Sends one whole request and answers everything that came back before the server closed.
inline QByteArray exchange(quint16 port, const QByteArray& request)
{
    RawClient client(port);
    if (!client.connected() || !client.send(request))
        return "<no connection>";
    return client.readToEnd();
}

// The full reply as a file of tests/fixtures/endpoint holds it.
inline QByteArray expectedReply(const QString& name)
{
    QFile file(fixturePath(QStringLiteral("endpoint/") + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll()
                                          : QByteArray("<missing fixture ") + name.toUtf8() + '>';
}

// A reply built by hand, for bodies no fixture holds.
inline QByteArray replyWith(const QByteArray& body, bool open)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n";
    if (open)
        head += "Access-Control-Allow-Origin: *\r\n";
    return head + "Cache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

inline const QByteArray trustedHost = "Host: 127.0.0.1:49317\r\n";

// The rest of the application as far as the routes built so far reach it: the agent-access
// switch. Everything else does nothing.
class FakeBackend : public EndpointBackend {
public:
    std::atomic<bool> access { false };
    std::atomic<int> accessReads { 0 };

    bool agentAccess() override
    {
        ++accessReads;
        return access;
    }
    bool agentsMustStage() override { return false; }
    QList<Preset> presets() override { return {}; }
    std::optional<Preset> preset(const QString&) override { return std::nullopt; }
    void sendPreset(const QString&) override { }
    void sendFreeText(const QString&) override { }
    void run(HostAction) override { }
    void stage(const QString&, const QString&, const QString&, const QString&) override { }
    void connectionTestReceived(const QString&) override { }
    MeetingStatus meetingStatus() override { return {}; }
    QList<Question> questions() override { return {}; }
    QList<Asset> vaultItems() override { return {}; }
    VaultMerge mergeVault(const QList<Asset>&, bool) override { return {}; }
};

} // namespace larkspan::testing
