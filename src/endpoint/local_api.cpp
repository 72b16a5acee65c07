#include "endpoint/local_api.h"

#include "endpoint/endpoint_backend.h"
#include "endpoint/http_reply.h"
#include "endpoint/http_request.h"
#include "engine/event_log.h"
#include "platform/stream_connection.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <vector>

namespace larkspan {

namespace {

constexpr int resourceRetryMs = 250;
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

// Threads that read connections: one per core, at most four. Most of a connection's cost is
// the kernel's (accepting, sending, closing), and it is paid on the thread that makes the call,
// so one thread would hold every client to a single core.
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
class Connection : public QObject {
public:
    Connection(qintptr descriptor, quint64 id, std::shared_ptr<Shared> shared, double stallTimeout,
        Reader* owner, QObject* parent)
        : QObject(parent)
        , owner_(owner)
        , id_(id)
        , shared_(std::move(shared))
        , stream_(new platform::StreamConnection(descriptor, this))
        , stallTimeoutMs_(std::max(1, static_cast<int>(stallTimeout * 1000.0)))
    {
        ++shared_->connections;
        connect(stream_, &platform::StreamConnection::readyRead, this, &Connection::readAvailable);
        connect(stream_, &platform::StreamConnection::closed, this, &Connection::retire);
        stall_.setSingleShot(true);
        connect(&stall_, &QTimer::timeout, stream_, &platform::StreamConnection::abort);
        // One deadline for the whole request, from the moment it was accepted: bytes that keep
        // trickling in never put it off.
        stall_.setTimerType(Qt::PreciseTimer);
        stall_.start(stallTimeoutMs_);
    }
    ~Connection() override;

    // A client writes its request the moment it has connected, so it is usually waiting
    // already: read it now rather than after another turn of the event loop.
    void start() { readAvailable(); }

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
    void retire();

    Reader* owner_;
    quint64 id_;
    std::shared_ptr<Shared> shared_;
    platform::StreamConnection* stream_;
    int stallTimeoutMs_;
    QTimer stall_;
    http::RequestReader reader_;
    bool processing_ = false;
};

// One reading thread's share of the connections: it reads them, answers what costs nothing,
// and writes the replies the pools send back. Accepting, reading and closing are mostly the
// kernel's work, so several of these keep many clients at once from queueing behind one core.
class Reader : public QObject {
public:
    Reader(std::shared_ptr<Shared> shared, double stallTimeout)
        : shared_(std::move(shared))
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

    void adopt(qintptr descriptor)
    {
        const quint64 id = nextId_++;
        auto* connection = new Connection(descriptor, id, shared_, stallTimeout_, this, this);
        connections_.insert(id, connection);
        connection->start();
    }

    // Any thread: a connection for this reader to adopt. Connections that arrive while earlier
    // ones still wait share one wake-up of this thread.
    void hand(qintptr descriptor)
    {
        bool first = false;
        {
            std::lock_guard lock(handedMutex_);
            first = handed_.empty();
            handed_.push_back(descriptor);
        }
        if (first)
            QMetaObject::invokeMethod(this, &Reader::adoptHanded, Qt::QueuedConnection);
    }

    void deliver(quint64 id, const std::optional<QByteArray>& reply)
    {
        if (Connection* connection = connections_.value(id))
            connection->deliver(reply);
    }

    // A closed connection, deleted once the event loop is back here (it may still be on the
    // stack now). Those that close in one turn of the loop go together.
    void retire(Connection* connection)
    {
        retired_.push_back(connection);
        if (retired_.size() == 1)
            QMetaObject::invokeMethod(this, &Reader::deleteRetired, Qt::QueuedConnection);
    }

    void forget(quint64 id) { connections_.remove(id); }

private:
    void adoptHanded()
    {
        std::vector<qintptr> handed;
        {
            std::lock_guard lock(handedMutex_);
            handed.swap(handed_);
        }
        for (const qintptr descriptor : handed)
            adopt(descriptor);
    }

    void deleteRetired()
    {
        const std::vector<Connection*> retired = std::move(retired_);
        retired_.clear();
        for (Connection* connection : retired)
            delete connection;
    }

