#pragma once

#include "platform/stream_loop.h"

#include <functional>
#include <QByteArray>
#include <QString>

namespace larkspan::platform {

// One accepted TCP connection, served by the loop of the thread that accepted it; everything
// here is called on that thread.
//
// QTcpSocket closes both directions as soon as the peer stops sending, so a client that
// half-closes after writing its request could never read the answer. This keeps the two
// directions apart: the end of the peer's data is just a read result, and the answer can
// still be written afterwards.
class StreamConnection final : private StreamLoop::Watcher {
public:
    // Takes ownership of a connected, non-blocking stream socket descriptor.
    StreamConnection(StreamLoop& loop, int descriptor);
    ~StreamConnection(); // closes the descriptor if still open; no closed() then
    StreamConnection(const StreamConnection&) = delete;
    StreamConnection& operator=(const StreamConnection&) = delete;

    // readyRead: more can be read. closed: the connection has closed, whatever the reason; the
    // object may be deleted once the caller is off the stack (StreamLoop::later).
    void setHandlers(std::function<void()> readyRead, std::function<void()> closed);

    struct Chunk {
        QByteArray bytes;
        bool finished = false; // the peer has finished sending
        bool failed = false; // the read failed (reset, …)
        bool pending = false; // nothing to read right now: readyRead() follows when there is
        QString error;
    };
    // One non-blocking read of at most maxBytes. When it finds nothing waiting, readyRead()
    // follows once there is something (or the end).
    Chunk read(qint64 maxBytes);
    // readyRead() whenever more can be read, after a read that took only part of what is to
    // come. Reading is watched only when asked, so a request that arrives whole costs no
    // registration with the loop.
    void watchReading();
    // No more readyRead() after this.
    void stopReading();
    // Writes all of data, then closes; closed() follows, whether the write succeeded or not.
    void sendAndClose(const QByteArray& data);
    // Closes at once; nothing more is written. Emits closed().
    void abort();
    bool isOpen() const { return watch_.descriptor >= 0; }

    // Aborts the connection if it is still open after this long; replaces an earlier deadline.
    void abortAfter(double seconds);
    void clearDeadline();

private:
    void ready(bool readable, bool writable) override;
    void writeSome();
    void closeNow();

    StreamLoop& loop_;
    StreamLoop::Watch watch_;
    StreamLoop::Deadline deadline_;
    std::function<void()> readyRead_;
    std::function<void()> closed_;
    bool reading_ = true;
    bool peerFinished_ = false;
    QByteArray outgoing_;
    qsizetype written_ = 0; // of outgoing_
};

} // namespace larkspan::platform
