#pragma once

#include "endpoint/http_request.h"

#include <functional>
#include <optional>
#include <QByteArray>
#include <QList>
#include <QString>

namespace larkspan {

class EndpointBackend;
class ResultRecords;

// The endpoint's TCP port, and the one the same-machine guard expects in the Host header.
inline constexpr quint16 localEndpointPort = 49317;

struct EndpointReply {
    QByteArray body;
    bool readableByPages = false; // adds the cross-origin header: only the open routes
};

// Which refusal a route answers while agent access is off.
enum class AgentGate {
    none,
    vault,
    producer,
    brief, // "agent access off"
};

// Where a route's handler runs. The reading thread answers what costs next to nothing, so a
// health check never queues behind work; the slow lane keeps vault searches and imports, which
// can take tens of milliseconds each, from holding up the other routes.
enum class RouteLane {
    reader,
    pool,
    slow,
};

struct RouteContext {
    const http::HttpRequest& request;
    EndpointBackend* backend; // never null when the route has an agent gate
    ResultRecords& records;
};
using RouteHandler = std::function<QByteArray(const RouteContext&)>;

// Every route of the endpoint with how it is matched, whether it is open to any caller, which
// refusal it answers while agent access is off, and on which lane its handler runs. Handlers
// run on the endpoint's threads, several at once; the table is read-only once the endpoint has
// started.
class RouteTable {
    enum class Match {
        exact,
        prefix, // the path begins with the declared text
        exactOrQuery, // the declared path, or it followed by "?" and a query
    };
    struct Route {
        QString method;
        QString path;
        Match match;
        bool open;
        AgentGate gate;
        RouteLane lane;
        RouteHandler handler;
    };

public:
    // The routes that need nothing but the result records and fixed data come with their
    // handlers; those that drive the rest of the application are plugged in by it.
    RouteTable();

    // Gives the declared route `method` + `path` (as the table names it: "/vault", "/send", …)
    // its handler. False when the table declares no such route.
    bool plug(const QString& method, const QString& path, RouteHandler handler);

    // One request classified and guarded: either its reply is already known (the guard's
    // refusal, a refusal while agent access is off, "not found") or a route's handler makes it,
    // on the route's lane. backend may be null: agent access then counts as off. Cheap: reads
    // the agent-access switch and nothing else of the backend.
    struct Decision {
        std::optional<EndpointReply> reply;
        RouteLane lane = RouteLane::reader;
        const Route* route = nullptr;
    };
    Decision decide(const http::HttpRequest& request, EndpointBackend* backend) const;
    // The reply of a decided request: runs the route's handler when there is one to run.
    EndpointReply finish(const Decision& decision, const http::HttpRequest& request, EndpointBackend* backend,
        ResultRecords& records) const;
    // Both at once.
    EndpointReply answer(
        const http::HttpRequest& request, EndpointBackend* backend, ResultRecords& records) const;

    // A GET of "/health", "/presets", "/actions" or a path beginning "/result?id=": answered
    // for any caller, without the guard.
    bool isOpen(const http::HttpRequest& request) const;

    // The port the guard expects in the Host header: the endpoint's own unless the application
    // listens on another one.
    void setTrustedPort(quint16 port) { trustedPort_ = port; }

private:
    static bool matches(const Route& route, const http::HttpRequest& request);
    const Route* find(const http::HttpRequest& request) const;

    QList<Route> routes_;
    quint16 trustedPort_ = localEndpointPort;
};

namespace routes {

// GET "/actions": the offered host actions as [{"id","label"}].
QByteArray actionsJSON();
// GET "/result?id=…": the record under the id in the path, or "{}".
QByteArray resultJSON(const QString& path, const ResultRecords& records);

} // namespace routes
} // namespace larkspan
