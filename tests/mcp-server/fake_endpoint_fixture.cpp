/*
 * Plays the endpoint from memory: http() logs each request with the virtual time, then answers GET
 * /health from the up-state and the rest from the handler table. A test therefore fills the table
 * and sets the flags first, and reads the log afterwards. launchApp() and http() share upAt and
 * the clock, which only sleepFor() moves.
 */
#include "fake_endpoint_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace larkspan::mcp::testing {

void FakeEndpoint::answer(const QString& method, const QString& path, std::optional<QJsonObject> reply)
{
    on(method, path, [reply](const RecordedRequest&) { return reply; });
}

void FakeEndpoint::on(const QString& method, const QString& path, Handler handler)
{
    // A second handler for the same key, such as "GET /vault?q=a", replaces the first.
    handlers_.insert(method + QLatin1Char(' ') + path, std::move(handler));
}

std::optional<QJsonObject> FakeEndpoint::http(
    const QString& method, const QString& path, const std::optional<QJsonObject>& json, double timeoutSeconds)
{
    const RecordedRequest request { method, path, json, timeoutSeconds, now_ };
    // Logged before any lookup, so a request that gets no answer is still counted.
    log_.append(request);
    if (method == QLatin1String("GET") && path == QLatin1String("/health")) {
        if (appUp || (upAt && now_ >= *upAt))
            return QJsonObject { { QStringLiteral("app"), QStringLiteral("Larkspan") },
                { QStringLiteral("ok"), true } };
        return std::nullopt;
    }
    const auto handler = handlers_.constFind(method + QLatin1Char(' ') + path);
    if (handler == handlers_.constEnd())
        return std::nullopt;
    return (*handler)(request);
}

bool FakeEndpoint::launchApp()
{
    ++launches;
    if (!sessionFound)
        return false;
    // With 0.6 set and appUp false, /health stays silent until sleeping has moved the clock 0.6 s
    // past the launch.
    if (upAfterLaunch)
        upAt = now_ + *upAfterLaunch;
    return true;
}

QList<RecordedRequest> FakeEndpoint::requests() const
{
    QList<RecordedRequest> result;
    for (const auto& request : log_) {
        if (request.path != QLatin1String("/health"))
            result.append(request);
    }
    return result;
}

int FakeEndpoint::healthProbes() const
{
    int count = 0;
    for (const auto& request : log_)
        count += request.path == QLatin1String("/health") ? 1 : 0;
    return count;
}

QJsonObject parseObject(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

QString resultText(const QJsonObject& toolResult)
{
    const QJsonArray content = toolResult.value(QStringLiteral("content")).toArray();
    // Any other count comes back as text such as "<0 content items>", which then shows in the
    // failed comparison.
    return content.size() == 1 ? content.first().toObject().value(QStringLiteral("text")).toString()
                               : QStringLiteral("<%1 content items>").arg(content.size());
}

bool resultIsError(const QJsonObject& toolResult)
{
    return toolResult.value(QStringLiteral("isError")).toBool();
}

} // namespace larkspan::mcp::testing
