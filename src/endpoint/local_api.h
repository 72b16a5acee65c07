#pragma once

#include "endpoint/routes.h"
#include "engine/result_records.h"
#include "platform/port_use.h"

#include <memory>
#include <optional>
#include <QString>

namespace larkspan {

class EndpointBackend;

// The local endpoint: HTTP/1.1 on 127.0.0.1 for the tools on this machine (the MCP server, the
// Stream Deck plug-in, the host's scripts). One request per connection, one reply, then the
// connection is closed. Connections are accepted and read on a few threads of the endpoint's
// own, which also answer what costs nothing (fixed replies, refusals, the saved messages'
// list); the other routes run on the endpoint's own pools, several at once.
class LocalAPI {
public:
    static constexpr quint16 port = localEndpointPort;

    struct Options {
        quint16 port = LocalAPI::port; // 0 takes any free port (tests)
        // A connection that has not delivered its whole request by then is closed unanswered;
        // so is one that will not take its reply.
        double stallTimeout = 10.0;
        ResultRecords* records = nullptr; // the shared records when none
        // While another socket holds the port, listening is tried again this often.
        double bindRetrySeconds = 3.0;
    };

    // Whether the endpoint listens, and why not when it does not.
    struct Status {
        enum class State { stopped, listening, waitingForPort, failed };
        State state = State::stopped;
        quint16 port = 0; // the port it listens on, or the one it asked for
        QString reason; // why it is not listening (waiting or failed)
        platform::PortUse holder = platform::PortUse::unknown; // what holds the port (waiting)

        // "Listening on 127.0.0.1:49317", "Not listening — …": one sentence for the diagnostics.
        QString sentence() const;
        // While waiting: what holds the port, as a clause ("another program listens on
        // 127.0.0.1:49317").
        QString holderClause() const;
    };

    // The application's endpoint, created on first use; never destroyed.
    static LocalAPI& shared();

    explicit LocalAPI(Options options);
    LocalAPI();
    ~LocalAPI(); // stops
    LocalAPI(const LocalAPI&) = delete;
    LocalAPI& operator=(const LocalAPI&) = delete;

    // Before start(): what the routes reach of the application, and the table to plug the
    // application's routes into.
    void setBackend(std::shared_ptr<EndpointBackend> backend);
    RouteTable& routes();

    // Main thread. Does nothing once started (until stop()); otherwise starts listening and returns once the
    // listener is up or has failed. A failure is logged, never returned. While another socket
    // holds the port (an outgoing connection may have it for a while: the port lies in the
    // range the system hands out to those) listening is tried again every bindRetrySeconds on
    // the main queue, with one log line for the wait and one once it listens.
    void start();
    // Stops listening (or waiting for the port) and closes every open connection.
    void stop();

    bool isListening() const;
    Status status() const; // any thread

    // The endpoint the application runs, for its diagnostics: set at start-up, cleared when it
    // ends. None before.
    static void setApplicationEndpoint(LocalAPI* endpoint);
    static std::optional<Status> applicationStatus();
    quint16 serverPort() const; // 0 when not listening
    // Connections accepted and not yet closed.
    int openConnections() const;

    // The result records the application's operations write and "/result?id=" serves.
    static void record(const QString& id, bool ok, const QString& message);
    static std::optional<ResultRecord> result(const QString& id);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace larkspan
