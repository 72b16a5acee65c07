#include "platform/stream_server.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <latch>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace larkspan::platform {

namespace {

// Connections taken per wake-up before the loop turns to the others it serves: a stream of
// arrivals must not keep this thread's open connections waiting.
constexpr int acceptBatch = 8;

QString bindError(int error)
{
    switch (error) {
    case EADDRINUSE:
        return QStringLiteral("The bound address is already in use");
    case EACCES:
        return QStringLiteral("The address is protected");
    case EADDRNOTAVAIL:
        return QStringLiteral("The address is not available");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace

struct StreamServer::State {
    int listening = -1;
    AcceptFailed acceptFailed;
    std::atomic<bool> failed { false };
    // Filled before the first thread starts and left alone afterwards, so fail() can read it from
    // any lane without a lock.
    std::vector<Lane*> lanes;
    double resourceRetry = 0.25;

    // Also closes the socket on listen()'s early returns, where the local State is the only owner.
    ~State()
    {
        if (listening >= 0)
            ::close(listening);
    }
};

struct StreamServer::Lane final : StreamLoop::Watcher {
    explicit Lane(State& state)
        : state(state)
    {
        listening.descriptor = state.listening;
        listening.watcher = this;
    }

    // Runs on the lane's own thread, first at start-up and again after a resource pause. The
    // failed check keeps a pending retry from resuming once the server has given up.
    void startAccepting()
    {
        if (!state.failed)
            loop.update(listening, true, false, true);
    }

    void stopAccepting() { loop.update(listening, false, false); }

    void ready(bool, bool) override
    {
        if (listening.events == 0)
            return; // stopped earlier in this turn
        // With 20 connections waiting, one call takes at most 8. Interrupted calls and connections
        // that failed in the queue use up a try too.
        for (int i = 0; i < acceptBatch; ++i) {
            const int descriptor = ::accept4(state.listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (descriptor >= 0) {
                share->accepted(descriptor);
                continue;
            }
            switch (errno) {
            // The queue is empty, perhaps because another lane took the arrival first.
            case EAGAIN:
#if EAGAIN != EWOULDBLOCK
            case EWOULDBLOCK:
#endif
                return;
            case EINTR:
            // The connection at the head of the queue failed before it was taken; the
            // others are still there.
            case ECONNABORTED:
            case EPROTO:
            case ENETDOWN:
            case ENOPROTOOPT:
            case EHOSTDOWN:
            case ENONET:
            case EHOSTUNREACH:
            case ENETUNREACH:
            case EPERM:
                continue;
            case EMFILE:
            case ENFILE:
            case ENOBUFS:
            case ENOMEM:
                // Only this lane pauses; with resourceRetry at 0.25 it watches again a quarter of
                // a second later.
                stopAccepting();
                loop.after(state.resourceRetry, [this] { startAccepting(); });
                return;
            default:
                fail(errno);
                return;
            }
        }
    }

    // The exchange lets only the first failing lane go on, so acceptFailed is called once. Each
    // lane is told through post() because a loop's watches may be changed only on its own thread;
    // this lane's own stop is queued the same way.
    void fail(int error)
    {
        if (state.failed.exchange(true))
            return;
        for (Lane* lane : state.lanes)
            lane->loop.post([lane] { lane->stopAccepting(); });
        if (state.acceptFailed)
            state.acceptFailed(QString::fromLocal8Bit(std::strerror(error)));
    }

    State& state;
    StreamLoop loop;
    StreamLoop::Watch listening;
    std::unique_ptr<Share> share;
    std::thread thread;
};

StreamServer::StreamServer() = default;

StreamServer::~StreamServer()
{
    stop();
}

QString StreamServer::listen(const Options& options, MakeShare makeShare, AcceptFailed acceptFailed)
{
    if (state_)
        return QStringLiteral("already listening");
    auto state = std::make_shared<State>();
    state->acceptFailed = std::move(acceptFailed);
    state->resourceRetry = options.resourceRetry;
    state->listening = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (state->listening < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // A restarted application takes its port back while the last one's connections linger.
    const int on = 1;
    ::setsockopt(state->listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(options.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addressInUse_ = false;
    // The || skips listen() when bind() fails, so errno belongs to whichever call failed. It is
    // copied before later calls can change it.
    if (::bind(state->listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(state->listening, options.backlog) != 0) {
        const int error = errno;
        addressInUse_ = error == EADDRINUSE;
        return bindError(error);
    }
    // With port 0 the kernel picks the port, so the address is read back to learn what port() must
    // report.
    socklen_t length = sizeof address;
    if (::getsockname(state->listening, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));

    std::vector<std::unique_ptr<Lane>> lanes;
    // A thread count of 0 or below still gives one lane.
    for (int i = 0; i < std::max(1, options.threads); ++i) {
        auto lane = std::make_unique<Lane>(*state);
        if (!lane->loop.isValid())
            return QString::fromLocal8Bit(std::strerror(errno));
        state->lanes.push_back(lane.get());
        lanes.push_back(std::move(lane));
    }
    // Plain threads: a QThread makes an event dispatcher of its own (descriptors, a GLib
    // context) that nothing here would use. Each is up, with its share made, before this
    // returns, so nothing it needs is left to make while descriptors may be running out.
    const QByteArray name = options.threadName.toUtf8().left(15); // the kernel's limit
    std::latch up(static_cast<std::ptrdiff_t>(lanes.size()));
    for (auto& lane : lanes) {
        Lane* serving = lane.get();
        // makeShare and up are borrowed from listen()'s stack, so the thread must not touch them
        // after count_down(); serving and name are copied because the thread needs its own.
        lane->thread = std::thread([serving, &makeShare, &up, name] {
            if (!name.isEmpty())
                ::pthread_setname_np(::pthread_self(), name.constData());
            serving->share = makeShare(serving->loop);
            serving->startAccepting();
            up.count_down();
            serving->loop.run();
            // The loop has ended but this is still its thread, so the watch can be ended here and
            // the Share destroyed while the loop it was given still exists.
            serving->stopAccepting();
            serving->share.reset();
        });
    }
    up.wait();
    state_ = std::move(state);
    lanes_ = std::move(lanes);
    port_ = ntohs(address.sin_port);
    return {};
}

// Must not be called from a lane's thread, which includes the acceptFailed callback: the thread
// would be joining itself.
void StreamServer::stop()
{
    if (!state_)
        return;
    // All loops are told to quit before the first join, so the threads wind down side by side.
    for (auto& lane : lanes_)
        lane->loop.quit();
    for (auto& lane : lanes_)
        lane->thread.join();
    // Lanes go before State, since each holds a reference to it; releasing State then closes the
    // socket.
    lanes_.clear();
    state_.reset();
    port_ = 0;
}

} // namespace larkspan::platform
