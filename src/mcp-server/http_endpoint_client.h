#pragma once

#include "endpoint_client.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace larkspan::mcp {

// The application's local endpoint listens on this loopback port.
inline constexpr std::uint16_t defaultEndpointPort = 49317;

// The port to reach: LARKSPAN_ENDPOINT_PORT when it holds a port number (tests run their own
// stand-in endpoint there), else the shipped port.
std::uint16_t endpointPort(const QProcessEnvironment& environment);

// The request as it goes on the wire. The Host header names the loopback address and the port,
// and no Origin or Sec-Fetch-Site header is sent: that is what the endpoint admits from tools.
QByteArray requestBytes(
    const QString& method, const QString& path, std::uint16_t port, const std::optional<QByteArray>& body);

// A reply read so far. `complete` once the announced length (or the last chunk) has arrived, or
// once the peer has closed a reply without a length.
struct HttpReply {
    enum class State { incomplete, complete, invalid };
    State state = State::incomplete;
    QByteArray body;
};
HttpReply parseHttpReply(const QByteArray& raw, bool peerClosed);

// The real client: plain HTTP over a loopback TCP socket, blocking the one thread.
class HttpEndpointClient : public EndpointClient {
public:
    // `launcher` starts the application; false when it found no session to start it in.
    HttpEndpointClient(std::uint16_t port, std::function<bool()> launcher);

    std::optional<QJsonObject> http(const QString& method, const QString& path,
        const std::optional<QJsonObject>& json = std::nullopt, double timeoutSeconds = 10) override;
    void sleepFor(double seconds) override;
    double now() const override;
    bool launchApp() override;

private:
    std::uint16_t port_;
    std::function<bool()> launcher_;
};

} // namespace larkspan::mcp
