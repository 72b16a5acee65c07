#pragma once

#include "platform/stream_loop.h"

#include <functional>
#include <memory>
#include <QString>
#include <QtGlobal>
#include <vector>

namespace larkspan::platform {

// A TCP server on 127.0.0.1 served by a few threads, each running a StreamLoop of its own.
// Every thread accepts its own connections from the one listening socket (the kernel wakes
// one idle thread per arrival) and serves them to the end, so a connection never changes
// threads and no thread waits for another to hand it work.
class StreamServer {
public:
    // One thread's share of the connections, made, used and destroyed on that thread.
    class Share {
    public:
        virtual ~Share() = default; // when the server stops: close what is still open
        // A connection accepted on this thread, non-blocking and closed on exec; the share owns
        // the descriptor from now on.
        virtual void accepted(int descriptor) = 0;
    };
    using MakeShare = std::function<std::unique_ptr<Share>(StreamLoop&)>;
    // Accepting has stopped for good, for this reason. Called once, on one of the threads.
    using AcceptFailed = std::function<void(const QString& reason)>;

    struct Options {
        quint16 port = 0; // 0 takes any free port
        int backlog = 1024;
        int threads = 1;
        QString threadName;
        // Out of descriptors or memory, accepting pauses this long: it passes once connections
        // close, and a listening socket that stays ready would otherwise spin its threads.
        double resourceRetry = 0.25;
    };

    StreamServer();
    ~StreamServer(); // stops
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    // Binds and starts the threads; an empty string, or why it could not listen (then
    // nothing runs). Connections wait in the backlog until their thread is up.
    QString listen(const Options& options, MakeShare makeShare, AcceptFailed acceptFailed);
    // Ends every thread (each destroys its share on its way out), then closes the socket.
    void stop();

    quint16 port() const { return port_; } // 0 when not listening
    // The last listen() failed because another socket holds the address: it may come free.
    bool addressInUse() const { return addressInUse_; }

private:
    struct Lane;
    struct State;

    std::shared_ptr<State> state_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    quint16 port_ = 0;
    bool addressInUse_ = false;
};

} // namespace larkspan::platform
