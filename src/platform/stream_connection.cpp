#include "platform/stream_connection.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QSocketNotifier>
#include <sys/socket.h>
#include <unistd.h>

namespace larkspan::platform {

StreamConnection::StreamConnection(qintptr descriptor, QObject* parent)
    : QObject(parent)
    , descriptor_(static_cast<int>(descriptor))
{
    const int flags = ::fcntl(descriptor_, F_GETFL);
    if (flags >= 0)
        ::fcntl(descriptor_, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(descriptor_, F_SETFD, FD_CLOEXEC);
    readNotifier_ = new QSocketNotifier(descriptor_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &StreamConnection::readyRead);
}

StreamConnection::~StreamConnection()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

StreamConnection::Chunk StreamConnection::read(qint64 maxBytes)
{
    Chunk chunk;
    if (descriptor_ < 0) {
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
        got = ::recv(descriptor_, scratch.data(), wanted, 0);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        chunk.bytes = QByteArray(scratch.data(), got);
        return chunk;
    }
    if (got == 0) {
        // The end of the peer's data stays readable for ever; one report of it is enough.
        chunk.finished = true;
        stopReading();
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        chunk.pending = true;
    } else {
        chunk.failed = true;
        chunk.error = QString::fromLocal8Bit(std::strerror(errno));
        stopReading();
    }
    return chunk;
}

void StreamConnection::stopReading()
{
    if (readNotifier_)
        readNotifier_->setEnabled(false);
}

void StreamConnection::sendAndClose(const QByteArray& data)
{
    if (descriptor_ < 0)
        return;
    stopReading();
    outgoing_ = data;
    writeSome();
}

void StreamConnection::writeSome()
{
    while (!outgoing_.isEmpty()) {
        const ssize_t sent = ::send(descriptor_, outgoing_.constData(), outgoing_.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            outgoing_.remove(0, sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!writeNotifier_) {
                writeNotifier_ = new QSocketNotifier(descriptor_, QSocketNotifier::Write, this);
                connect(writeNotifier_, &QSocketNotifier::activated, this, &StreamConnection::writeSome);
            }
            writeNotifier_->setEnabled(true);
            return;
        }
        break; // the peer is gone: close all the same
    }
    outgoing_.clear();
    ::shutdown(descriptor_, SHUT_WR);
    // Unread bytes at close() turn the close into a reset, which can cost the peer the answer
    // it has not read yet; take whatever is waiting first.
    char sink[16384];
    for (int i = 0; i < 64; ++i) {
        const ssize_t got = ::recv(descriptor_, sink, sizeof sink, 0);
        if (got <= 0)
            break;
    }
    closeNow();
}

void StreamConnection::abort()
{
    if (descriptor_ < 0)
        return;
    outgoing_.clear();
    closeNow();
}

void StreamConnection::closeNow()
{
    delete readNotifier_;
    readNotifier_ = nullptr;
    delete writeNotifier_;
    writeNotifier_ = nullptr;
    ::close(descriptor_);
    descriptor_ = -1;
    Q_EMIT closed();
}

} // namespace larkspan::platform
