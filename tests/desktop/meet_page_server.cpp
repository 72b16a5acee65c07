/*
 * Serves two HTML pages over loopback HTTP and records what they post back: messages, key events
 * and the number of page loads. Each connection goes through serve, which gathers one request,
 * answers it and closes. The records are guarded by one mutex, and the accessors return copies, so
 * a test can read them while requests still come in.
 */
#include "meet_page_server.h"

#include <algorithm>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

namespace larkspan::testing {

MeetPageServer::MeetPageServer()
{
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is drained.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool MeetPageServer::listen()
{
    QFile page(QStringLiteral(LARKSPAN_SOURCE_DIR "/tests/desktop/meet_page.html"));
    QFile chatPage(QStringLiteral(LARKSPAN_SOURCE_DIR "/tests/desktop/meet_chat_page.html"));
    if (!page.open(QIODevice::ReadOnly) || !chatPage.open(QIODevice::ReadOnly))
        return false;
    page_ = page.readAll();
    chatPage_ = chatPage.readAll();
    // Port 0 lets the system pick a free one; url() reads it back, so it is meaningful only after
    // this succeeds.
    return server_.listen(QHostAddress::LocalHost, 0);
}

QString MeetPageServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort());
}

QString MeetPageServer::chatUrl() const
{
    return url() + QStringLiteral("chat");
}

QStringList MeetPageServer::posted() const
{
    std::lock_guard lock(mutex_);
    return posted_;
}

QList<MeetPageServer::Key> MeetPageServer::keys(const QString& page) const
{
    // Matching entries are copied under the lock and sorted after it is released, so serve is not
    // held up by the sort.
    QList<LoggedKey> logged;
    {
        std::lock_guard lock(mutex_);
        for (const LoggedKey& entry : keys_) {
            if (entry.page == page)
                logged.append(entry);
        }
    }
    // Each key comes on a request of its own: they may arrive out of order.
    std::stable_sort(logged.begin(), logged.end(), [](const LoggedKey& a, const LoggedKey& b) {
        // Sequence numbers are compared only within one load. Arrivals (load 5, seq 2), (load 7,
        // seq 1), (load 5, seq 1) come out as 5/1, 5/2, 7/1.
        return a.load != b.load ? a.load < b.load : a.seq < b.seq;
    });
    QList<Key> keys;
    for (const LoggedKey& entry : logged)
        keys.append(entry.key);
    return keys;
}

QString MeetPageServer::value(const QString& page) const
{
    // Values are logged as keys under the page name plus " value", the whole text in the key
    // field. The last by load and sequence wins, not the last to arrive.
    const QList<Key> values = keys(page + QStringLiteral(" value"));
    return values.isEmpty() ? QString() : values.last().key;
}

int MeetPageServer::pageLoads() const
{
    std::lock_guard lock(mutex_);
    return pageLoads_;
}

void MeetPageServer::serve(QTcpSocket* socket)
{
    // One request per connection: wait for its head and, for a post, its whole body.
    QByteArray request = socket->property("pending").toByteArray() + socket->readAll();
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // readAll has emptied the socket, so the bytes are kept on it and put in front of what the
        // next readyRead brings.
        socket->setProperty("pending", request);
        return;
    }
    const QByteArray head = request.left(headEnd);
    qsizetype length = 0;
    for (const QByteArray& line : head.split('\n')) {
        // Header names are case-insensitive; 15 is the length of "content-length:", and trimmed
        // drops the '\r' left by the split. Without this header the length stays 0 and the request
        // counts as complete.
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    const QByteArray body = request.mid(headEnd + 4);
    if (body.size() < length) {
        // With a length of 10 and 6 body bytes here, the whole request is stored again, head
        // included, and parsed afresh next time.
        socket->setProperty("pending", request);
        return;
    }
    socket->setProperty("pending", QByteArray());
    QByteArray reply;
    if (head.startsWith("POST /posted")) {
        std::lock_guard lock(mutex_);
        posted_.append(QString::fromUtf8(body.left(length)));
        reply = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
    } else if (head.startsWith("POST /keys")) {
        const QJsonObject entry = QJsonDocument::fromJson(body.left(length)).object();
        // The load is sent as a string and the sequence as a number, hence the different
        // conversions.
        LoggedKey logged { entry.value(QStringLiteral("page")).toString(),
            entry.value(QStringLiteral("load")).toString().toDouble(),
            qint64(entry.value(QStringLiteral("seq")).toDouble()),
            { entry.value(QStringLiteral("key")).toString(), entry.value(QStringLiteral("ctrl")).toBool(),
                entry.value(QStringLiteral("shift")).toBool(),
                entry.value(QStringLiteral("alt")).toBool() } };
        std::lock_guard lock(mutex_);
        keys_.append(logged);
        reply = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
    } else if (head.startsWith("GET / ") || head.startsWith("GET /chat ")) {
        {
            std::lock_guard lock(mutex_);
            // Browsers keep the part after # to themselves, so an address ending in #draft is
            // counted here as a load of the plain page.
            ++pageLoads_;
        }
        const QByteArray& page = head.startsWith("GET / ") ? page_ : chatPage_;
        reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
            + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
    } else {
        reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    socket->write(reply);
    // Closing waits until the reply is written; the disconnected signal then deletes the socket.
    socket->disconnectFromHost();
}

} // namespace larkspan::testing
