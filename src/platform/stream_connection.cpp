#include "platform/stream_connection.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace larkspan::platform {

StreamConnection::StreamConnection(StreamLoop& loop, int descriptor)
    : loop_(loop)
{
    watch_.descriptor = descriptor;
    watch_.watcher = this;
}

StreamConnection::~StreamConnection()
{
    loop_.cancel(deadline_);
    if (watch_.descriptor >= 0) {
        loop_.update(watch_, false, false);
        ::close(watch_.descriptor);
    }
}

void StreamConnection::setHandlers(std::function<void()> readyRead, std::function<void()> closed)
{
    readyRead_ = std::move(readyRead);
    closed_ = std::move(closed);
}

StreamConnection::Chunk StreamConnection::read(qint64 maxBytes)
{
    Chunk chunk;
    if (watch_.descriptor < 0) {
        chunk.failed = true;
        chunk.error = QStringLiteral("connection closed");
        return chunk;
    }
    // Read into a reused buffer and copy out only what came: most reads are a few hundred
    // bytes, and a fresh 64 KiB block per read costs more than the read itself.
    thread_local std::array<char, 65536> scratch;
    const size_t wanted = static_cast<size_t>(std::min<qint64>(maxBytes, scratch.size()));
    ssize_t got;
    do {
        got = ::recv(watch_.descriptor, scratch.data(), wanted, 0);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        chunk.bytes = QByteArray(scratch.data(), got);
        return chunk;
    }
    if (got == 0) {
        // The end of the peer's data stays readable for ever; one report of it is enough.
        chunk.finished = true;
        peerFinished_ = true;
        stopReading();
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        chunk.pending = true;
        watchReading();
    } else {
        chunk.failed = true;
        chunk.error = QString::fromLocal8Bit(std::strerror(errno));
        stopReading();
    }
    return chunk;
}

void StreamConnection::watchReading()
{
    if (watch_.descriptor < 0 || !reading_ || (watch_.events != 0))
        return;
    // Refused (out of kernel memory): the connection could never be read, so it ends now.
    if (!loop_.update(watch_, true, false))
        abort();
}

void StreamConnection::stopReading()
{
    reading_ = false;
    if (watch_.descriptor >= 0 && watch_.events != 0)
        loop_.update(watch_, false, !outgoing_.isEmpty());
}

void StreamConnection::sendAndClose(const QByteArray& data)
{
    if (watch_.descriptor < 0)
        return;
    reading_ = false;
    outgoing_ = data;
    written_ = 0;
    writeSome();
}

void StreamConnection::ready(bool readable, bool writable)
{
    if (watch_.descriptor < 0)
        return; // closed earlier in the same turn of the loop
    if (!outgoing_.isEmpty()) {
        if (writable)
            writeSome();
        return;
    }
    if (readable && reading_ && readyRead_)
        readyRead_();
}

void StreamConnection::writeSome()
{
    while (written_ < outgoing_.size()) {
        const ssize_t sent = ::send(watch_.descriptor, outgoing_.constData() + written_,
            static_cast<size_t>(outgoing_.size() - written_), MSG_NOSIGNAL);
        if (sent > 0) {
            written_ += sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (loop_.update(watch_, false, true))
                return;
        }
        break; // the peer is gone, or its readiness cannot be watched: close all the same
    }
    outgoing_.clear();
    written_ = 0;
    if (!peerFinished_) {
        ::shutdown(watch_.descriptor, SHUT_WR);
        // Unread bytes at close() turn the close into a reset, which can cost the peer the
        // answer it has not read yet; take whatever is waiting first. A peer that has finished
        // sending can have nothing waiting.
        char sink[16384];
        for (int i = 0; i < 64; ++i) {
            const ssize_t got = ::recv(watch_.descriptor, sink, sizeof sink, MSG_DONTWAIT);
            if (got <= 0)
                break;
        }
    }
    closeNow();
}

void StreamConnection::abort()
{
    if (watch_.descriptor < 0)
        return;
    outgoing_.clear();
    written_ = 0;
    closeNow();
}

void StreamConnection::abortAfter(double seconds)
{
    loop_.cancel(deadline_);
    deadline_ = loop_.after(seconds, [this] {
        deadline_ = {};
        abort();
    });
}

void StreamConnection::clearDeadline()
{
    loop_.cancel(deadline_);
}

void StreamConnection::closeNow()
{
    loop_.cancel(deadline_);
    reading_ = false;
    loop_.update(watch_, false, false);
    ::close(watch_.descriptor);
    watch_.descriptor = -1;
    if (closed_)
        closed_();
}

} // namespace larkspan::platform
