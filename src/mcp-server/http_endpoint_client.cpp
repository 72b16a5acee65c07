/*
 * Speaks HTTP/1.1 to the application by hand, over a new loopback socket for each request. http()
 * checks the path, sends the bytes from requestBytes(), then gathers what arrives and gives the
 * whole buffer to parseHttpReply() again after each read, until the reply is complete, invalid or
 * out of time. The parsing functions keep nothing between calls. The status code is not looked at,
 * so a JSON error body reaches the caller as an answer.
 */
#include "http_endpoint_client.h"

#include <chrono>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>

namespace larkspan::mcp {

namespace {

// A path we build is printable ASCII starting with "/"; anything else would not form an address.
bool isValidPath(const QString& path)
{
    // The path goes into the request line unescaped: a space would end it early and a line break
    // would start a new header. Callers must percent-encode first, as encodeQueryValue() and
    // encodeResultId() do.
    if (!path.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : path) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    return true;
}

// What decides where a body ends. An absent contentLength differs from zero: absent means the body
// runs until the peer closes, zero means the reply is already complete.
struct Head {
    bool ok = false;
    std::optional<qint64> contentLength;
    bool chunked = false;
};

// Takes the head without its closing blank line. Splitting at the line feed leaves a carriage
// return on each line, which trimmed() removes.
Head readHead(const QByteArray& head)
{
    Head result;
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty() || !lines.first().startsWith("HTTP/"))
        return result;
    result.ok = true;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            if (ok && length >= 0)
                result.contentLength = length;
        } else if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
            result.chunked = true;
        }
    }
    return result;
}

// Decodes a chunked body; nullopt until the last (empty) chunk has arrived.
std::optional<QByteArray> dechunk(const QByteArray& data, bool& malformed)
{
    // For "5\r\nhello\r\n0\r\n\r\n" the first size line ends at 1, the data starts at 3, and at
    // moves to 10; the size there is 0, so "hello" is returned.
    QByteArray body;
    qsizetype at = 0;
    for (;;) {
        const qsizetype lineEnd = data.indexOf("\r\n", at);
        if (lineEnd < 0)
            return std::nullopt;
        QByteArray sizeText = data.mid(at, lineEnd - at);
        // A size line may carry an extension after a semicolon, which would make the hexadecimal
        // conversion fail.
        const qsizetype extension = sizeText.indexOf(';');
        if (extension >= 0)
            sizeText.truncate(extension);
        bool ok = false;
        const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
            malformed = true;
            return std::nullopt;
        }
        at = lineEnd + 2;
        if (size == 0)
            return body;
        // Both the data and the CRLF behind it must be there. Returning with malformed still false
        // tells the caller to wait for more.
        if (data.size() < at + size + 2)
            return std::nullopt;
        body += data.mid(at, size);
        at += size + 2;
    }
}

} // namespace

// An unset variable reads as empty text, which toUInt() rejects, so it ends at the default just as
// "abc", "0" and "65536" do.
std::uint16_t endpointPort(const QProcessEnvironment& environment)
{
    bool ok = false;
    const uint port = environment.value(QStringLiteral("LARKSPAN_ENDPOINT_PORT")).trimmed().toUInt(&ok);
    return ok && port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : defaultEndpointPort;
}

QByteArray requestBytes(
    const QString& method, const QString& path, std::uint16_t port, const std::optional<QByteArray>& body)
{
    QByteArray bytes = method.toLatin1() + ' ' + path.toLatin1() + " HTTP/1.1\r\n";
    bytes += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    bytes += "Accept: application/json\r\n";
    // Asks the peer to close after replying, which is what marks the end of a reply without a
    // length.
    bytes += "Connection: close\r\n";
    if (body) {
        bytes += "Content-Type: application/json\r\n";
        bytes += "Content-Length: " + QByteArray::number(body->size()) + "\r\n";
    } else if (method == QLatin1String("POST")) {
        bytes += "Content-Length: 0\r\n";
    }
    bytes += "\r\n";
    if (body)
        bytes += *body;
    return bytes;
}

