#pragma once

#include "endpoint_client.h"

#include <optional>
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace larkspan::mcp {

// Cuts standard input into lines: a line ends at a line feed, and a carriage return right before
// it goes with it. Whatever is left when the input ends is the last line.
class LineSplitter {
public:
    void append(const char* data, qsizetype size);
    // The next complete line, if one has arrived.
    std::optional<QByteArray> next();
    // At the end of input: the last line when it had no line feed.
    std::optional<QByteArray> finish();

private:
    QByteArray pending_;
    qsizetype scanned_ = 0;
};

// One reply line (without its line feed).
QByteArray reply(const QJsonValue& id, const QJsonObject& result);
QByteArray replyError(const QJsonValue& id, int code, const QString& message);

// The protocol versions whose tool messages this server speaks; "initialize" echoes one of these
// and answers the newest it knows well to anything else.
QString negotiatedProtocolVersion(const QJsonValue& requested);

// The JSON-RPC side of the server: one request line in, at most one reply line out. Lines that
// are not requests, and notifications of unknown methods, get no reply.
class MessageLoop {
public:
    explicit MessageLoop(EndpointClient& client);
    std::optional<QByteArray> handleLine(const QByteArray& line);

private:
    EndpointClient& client_;
};

} // namespace larkspan::mcp
