/*
 * Turns raw input bytes into request lines, and a request line into at most one JSON-RPC reply.
 * Bytes go in through append(), next() is called until it yields nothing, and finish() hands out
 * the unterminated rest once the input has ended. handleLine() picks its branch by method name and
 * builds the answer through reply() or replyError(). The splitter keeps its buffer between calls;
 * the loop keeps only a reference to the client, which must outlive it.
 */
#include "message_loop.h"

#include "mcp_tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace larkspan::mcp {

namespace {

const QString fallbackProtocolVersion = QStringLiteral("2025-06-18");

// Compact output escapes line feeds inside strings, so a reply stays on one line whatever text it
// carries. The callers pass "result" or "error" as the key, so no reply holds both.
QByteArray envelope(const QJsonValue& id, const QString& key, const QJsonObject& payload)
{
    const QJsonObject object { { QStringLiteral("jsonrpc"), QStringLiteral("2.0") },
        { QStringLiteral("id"), id }, { key, payload } };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

void LineSplitter::append(const char* data, qsizetype size)
{
    pending_.append(data, size);
}

std::optional<QByteArray> LineSplitter::next()
{
    // The search resumes where the last one gave up, so a long line that arrives in pieces is not
    // rescanned. With "ab" held, scanned_ becomes 2; once "c\n" is appended, the search starts at
    // 2 and finds the end at 3.
    const qsizetype end = pending_.indexOf('\n', scanned_);
    if (end < 0) {
        scanned_ = pending_.size();
        return std::nullopt;
    }
    QByteArray line = pending_.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    pending_.remove(0, end + 1);
    // What is left after the cut has not been searched yet, so the next scan must start at 0.
    scanned_ = 0;
    return line;
}

// Call this only after next() has returned nothing, or complete lines still held would come out
// joined as one.
std::optional<QByteArray> LineSplitter::finish()
{
    if (pending_.isEmpty())
        return std::nullopt;
    QByteArray line = pending_;
    pending_.clear();
    scanned_ = 0;
    return line;
}

QByteArray reply(const QJsonValue& id, const QJsonObject& result)
{
    return envelope(id, QStringLiteral("result"), result);
}

QByteArray replyError(const QJsonValue& id, int code, const QString& message)
{
    return envelope(id, QStringLiteral("error"),
        { { QStringLiteral("code"), code }, { QStringLiteral("message"), message } });
}

QString negotiatedProtocolVersion(const QJsonValue& requested)
{
    static const QStringList spoken { QStringLiteral("2024-11-05"), QStringLiteral("2025-03-26"),
        QStringLiteral("2025-06-18"), QStringLiteral("2025-11-25") };
    // Echoing a version we do not speak would tell the client we agreed to it.
    if (requested.isString() && spoken.contains(requested.toString()))
        return requested.toString();
    return fallbackProtocolVersion;
}

MessageLoop::MessageLoop(EndpointClient& client)
    : client_(client)
{
}

std::optional<QByteArray> MessageLoop::handleLine(const QByteArray& line)
{
    if (line.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // A top-level JSON array, and so a batch of requests, is dropped just like malformed text.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject request = document.object();
    const QJsonValue methodValue = request.value(QStringLiteral("method"));
    if (!methodValue.isString())
        return std::nullopt;
    const QString method = methodValue.toString();

    // A null id counts as present and is echoed; the four known methods answer a missing id as 0.
    const bool hasId = request.contains(QStringLiteral("id"));
    const QJsonValue id = hasId ? request.value(QStringLiteral("id")) : QJsonValue(0);
    const QJsonValue paramsValue = request.value(QStringLiteral("params"));
    const QJsonObject params = paramsValue.isObject() ? paramsValue.toObject() : QJsonObject();

    if (method == QLatin1String("initialize")) {
        return reply(id,
            { { QStringLiteral("protocolVersion"),
                  negotiatedProtocolVersion(params.value(QStringLiteral("protocolVersion"))) },
                { QStringLiteral("capabilities"),
                    QJsonObject { { QStringLiteral("tools"), QJsonObject() } } },
                { QStringLiteral("serverInfo"),
                    QJsonObject { { QStringLiteral("name"), QStringLiteral("larkspan") },
                        { QStringLiteral("version"), QStringLiteral("1.0.0") } } } });
    }
    if (method == QLatin1String("ping"))
        return reply(id, QJsonObject());
    if (method == QLatin1String("tools/list"))
        return reply(id, { { QStringLiteral("tools"), tools() } });
    if (method == QLatin1String("tools/call")) {
        const QJsonValue name = params.value(QStringLiteral("name"));
        const QJsonValue arguments = params.value(QStringLiteral("arguments"));
        // A name or arguments of the wrong type become empty values, so the client still gets a
        // tool result and not a protocol error.
        return reply(id,
            callTool(name.isString() ? name.toString() : QString(),
                arguments.isObject() ? arguments.toObject() : QJsonObject(), client_));
    }
    // Without an id there is no request to address an error to.
    if (!hasId)
        return std::nullopt;
    return replyError(id, -32601, QStringLiteral("method not found: ") + method);
}

} // namespace larkspan::mcp
