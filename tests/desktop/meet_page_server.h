#pragma once

// Serves the imitation call pages on 127.0.0.1 (a port of the system's choosing) and keeps every
// message a page reports the host posted. Lives on the main thread; the lists may be read from any.

#include <mutex>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

namespace larkspan::testing {

class MeetPageServer : public QObject {
public:
    // Serves tests/desktop/meet_page.html, and under chatUrl() meet_chat_page.html.
    MeetPageServer();
    // False when a page cannot be read or no port was free.
    bool listen();
    QString url() const;
    // The call whose chat is laid out as Meet's: posts under their senders' headers.
    QString chatUrl() const;

    QStringList posted() const;
    int pageLoads() const;

    // A key a page received (the page's keydown), in the order the page received them.
    struct Key {
        QString key;
        bool ctrl = false;
        bool shift = false;
        bool alt = false;
    };
    // The keys the page named "call" or "notes" received, in order.
    QList<Key> keys(const QString& page) const;
    // What a text box of that page holds now, as the page has it (its accessible text shows a
    // final line break twice); empty before it changed.
    QString value(const QString& page) const;

private:
    void serve(QTcpSocket* socket);

    QTcpServer server_;
    QByteArray page_;
    QByteArray chatPage_;
    mutable std::mutex mutex_;
    QStringList posted_;
    int pageLoads_ = 0;
    struct LoggedKey {
        QString page;
        double load = 0;
        qint64 seq = 0;
        Key key;
    };
    QList<LoggedKey> keys_;
};

} // namespace larkspan::testing
