#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace larkspan::platform {

// One accepted TCP connection, driven through its descriptor on the thread that creates it.
//
// QTcpSocket closes both directions as soon as the peer stops sending, so a client that
// half-closes after writing its request could never read the answer. This keeps the two
// directions apart: the end of the peer's data is just a read result, and the answer can
// still be written afterwards.
class StreamConnection : public QObject {
    Q_OBJECT
public:
    // Takes ownership of a connected stream socket descriptor and makes it non-blocking.
    explicit StreamConnection(qintptr descriptor, QObject* parent = nullptr);
    ~StreamConnection() override; // closes the descriptor if still open

    struct Chunk {
        QByteArray bytes;
        bool finished = false; // the peer has finished sending
        bool failed = false; // the read failed (reset, …)
        bool pending = false; // nothing to read right now
        QString error;
    };
    // One non-blocking read of at most maxBytes.
    Chunk read(qint64 maxBytes);
    // No more readyRead() after this.
    void stopReading();
    // Writes all of data, then closes; closed() follows, whether the write succeeded or not.
    void sendAndClose(const QByteArray& data);
    // Closes at once; nothing more is written. Emits closed().
    void abort();
    bool isOpen() const { return descriptor_ >= 0; }

Q_SIGNALS:
    void readyRead();
    void closed();

private:
    void writeSome();
    void closeNow();

    int descriptor_ = -1;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QByteArray outgoing_;
};

} // namespace larkspan::platform
