#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <thread>

namespace larkspan::mcp::testing {

// A loopback HTTP server standing in for the application's endpoint. It runs on a thread of
// its own, so a test can block on the real larkspan-mcp while it answers.
class StandInEndpoint {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
        QJsonObject json() const;
    };
    // The reply body for a request (sent with status 200 and a Content-Length).
    using Handler = std::function<QByteArray(const Request&)>;

    explicit StandInEndpoint(Handler handler);
    ~StandInEndpoint();
    StandInEndpoint(const StandInEndpoint&) = delete;
    StandInEndpoint& operator=(const StandInEndpoint&) = delete;

    quint16 port() const { return port_; }
    QList<Request> requests() const;

private:
    void serve();

    Handler handler_;
    quint16 port_ = 0;
    std::atomic<bool> stop_ { false };
    mutable std::mutex mutex_;
    QList<Request> requests_;
    std::thread thread_;
};

// A loopback port with nothing listening on it (at the moment of asking).
quint16 unusedPort();

// The real larkspan-mcp as a child process, fed and read line by line.
class ServerProcess {
public:
    ServerProcess(const QString& program, const QProcessEnvironment& environment);
    ~ServerProcess();

    void send(const QByteArray& bytes);
    // The next reply line, parsed; nothing when none came within the time.
    std::optional<QJsonObject> nextReply(int timeoutMs = 5000);
    // Closes standard input and waits for the exit; true when it exited with status 0.
    bool closeAndWait(int timeoutMs = 5000);
    // Everything on standard output that has not been read as a reply yet.
    QByteArray unreadOutput();
    QByteArray standardError();
    QProcess& process() { return process_; }

private:
    QProcess process_;
    QByteArray buffer_;
};

// The text of a "tools/call" reply's single content item.
QString replyText(const QJsonObject& reply);
bool replyIsError(const QJsonObject& reply);
QByteArray toolCall(int id, const QString& name, const QJsonObject& arguments);

} // namespace larkspan::mcp::testing