// Must be given everything received so far, not just the newest bytes. Chunked framing is tried
// before a length, as HTTP gives it precedence, and closing ends the body only when neither is
// present.
HttpReply parseHttpReply(const QByteArray& raw, bool peerClosed)
{
    HttpReply reply;
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (peerClosed)
            reply.state = HttpReply::State::invalid;
        return reply;
    }
    const Head head = readHead(raw.left(headEnd));
    if (!head.ok) {
        reply.state = HttpReply::State::invalid;
        return reply;
    }
    const QByteArray rest = raw.mid(headEnd + 4);
    if (head.chunked) {
        bool malformed = false;
        const auto body = dechunk(rest, malformed);
        if (body) {
            reply.state = HttpReply::State::complete;
            reply.body = *body;
        } else if (malformed || peerClosed) {
            reply.state = HttpReply::State::invalid;
        }
        return reply;
    }
    if (head.contentLength) {
        // Bytes beyond the announced length are dropped: with a length of 5 and 7 bytes read, the
        // body is the first 5.
        if (rest.size() >= *head.contentLength) {
            reply.state = HttpReply::State::complete;
            reply.body = rest.left(*head.contentLength);
        } else if (peerClosed) {
            // Cut short: the reply is not what the endpoint meant to send.
            reply.state = HttpReply::State::invalid;
        }
        return reply;
    }
    if (peerClosed) {
        reply.state = HttpReply::State::complete;
        reply.body = rest;
    }
    return reply;
}

HttpEndpointClient::HttpEndpointClient(std::uint16_t port, std::function<bool()> launcher)
    : port_(port)
    , launcher_(std::move(launcher))
{
}

std::optional<QJsonObject> HttpEndpointClient::http(
    const QString& method, const QString& path, const std::optional<QJsonObject>& json, double timeoutSeconds)
{
    if (!isValidPath(path))
        return std::nullopt;
    std::optional<QByteArray> body;
    if (json)
        body = QJsonDocument(*json).toJson(QJsonDocument::Compact);

    // One deadline is shared by connecting, writing and reading, so the steps together stay within
    // timeoutSeconds. remaining() never goes below 0 because Qt's waitFor functions take a
    // negative value as no limit.
    const QDeadlineTimer deadline(static_cast<qint64>(timeoutSeconds * 1000));
    const auto remaining
        = [&deadline] { return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)); };

    QTcpSocket socket;
    // The endpoint is on this machine; a proxy from the environment must not come between.
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port_);
    if (!socket.waitForConnected(remaining()))
        return std::nullopt;

    socket.write(requestBytes(method, path, port_, body));
    // A failed write does not return here: the peer may have replied and closed early, and the
    // loop below can still read that reply.
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(remaining()))
            break;
    }

    QByteArray raw;
    for (;;) {
        raw += socket.readAll();
        const bool closed = socket.state() != QAbstractSocket::ConnectedState;
        const HttpReply reply = parseHttpReply(raw, closed);
        if (reply.state == HttpReply::State::complete)
            return answerFromBody(reply.body);
        if (reply.state == HttpReply::State::invalid || closed || deadline.hasExpired())
            return std::nullopt;
        if (!socket.waitForReadyRead(remaining())) {
            // Either the peer closed (read what is left and decide once more) or time ran out.
            raw += socket.readAll();
            if (deadline.hasExpired())
                return std::nullopt;
            // The wait ended before the deadline, so the peer counts as closed; a body without a
            // length becomes complete only through this.
            const HttpReply last = parseHttpReply(raw, true);
            return last.state == HttpReply::State::complete ? answerFromBody(last.body) : std::nullopt;
        }
    }
}

void HttpEndpointClient::sleepFor(double seconds)
{
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
}

double HttpEndpointClient::now() const
{
    using namespace std::chrono;
    // The wall clock, not a steady one, because awaitResult() compares this with the time stamps
    // in the application's records.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool HttpEndpointClient::launchApp()
{
    // An empty launcher counts as no session found.
    return launcher_ && launcher_();
}

} // namespace larkspan::mcp
