#include "endpoint/local_api.h"

#include "endpoint/endpoint_backend.h"
#include "endpoint/http_reply.h"
#include "endpoint/http_request.h"
#include "engine/event_log.h"
#include "platform/stream_connection.h"

#include <atomic>
#include <mutex>
#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace larkspan {

namespace {

constexpr int resourceRetryMs = 250;
constexpr int listenBacklog = 1024;

void logWarning(const QString& reason)
{
    eventLog::log(QStringLiteral("localapi"), QStringLiteral("WARN"), 0, reason);
}

class Listener;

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

// What a request's work on the pool needs, shared with it so a stopped or destroyed endpoint
// never leaves the work holding a dangling pointer.
struct Shared {
    RouteTable routes;
    std::shared_ptr<EndpointBackend> backend;
    ResultRecords* records = nullptr;
    std::atomic<int> connections { 0 };

    // The listener while it runs; cleared (under the lock) before it is destroyed, so work that
    // finishes later drops its reply instead of posting to a deleted object.
    std::mutex mutex;
    Listener* listener = nullptr;
};

QByteArray replyBytes(const EndpointReply& answer)
{
    return http::reply(answer.body, answer.readableByPages);
}

EndpointReply answerOf(const Shared& shared, const http::HttpRequest& request)
{
    return shared.routes.answer(request, shared.backend.get(), *shared.records);
}

void postReply(Shared& shared, quint64 id, const std::optional<QByteArray>& reply);

// One accepted connection: gathers its request, answers it or hands it to a pool, writes the
// reply.
class Connection : public QObject {
public:
    Connection(
        qintptr descriptor, quint64 id, std::shared_ptr<Shared> shared, double stallTimeout, QObject* parent)
        : QObject(parent)
        , id_(id)
        , shared_(std::move(shared))
        , stream_(new platform::StreamConnection(descriptor, this))
        , stallTimeoutMs_(std::max(1, static_cast<int>(stallTimeout * 1000.0)))
    {
        ++shared_->connections;
        connect(stream_, &platform::StreamConnection::readyRead, this, &Connection::readAvailable);
        connect(stream_, &platform::StreamConnection::closed, this, &QObject::deleteLater);
        stall_.setSingleShot(true);
        connect(&stall_, &QTimer::timeout, stream_, &platform::StreamConnection::abort);
        // One deadline for the whole request, from the moment it was accepted: bytes that keep
        // trickling in never put it off.
        stall_.setTimerType(Qt::PreciseTimer);
        stall_.start(stallTimeoutMs_);
    }
    ~Connection() override { --shared_->connections; }

    void deliver(const std::optional<QByteArray>& reply)
    {
        if (!reply) {
            stream_->abort();
            return;
        }
        // A peer that will not take its reply is dropped like one that will not send.
        stall_.start(stallTimeoutMs_);
        stream_->sendAndClose(*reply);
    }

private:
    // One bounded read per wake-up, then back to the event loop: the descriptor stays readable,
    // so the loop wakes us again, and in between it serves the other connections and fires the
    // deadline however fast a peer trickles its bytes.
    void readAvailable()
    {
        if (processing_)
            return;
        const auto chunk = stream_->read(http::readChunkBytes);
        if (chunk.pending)
            return;
        switch (reader_.add(chunk.bytes, chunk.finished, chunk.failed)) {
        case http::ReadStep::dropOversized:
            stream_->abort();
            return;
        case http::ReadStep::process:
            process();
            return;
        case http::ReadStep::readMore:
            return;
        }
    }

    void process();

    quint64 id_;
    std::shared_ptr<Shared> shared_;
    platform::StreamConnection* stream_;
    int stallTimeoutMs_;
    QTimer stall_;
    http::RequestReader reader_;
    bool processing_ = false;
};

class Listener : public QTcpServer {
public:
    Listener(std::shared_ptr<Shared> shared, double stallTimeout)
        : shared_(std::move(shared))
        , stallTimeout_(stallTimeout)
    {
    }
    ~Listener() override
    {
        // Closed here, while the table they leave is still alive.
        const auto open = connections_;
        for (const QPointer<Connection>& connection : open)
            delete connection.data();
    }

