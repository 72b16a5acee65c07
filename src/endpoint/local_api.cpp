#include "endpoint/local_api.h"

#include "endpoint/endpoint_backend.h"
#include "endpoint/http_reply.h"
#include "endpoint/http_request.h"
#include "engine/event_log.h"
#include "platform/dispatch.h"
#include "platform/stream_connection.h"
#include "platform/stream_server.h"
#include "platform/thread_priority.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <utility>
#include <vector>

namespace larkspan {

namespace {

constexpr double resourceRetrySeconds = 0.25;
constexpr int listenBacklog = 1024;

void logWarning(const QString& reason)
{
    eventLog::log(QStringLiteral("localapi"), QStringLiteral("WARN"), 0, reason);
}

class Reader;

// The endpoint's own threads for the routes' work, apart from the application's shared pool
// (agent starts, downloads) so neither waits for the other; vault searches and imports have a
// smaller pool of their own so a burst of them leaves cores for everything else. Made on first
// use and never destroyed: work still running when an endpoint stops finishes on them.
QThreadPool& makePool(const char* name, int threads)
{
    auto* pool = new QThreadPool;
    pool->setObjectName(QString::fromLatin1(name));
    pool->setMaxThreadCount(threads);
    return *pool;
}

QThreadPool& routePool()
{
    static QThreadPool& pool = makePool("larkspan.localapi.routes", 8);
    return pool;
}

QThreadPool& slowPool()
{
    static QThreadPool& pool
        = makePool("larkspan.localapi.vault", std::max(2, QThread::idealThreadCount() / 2));
    return pool;
}

// Threads that accept and read connections: one per core, at most four. Most of a connection's
// cost is the kernel's (accepting, sending, closing), and it is paid on the thread that makes
// the call, so one thread would hold every client to a single core.
int readingThreads()
{
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

// What a request's work on the pool needs, shared with it so a stopped or destroyed endpoint
// never leaves the work holding a dangling pointer.
struct Shared {
    RouteTable routes;
    std::shared_ptr<EndpointBackend> backend;
    ResultRecords* records = nullptr;
    std::atomic<int> connections { 0 };

    // Set (under the lock) before the reading threads' objects are destroyed, so work that
    // finishes later drops its reply instead of posting to a deleted object.
    std::mutex mutex;
    bool stopped = false;
};

QByteArray replyBytes(const EndpointReply& answer)
{
    return http::reply(answer.body, answer.readableByPages);
}

void postReply(Shared& shared, Reader* reader, quint64 id, const std::optional<QByteArray>& reply);

// One accepted connection: gathers its request, answers it or hands it to a pool, writes the
// reply.
class Connection {
public:
    Connection(platform::StreamLoop& loop, int descriptor, quint64 id, std::shared_ptr<Shared> shared,
        double stallTimeout, Reader* owner)
        : owner_(owner)
        , id_(id)
        , shared_(std::move(shared))
        , stream_(loop, descriptor)
        , stallTimeout_(stallTimeout)
    {
        ++shared_->connections;
        stream_.setHandlers([this] { readAvailable(); }, [this] { retire(); });
        // One deadline for the whole request, from the moment it was accepted: bytes that keep
        // trickling in never put it off.
        stream_.abortAfter(stallTimeout_);
    }
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A client writes its request the moment it has connected, so it is usually waiting
    // already: read it now rather than after another turn of the loop.
    void start() { readAvailable(); }

    void deliver(const std::optional<QByteArray>& reply)
    {
        if (!reply) {
            stream_.abort();
            return;
        }
        stream_.sendAndClose(*reply);
        // A peer that will not take its reply is dropped like one that will not send.
        if (stream_.isOpen())
            stream_.abortAfter(stallTimeout_);
    }

private:
    // One bounded read per wake-up, then back to the loop: the descriptor stays readable,
    // so the loop wakes us again, and in between it serves the other connections and fires the
    // deadline however fast a peer trickles its bytes.
    void readAvailable()
    {
        if (processing_)
            return;
        const auto chunk = stream_.read(http::readChunkBytes);
        if (chunk.pending)
            return;
        switch (reader_.add(chunk.bytes, chunk.finished, chunk.failed)) {
        case http::ReadStep::dropOversized:
            stream_.abort();
            return;
        case http::ReadStep::process:
            process();
            return;
        case http::ReadStep::readMore:
            stream_.watchReading();
            return;
        }
    }

    void process();
    void retire();

    Reader* owner_;
    quint64 id_;
    std::shared_ptr<Shared> shared_;
    platform::StreamConnection stream_;
    double stallTimeout_;
    http::RequestReader reader_;
    bool processing_ = false;
};

// One reading thread's share of the connections: it reads them, answers what costs nothing,
// and writes the replies the pools send back. Accepting, reading and closing are mostly the
// kernel's work, so several of these keep many clients at once from queueing behind one core.
class Reader : public platform::StreamServer::Share {
public:
    Reader(std::shared_ptr<Shared> shared, platform::StreamLoop& loop, double stallTimeout)
        : shared_(std::move(shared))
        , loop_(loop)
        , stallTimeout_(stallTimeout)
    {
    }
    ~Reader() override
    {
        // Closed here, while the table they leave is still alive.
        const auto open = connections_;
        for (Connection* connection : open)
            delete connection;
    }

    void accepted(int descriptor) override
    {
        const quint64 id = nextId_++;
        auto* connection = new Connection(loop_, descriptor, id, shared_, stallTimeout_, this);
        connections_.insert(id, connection);
        connection->start();
    }

    // Any thread, while the endpoint has not stopped (Shared::mutex): a reply for a connection.
    void post(quint64 id, const std::optional<QByteArray>& reply)
    {
        loop_.post([this, id, reply] { deliver(id, reply); });
    }

    void deliver(quint64 id, const std::optional<QByteArray>& reply)
    {
        if (Connection* connection = connections_.value(id))
            connection->deliver(reply);
    }

    // A closed connection, deleted once the loop is back here (it may still be on the stack
    // now). Those that close in one turn of the loop go together.
    void retire(Connection* connection)
    {
        retired_.push_back(connection);
        if (retired_.size() == 1)
            loop_.later([this] { deleteRetired(); });
    }

    void forget(quint64 id) { connections_.remove(id); }

private:
    void deleteRetired()
    {
        const std::vector<Connection*> retired = std::move(retired_);
        retired_.clear();
        for (Connection* connection : retired)
            delete connection;
    }

    std::shared_ptr<Shared> shared_;
    platform::StreamLoop& loop_;
    double stallTimeout_;
    quint64 nextId_ = 1;
    // Every connection not yet deleted, retired ones included; each leaves when deleted.
    QHash<quint64, Connection*> connections_;
    std::vector<Connection*> retired_;
};

Connection::~Connection()
{
    owner_->forget(id_);
    --shared_->connections;
}

void Connection::retire()
{
    owner_->retire(this);
}

// Runs a decided request's route on the lane it names and sends the reply back to its reader.
void answerOnPool(const std::shared_ptr<Shared>& shared, Reader* owner, quint64 id, http::HttpRequest request,
    const RouteTable::Decision& decision)
{
    const bool slow = decision.lane == RouteLane::slow;
    QThreadPool& pool = slow ? slowPool() : routePool();
    pool.start([shared, owner, id, request = std::move(request), decision, slow] {
        // A burst of vault searches may fill every core; the threads that read and answer the
        // other requests go first.
        if (slow)
            platform::lowerThisThreadsPriority();
        const EndpointReply answer
            = shared->routes.finish(decision, request, shared->backend.get(), *shared->records);
        postReply(*shared, owner, id, replyBytes(answer));
    });
}

void Connection::process()
{
    processing_ = true;
    stream_.stopReading();
    stream_.clearDeadline();
    QByteArray raw = reader_.take();
    // A small request is parsed and guarded here, and answered here when that costs nothing (a
    // fixed reply, a refusal); a large one is parsed on the pool, so no request holds up the
    // reading of the others for longer than a small one does.
    if (raw.size() > http::readChunkBytes) {
        routePool().start([shared = shared_, owner = owner_, id = id_, raw = std::move(raw)] {
            auto request = http::parseRequest(raw);
            if (!request) {
                postReply(*shared, owner, id, std::nullopt);
                return;
            }
            const RouteTable::Decision decision = shared->routes.decide(*request, shared->backend.get());
            if (decision.lane == RouteLane::slow) {
                answerOnPool(shared, owner, id, std::move(*request), decision);
                return;
            }
            const EndpointReply answer
                = shared->routes.finish(decision, *request, shared->backend.get(), *shared->records);
            postReply(*shared, owner, id, replyBytes(answer));
        });
        return;
    }
    auto request = http::parseRequest(raw);
    if (!request) {
        stream_.abort();
        return;
    }
    const RouteTable::Decision decision = shared_->routes.decide(*request, shared_->backend.get());
    if (decision.lane == RouteLane::reader) {
        deliver(replyBytes(
            shared_->routes.finish(decision, *request, shared_->backend.get(), *shared_->records)));
        return;
    }
    answerOnPool(shared_, owner_, id_, std::move(*request), decision);
}

void postReply(Shared& shared, Reader* reader, quint64 id, const std::optional<QByteArray>& reply)
{
    std::lock_guard lock(shared.mutex);
    if (!shared.stopped)
        reader->post(id, reply);
}

// The endpoint the application runs, for its diagnostics.
std::mutex applicationMutex;
LocalAPI* applicationEndpoint = nullptr;

} // namespace

struct LocalAPI::Impl {
    // Binds and starts serving; false when it did not listen (the status says why).
    bool tryListen();
    void retryLater();
    void setStatus(Status::State state, quint16 port, const QString& reason,
        platform::PortUse holder = platform::PortUse::unknown);

