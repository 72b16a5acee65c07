#include "endpoint_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace larkspan::mcp {

namespace {

constexpr int launchProbes = 40;
constexpr double launchProbeInterval = 0.25;
constexpr int resultPolls = 100;
constexpr double resultPollInterval = 0.3;

} // namespace

QString encodeQueryValue(const QString& text)
{
    // QByteArray's percent-encoding leaves exactly the unreserved characters alone.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString encodeResultId(const QString& id)
{
    // pchar minus the unreserved characters (already kept), plus "/" and "?".
    return QString::fromLatin1(id.toUtf8().toPercentEncoding("!$&'()*+,;=:@/?"));
}

std::optional<QJsonObject> answerFromBody(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return QJsonObject { { QStringLiteral("array"), doc.array() } };
    return std::nullopt;
}

EndpointClient::Reach EndpointClient::ensureAppRunning()
{
    // Any answer at all, an error object included, means the application is up.
    if (http(QStringLiteral("GET"), QStringLiteral("/health")))
        return Reach::running;
    if (!launchApp())
        return Reach::noSession;
    for (int probe = 0; probe < launchProbes; ++probe) {
        sleepFor(launchProbeInterval);
        if (http(QStringLiteral("GET"), QStringLiteral("/health")))
            return Reach::running;
    }
    return Reach::unreachable;
}

Outcome EndpointClient::awaitResult(const QString& id, double fired)
{
    const QString path = QStringLiteral("/result?id=") + encodeResultId(id);
    for (int poll = 0; poll < resultPolls; ++poll) {
        sleepFor(resultPollInterval);
        const auto answer = http(QStringLiteral("GET"), path);
        if (!answer)
            continue;
        const QJsonValue ts = answer->value(QStringLiteral("ts"));
        // A record stamped at or before the moment we fired belongs to an earlier operation
        // under the same id.
        if (!ts.isDouble() || !(ts.toDouble() > fired))
            continue;
        const QJsonValue ok = answer->value(QStringLiteral("ok"));
        const QJsonValue message = answer->value(QStringLiteral("message"));
        return { ok.isBool() && ok.toBool(), message.isString() ? message.toString() : QString() };
    }
    return { false, QStringLiteral("Larkspan didn't report a result within 30 seconds") };
}

} // namespace larkspan::mcp