    void deliver(quint64 id, const std::optional<QByteArray>& reply)
    {
        if (Connection* connection = connections_.value(id))
            connection->deliver(reply);
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        const quint64 id = nextId_++;
        auto* connection = new Connection(descriptor, id, shared_, stallTimeout_, this);
        connections_.insert(id, connection);
        connect(connection, &QObject::destroyed, this, [this, id] { connections_.remove(id); });
    }

private:
    std::shared_ptr<Shared> shared_;
    double stallTimeout_;
    quint64 nextId_ = 1;
    QHash<quint64, QPointer<Connection>> connections_;
};

void Connection::process()
{
    processing_ = true;
    stream_->stopReading();
    stall_.stop();
    QByteArray raw = reader_.take();
    // A small request is parsed and guarded here, and answered here when that costs nothing (a
    // fixed reply, a refusal); a large one is parsed on the pool, so no request holds up the
    // reading of the others for longer than a small one does.
    if (raw.size() > http::readChunkBytes) {
        routePool().start([shared = shared_, id = id_, raw = std::move(raw)] {
            const auto request = http::parseRequest(raw);
            postReply(
                *shared, id, request ? std::optional(replyBytes(answerOf(*shared, *request))) : std::nullopt);
        });
        return;
    }
    const auto request = http::parseRequest(raw);
    if (!request) {
        stream_->abort();
        return;
    }
    const RouteTable::Decision decision = shared_->routes.decide(*request, shared_->backend.get());
    if (decision.lane == RouteLane::reader) {
        deliver(replyBytes(
            shared_->routes.finish(decision, *request, shared_->backend.get(), *shared_->records)));
        return;
    }
    QThreadPool& pool = decision.lane == RouteLane::slow ? slowPool() : routePool();
    pool.start([shared = shared_, id = id_, request = *request, decision] {
        const EndpointReply answer
            = shared->routes.finish(decision, request, shared->backend.get(), *shared->records);
        postReply(*shared, id, replyBytes(answer));
    });
}

void postReply(Shared& shared, quint64 id, const std::optional<QByteArray>& reply)
{
    std::lock_guard lock(shared.mutex);
    if (Listener* listener = shared.listener) {
        QMetaObject::invokeMethod(
            listener, [listener, id, reply] { listener->deliver(id, reply); }, Qt::QueuedConnection);
    }
}

} // namespace

struct LocalAPI::Impl {
    Options options;
    RouteTable routes;
    std::shared_ptr<EndpointBackend> backend;

    std::unique_ptr<QThread> thread;
    std::shared_ptr<Shared> shared;
    Listener* listener = nullptr; // lives on `thread`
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
    if (d->listener)
        return;
    auto shared = std::make_shared<Shared>();
    shared->routes = d->routes;
    shared->backend = d->backend;
    shared->records = d->options.records ? d->options.records : &ResultRecords::shared();

    auto thread = std::make_unique<QThread>();
    thread->setObjectName(QStringLiteral("larkspan.localapi"));
    thread->start();
    auto* listener = new Listener(shared, d->options.stallTimeout);
    listener->moveToThread(thread.get());

    bool failed = false;
    QString failure;
    const quint16 wanted = d->options.port;
    QMetaObject::invokeMethod(
        listener,
        [&] {
            // Qt's default queue of 50 overflows when a few hundred clients connect at once, and
            // each dropped connection costs its client a one-second retry.
            listener->setListenBacklogSize(listenBacklog);
            if (!listener->listen(QHostAddress::LocalHost, wanted)) {
                failed = true;
                failure = listener->errorString();
                delete listener;
                return;
            }
            QObject::connect(
                listener, &QTcpServer::acceptError, listener, [listener](QAbstractSocket::SocketError error) {
                    // Qt stops accepting on any accept error. Running out of descriptors or
                    // memory passes once connections close, so that is waited out instead of
                    // taking the endpoint down for the rest of the session.
                    if (error == QAbstractSocket::SocketResourceError) {
                        QTimer::singleShot(
                            resourceRetryMs, listener, [listener] { listener->resumeAccepting(); });
                        return;
                    }
                    logWarning(QStringLiteral("local endpoint unavailable: ") + listener->errorString());
                    // Dead from now on, and stays stored: a later start() does nothing.
                    listener->close();
                });
            std::lock_guard lock(shared->mutex);
            shared->listener = listener;
        },
        Qt::BlockingQueuedConnection);

    if (failed) {
        thread->quit();
        thread->wait();
        logWarning(QStringLiteral("could not start local endpoint: ") + failure);
        return;
    }
    d->listeningPort = listener->serverPort();
    d->thread = std::move(thread);
    d->shared = std::move(shared);
    d->listener = listener;
}

void LocalAPI::stop()
{
    if (!d->listener)
        return;
    Listener* listener = d->listener;
    auto shared = d->shared;
    QMetaObject::invokeMethod(
        listener,
        [listener, shared] {
            {
                std::lock_guard lock(shared->mutex);
                shared->listener = nullptr;
            }
            delete listener; // its connections with it, each closed unanswered
        },
        Qt::BlockingQueuedConnection);
    d->thread->quit();
    d->thread->wait();
    d->thread.reset();
    d->listener = nullptr;
    d->listeningPort = 0;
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
