#pragma once

#include "endpoint_client.h"

#include <functional>
#include <optional>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

namespace larkspan::mcp::testing {

struct RecordedRequest {
    QString method;
    QString path;
    std::optional<QJsonObject> body;
    double timeout = 0;
    double at = 0; // virtual time when it was sent
};

// An endpoint without sockets or real time: answers come from a table, sleeping moves a virtual
// clock, and "launching" the application only counts and may bring /health up later.
class FakeEndpoint : public EndpointClient {
public:
    using Handler = std::function<std::optional<QJsonObject>(const RecordedRequest&)>;

    static constexpr double startTime = 1'700'000'000.0;

    // The answer to `method path` (the path exactly, query included).
    void answer(const QString& method, const QString& path, std::optional<QJsonObject> reply);
    void on(const QString& method, const QString& path, Handler handler);

    // /health answers while the application is up, or once the virtual clock reaches upAt.
    bool appUp = true;
    std::optional<double> upAt;
    // Delay after a launch until /health answers; none = the launch never brings it up.
    std::optional<double> upAfterLaunch;
    int launches = 0;
    // Whether a launch finds a desktop session to start the application in.
    bool sessionFound = true;

    std::optional<QJsonObject> http(const QString& method, const QString& path,
        const std::optional<QJsonObject>& json = std::nullopt, double timeoutSeconds = 10) override;
    void sleepFor(double seconds) override { now_ += seconds; }
    double now() const override { return now_; }
    bool launchApp() override;

    // Every request but the /health probes.
    QList<RecordedRequest> requests() const;
    int healthProbes() const;

private:
    double now_ = startTime;
    QMap<QString, Handler> handlers_;
    QList<RecordedRequest> log_;
};

QJsonObject parseObject(const char* json);
// The single text of a tool result, and its isError flag.
QString resultText(const QJsonObject& toolResult);
bool resultIsError(const QJsonObject& toolResult);

} // namespace larkspan::mcp::testing
