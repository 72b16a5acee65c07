/*
 * Gives the tool-server tests both ends they need: an HTTP endpoint on a thread of its own and a
 * child process driven through its standard streams. The endpoint takes one connection at a time,
 * records the request, asks the test's handler for the body and closes the connection, until its
 * destructor stops the loop. The child's output gathers in one buffer that nextReply() and
 * unreadOutput() both take from, so a half-read line survives between calls. Everything uses Qt's
 * blocking waits, so no event loop has to run.
 */
#include "stand_in_endpoint_fixture.h"

#include <future>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

namespace larkspan::mcp::testing {

namespace {

// Reads one request: the head, then as much body as Content-Length announces.
std::optional<StandInEndpoint::Request> readRequest(QTcpSocket& socket)
{
    QByteArray raw;
    // One budget of 5 seconds for the whole request, not for each read.
    QDeadlineTimer deadline(5000);
    for (;;) {
        const qsizetype headEnd = raw.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            StandInEndpoint::Request request;
            // Splitting at the line feed leaves a carriage return on each line, which trimmed()
            // removes.
            const QList<QByteArray> lines = raw.left(headEnd).split('\n');
            const QList<QByteArray> first = lines.first().trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(
                        lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            // The 4 is the blank line's "\r\n\r\n". With the head ending at 100 and a length of
            // 20, the request is complete from 124 bytes on; until then the loop reads more and
            // parses again.
            if (raw.size() - headEnd - 4 >= length) {
                request.body = raw.mid(headEnd + 4, length);
                return request;
            }
        }
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return std::nullopt;
        raw += socket.readAll();
    }
}

} // namespace

QJsonObject StandInEndpoint::Request::json() const
{
    return QJsonDocument::fromJson(body).object();
}

StandInEndpoint::StandInEndpoint(Handler handler)
    : handler_(std::move(handler))
{
    std::promise<quint16> listening;
    auto port = listening.get_future();
    // Started in the constructor's body, when the members the thread uses are already initialized.
    thread_ = std::thread([this, &listening] {
        // Created on this thread because Qt sockets belong to the thread that made them.
        QTcpServer server;
        server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        listening.set_value(server.serverPort());
        while (!stop_) {
            // The short wait bounds how long an idle thread takes to notice stop_.
            if (!server.waitForNewConnection(20))
                continue;
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                if (const auto request = readRequest(*socket)) {
                    {
                        // The lock ends before the handler runs, so a handler may call requests().
                        // Recording comes before the reply, so a request that was answered is
                        // already in the list.
                        std::lock_guard lock(mutex_);
                        requests_.append(*request);
                    }
                    const QByteArray body = handler_(*request);
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
                        + QByteArray::number(body.size())
                        + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
                    // write() only queues the bytes; without an event loop this wait is what sends
                    // them.
                    socket->waitForBytesWritten(5000);
                }
                socket->disconnectFromHost();
                if (socket->state() != QAbstractSocket::UnconnectedState)
                    socket->waitForDisconnected(1000);
                delete socket;
            }
        }
    });
    // Blocks until the thread has tried to listen, so port() is settled once the constructor
    // returns.
    port_ = port.get();
}

StandInEndpoint::~StandInEndpoint()
{
    stop_ = true;
    // A std::thread destroyed while still joinable ends the whole program.
    thread_.join();
}

QList<StandInEndpoint::Request> StandInEndpoint::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

quint16 unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
    // The probe closes on return, which frees the port; another process could take it afterwards.
    return probe.serverPort();
}

ServerProcess::ServerProcess(const QString& program, const QProcessEnvironment& environment)
{
    process_.setProgram(program);
    process_.setProcessEnvironment(environment);
    process_.start();
    // A failed start is not reported here; the process then counts as not running and nextReply()
    // returns nothing.
    process_.waitForStarted(5000);
}

ServerProcess::~ServerProcess()
{
    // Reached with a live child when a failed ASSERT leaves the test early.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void ServerProcess::send(const QByteArray& bytes)
{
    process_.write(bytes);
    process_.waitForBytesWritten(5000);
}

std::optional<QJsonObject> ServerProcess::nextReply(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        buffer_ += process_.readAllStandardOutput();
        const qsizetype end = buffer_.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = buffer_.left(end);
            // Several replies may arrive in one read. "A\nB\nC" yields A now and B on the next
            // call, while C waits for its line feed.
            buffer_.remove(0, end + 1);
            const QJsonDocument document = QJsonDocument::fromJson(line);
            if (!document.isObject())
                return QJsonObject { { "unparsable line", QString::fromUtf8(line) } };
            return document.object();
        }
        // Output was drained at the top of the loop, so lines written just before the exit are
        // still returned.
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
            return std::nullopt;
        process_.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
    }
}

bool ServerProcess::closeAndWait(int timeoutMs)
{
    process_.closeWriteChannel();
    // Also false when QProcess already knows the process has finished, so call this before
    // anything else has seen the exit.
    if (!process_.waitForFinished(timeoutMs))
        return false;
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

QByteArray ServerProcess::unreadOutput()
{
    buffer_ += process_.readAllStandardOutput();
    return std::exchange(buffer_, {});
}

QByteArray ServerProcess::standardError()
{
    return process_.readAllStandardError();
}

QString replyText(const QJsonObject& reply)
{
    const QJsonArray content = reply.value("result").toObject().value("content").toArray();
    // The marker makes a wrong number of items, or an error reply without a result, visible in the
    // failed comparison.
    return content.size() == 1 ? content.first().toObject().value("text").toString()
                               : QString("<no single text>");
}

bool replyIsError(const QJsonObject& reply)
{
    return reply.value("result").toObject().value("isError").toBool();
}

QByteArray toolCall(int id, const QString& name, const QJsonObject& arguments)
{
    const QJsonObject request { { "jsonrpc", "2.0" }, { "id", id }, { "method", "tools/call" },
        { "params", QJsonObject { { "name", name }, { "arguments", arguments } } } };
    // Line feeds inside the arguments are escaped by JSON, so a call is exactly one line.
    return QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n";
}

} // namespace larkspan::mcp::testing