    Options options;
    RouteTable routes;
    std::shared_ptr<EndpointBackend> backend;
    bool started = false;
    dispatch::Cancellable retry;

    mutable std::mutex statusMutex;
    Status status;

    std::shared_ptr<Shared> shared;
    // Stays stored once started, even after accepting has failed for good: a later start()
    // does nothing.
    std::unique_ptr<platform::StreamServer> server;
    std::atomic<quint16> listeningPort { 0 };
};

LocalAPI& LocalAPI::shared()
{
    static LocalAPI* api = new LocalAPI;
    return *api;
}

LocalAPI::LocalAPI(Options options)
    : d(std::make_unique<Impl>())
{
    d->options = options;
}

LocalAPI::LocalAPI()
    : LocalAPI(Options {})
{
}

LocalAPI::~LocalAPI()
{
    {
        std::lock_guard lock(applicationMutex);
        if (applicationEndpoint == this)
            applicationEndpoint = nullptr;
    }
    stop();
}

void LocalAPI::setBackend(std::shared_ptr<EndpointBackend> backend)
{
    d->backend = std::move(backend);
}

RouteTable& LocalAPI::routes()
{
    return d->routes;
}

void LocalAPI::start()
{
    if (d->started)
        return;
    d->started = true;
    if (d->tryListen())
        return;
    const Status now = status();
    if (now.state != Status::State::waitingForPort)
        return;
    // Only the first failure and the eventual success are logged, not every attempt.
    logWarning(QStringLiteral("could not start local endpoint: ") + now.holderClause()
        + QStringLiteral(" — trying again every %1 s until it is free").arg(d->options.bindRetrySeconds));
    d->retryLater();
}

void LocalAPI::Impl::retryLater()
{
    // Main queue: cancelled by stop(), which the destructor calls, before this Impl goes away.
    retry = dispatch::main().after(options.bindRetrySeconds, [this] {
        if (tryListen()) {
            eventLog::log(QStringLiteral("localapi"), QStringLiteral("INFO"), 0,
                QStringLiteral("local endpoint listening on 127.0.0.1:") + QString::number(listeningPort)
                    + QStringLiteral(" now that its port is free"));
            return;
        }
        std::unique_lock lock(statusMutex);
        const bool waiting = status.state == Status::State::waitingForPort;
        lock.unlock();
        if (waiting)
            retryLater();
    });
}

bool LocalAPI::Impl::tryListen()
{
    auto shared = std::make_shared<Shared>();
    shared->routes = routes;
    shared->backend = backend;
    shared->records = options.records ? options.records : &ResultRecords::shared();

    platform::StreamServer::Options serverOptions;
    serverOptions.port = options.port;
    // Qt's default queue of 50 overflows when a few hundred clients connect at once, and each
    // dropped connection costs its client a one-second retry.
    serverOptions.backlog = listenBacklog;
    serverOptions.threads = readingThreads();
    serverOptions.threadName = QStringLiteral("localapi.read");
    serverOptions.resourceRetry = resourceRetrySeconds;
    auto made = std::make_unique<platform::StreamServer>();
    const double stallTimeout = options.stallTimeout;
    const QString failure = made->listen(
        serverOptions,
        [shared, stallTimeout](
            platform::StreamLoop& loop) { return std::make_unique<Reader>(shared, loop, stallTimeout); },
        [this](const QString& reason) {
            setStatus(Status::State::failed, options.port, reason);
            logWarning(QStringLiteral("local endpoint unavailable: ") + reason);
        });
    if (!failure.isEmpty()) {
        // What holds the port is looked up on every try: a closing connection's hold may end and
        // another program may start listening meanwhile.
        if (made->addressInUse())
            setStatus(Status::State::waitingForPort, options.port, failure, platform::portUse(options.port));
        else
            setStatus(Status::State::failed, options.port, failure);
        if (!made->addressInUse())
            logWarning(QStringLiteral("could not start local endpoint: ") + failure);
        return false;
    }
    listeningPort = made->port();
    this->shared = std::move(shared);
    server = std::move(made);
    setStatus(Status::State::listening, listeningPort, {});
    return true;
}

void LocalAPI::Impl::setStatus(
    Status::State state, quint16 port, const QString& reason, platform::PortUse holder)
{
    std::lock_guard lock(statusMutex);
    status = { state, port, reason, holder };
}

void LocalAPI::stop()
{
    d->retry.cancel();
    // A later start() listens afresh.
    const bool wasStarted = std::exchange(d->started, false);
    if (!d->server) {
        if (wasStarted)
            d->setStatus(Status::State::stopped, d->options.port, {});
        return;
    }
    {
        std::lock_guard lock(d->shared->mutex);
        d->shared->stopped = true;
    }
    // Each reading thread closes its connections unanswered on its way out.
    d->server->stop();
    d->server.reset();
    d->listeningPort = 0;
    d->setStatus(Status::State::stopped, d->options.port, {});
}

LocalAPI::Status LocalAPI::status() const
{
    std::lock_guard lock(d->statusMutex);
    return d->status;
}

QString LocalAPI::Status::sentence() const
{
    const QString address = QStringLiteral("127.0.0.1:") + QString::number(port);
    switch (state) {
    case State::listening:
        return QStringLiteral("Listening on ") + address;
    case State::waitingForPort:
        return QStringLiteral("Not listening — ") + holderClause()
            + QStringLiteral("; Larkspan tries again every few seconds");
    case State::failed:
        return QStringLiteral("Not listening — ") + reason;
    case State::stopped:
        break;
    }
    return QStringLiteral("Not listening — not started");
}

QString LocalAPI::Status::holderClause() const
{
    const QString number = QString::number(port);
    const QString address = QStringLiteral("127.0.0.1:") + number;
    switch (holder) {
    case platform::PortUse::listening:
        return QStringLiteral("another program listens on ") + address;
    case platform::PortUse::connection:
        return QStringLiteral("an outgoing connection from this computer uses port ") + number
            + QStringLiteral(" for now (Linux lends ports in this range to outgoing connections)");
    case platform::PortUse::notClosedYet:
        return QStringLiteral("a connection another program has not closed yet holds port ") + number
            + QStringLiteral(" until that program closes it");
    case platform::PortUse::ending:
        return QStringLiteral("a connection that is closing holds port ") + number
            + QStringLiteral(" for now");
    case platform::PortUse::closing:
        return QStringLiteral("a connection that just closed holds port ") + number
            + QStringLiteral(" for up to a minute more");
    case platform::PortUse::unknown:
        break;
    }
    return address + QStringLiteral(" is in use (") + reason + u')';
}

void LocalAPI::setApplicationEndpoint(LocalAPI* endpoint)
{
    std::lock_guard lock(applicationMutex);
    applicationEndpoint = endpoint;
}

std::optional<LocalAPI::Status> LocalAPI::applicationStatus()
{
    std::lock_guard lock(applicationMutex);
    if (!applicationEndpoint)
        return std::nullopt;
    return applicationEndpoint->status();
}

bool LocalAPI::isListening() const
{
    return d->listeningPort != 0;
}

quint16 LocalAPI::serverPort() const
{
    return d->listeningPort;
}

int LocalAPI::openConnections() const
{
    return d->shared ? d->shared->connections.load() : 0;
}

void LocalAPI::record(const QString& id, bool ok, const QString& message)
{
    ResultRecords::shared().record(id, ok, message);
}

std::optional<ResultRecord> LocalAPI::result(const QString& id)
{
    return ResultRecords::shared().result(id);
}

} // namespace larkspan
