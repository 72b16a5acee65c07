#pragma once

#include <optional>
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace larkspan::mcp {

// The outcome of a send or host control, as the application recorded it.
struct Outcome {
    bool ok = false;
    QString message;
};

// The vault search query: only the RFC 3986 unreserved characters stay as they are, so a space
// becomes %20 and a slash %2F.
QString encodeQueryValue(const QString& text);
// A result id: everything RFC 3986 allows in a query stays (slashes included); the rest,
// spaces and percent signs among them, is escaped.
QString encodeResultId(const QString& id);

// The endpoint's answer from a reply body: a JSON object as it is, a JSON array as {"array": …},
// anything else (nothing, text that is not JSON, a bare string or number) as no answer.
std::optional<QJsonObject> answerFromBody(const QByteArray& body);

// The tool server's only way to the application. The transport, the clock and the start of the
// application are virtual so the tools can be exercised without sockets or real waiting.
class EndpointClient {
public:
    virtual ~EndpointClient() = default;

    // One blocking request; the answer, or nothing on any transport problem or time-out.
    virtual std::optional<QJsonObject> http(const QString& method, const QString& path,
        const std::optional<QJsonObject>& json = std::nullopt, double timeoutSeconds = 10)
        = 0;
    virtual void sleepFor(double seconds) = 0;
    // Seconds since 1970, fractional.
    virtual double now() const = 0;
    // Starts the application in the background, in the host's desktop session. False when no
    // session was found and so nothing was started; a start that fails is not reported (the
    // probes that follow find it out).
    virtual bool launchApp() = 0;

    enum class Reach { running, noSession, unreachable };
    // Whether the application answers, starting it first when it does not: running; noSession
    // when there was no desktop session to start it in; unreachable when it was started and
    // never answered.
    Reach ensureAppRunning();
    // Polls the result record of a posted operation until one newer than `fired` shows up.
    Outcome awaitResult(const QString& id, double fired);
};

} // namespace larkspan::mcp