    std::shared_ptr<Shared> shared_;
    double stallTimeout_;
    quint64 nextId_ = 1;
    // Every connection not yet deleted, retired ones included; each leaves when deleted.
    QHash<quint64, Connection*> connections_;
    std::vector<Connection*> retired_;
    std::mutex handedMutex_;
    std::vector<qintptr> handed_;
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

// Accepts connections and deals them out to the reading threads in turn. It lives on the first
// reading thread rather than on a thread of its own, whose every hand-over would cost a wake-up
// as dear as reading the connection.
class Listener : public QTcpServer {
public:
    explicit Listener(QList<Reader*> readers)
        : readers_(std::move(readers))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Handed over even to the reader on this thread: Qt accepts until the queue is empty,
        // and reading inside that loop would leave this thread's other connections waiting as
        // long as clients keep arriving. stop() removes the listener before the readers, so
        // every hand-over arrives: events are handled in the order they were posted.
        readers_[next_++ % readers_.size()]->hand(descriptor);
    }

private:
    QList<Reader*> readers_;
    qsizetype next_ = 0;
};

// Runs a decided request's route on the lane it names and sends the reply back to its reader.
void answerOnPool(const std::shared_ptr<Shared>& shared, Reader* owner, quint64 id, http::HttpRequest request,
    const RouteTable::Decision& decision)
{
    QThreadPool& pool = decision.lane == RouteLane::slow ? slowPool() : routePool();
    pool.start([shared, owner, id, request = std::move(request), decision] {
        const EndpointReply answer
            = shared->routes.finish(decision, request, shared->backend.get(), *shared->records);
        postReply(*shared, owner, id, replyBytes(answer));
    });
}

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
        stream_->abort();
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
    if (!shared.stopped) {
        QMetaObject::invokeMethod(
            reader, [reader, id, reply] { reader->deliver(id, reply); }, Qt::QueuedConnection);
    }
}

// Destroys each reader on its own thread (its connections with it, each closed unanswered),
// then ends that thread.
void stopReaders(QList<Reader*>& readers, std::vector<std::unique_ptr<QThread>>& threads)
{
    for (qsizetype i = 0; i < readers.size(); ++i) {
        Reader* reader = readers[i];
        QMetaObject::invokeMethod(
            reader, [reader] { delete reader; }, Qt::BlockingQueuedConnection);
        threads[i]->quit();
        threads[i]->wait();
    }
    readers.clear();
    threads.clear();
}

} // namespace

struct LocalAPI::Impl {
    Options options;
    RouteTable routes;
    std::shared_ptr<EndpointBackend> backend;

    std::shared_ptr<Shared> shared;
    Listener* listener = nullptr; // lives on the first of readerThreads
    std::vector<std::unique_ptr<QThread>> readerThreads;
    QList<Reader*> readers; // one on each of readerThreads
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

    std::vector<std::unique_ptr<QThread>> readerThreads;
    QList<Reader*> readers;
    for (int i = 0; i < readingThreads(); ++i) {
        auto readerThread = std::make_unique<QThread>();
        readerThread->setObjectName(QStringLiteral("larkspan.localapi.read"));
        readerThread->start();
        auto* reader = new Reader(shared, d->options.stallTimeout);
        reader->moveToThread(readerThread.get());
        // Waits until the thread runs its event loop, so everything it needs (its wake-up
        // descriptors among them) exists before the first connection arrives.
        QMetaObject::invokeMethod(
            reader, [] {}, Qt::BlockingQueuedConnection);
        readers.append(reader);
        readerThreads.push_back(std::move(readerThread));
    }

    auto* listener = new Listener(readers);
    listener->moveToThread(readerThreads.front().get());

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
        },
        Qt::BlockingQueuedConnection);

    if (failed) {
        stopReaders(readers, readerThreads);
        logWarning(QStringLiteral("could not start local endpoint: ") + failure);
        return;
    }
    d->listeningPort = listener->serverPort();
    d->shared = std::move(shared);
    d->listener = listener;
    d->readerThreads = std::move(readerThreads);
    d->readers = std::move(readers);
}

void LocalAPI::stop()
{
    if (!d->listener)
        return;
    {
        std::lock_guard lock(d->shared->mutex);
        d->shared->stopped = true;
    }
    // The listener first, so no connection is handed to a reader that is already gone.
    Listener* listener = d->listener;
    QMetaObject::invokeMethod(
        listener, [listener] { delete listener; }, Qt::BlockingQueuedConnection);
    stopReaders(d->readers, d->readerThreads);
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
