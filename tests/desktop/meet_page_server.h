#pragma once

// Serves the imitation call page on 127.0.0.1 (a port of the system's choosing) and keeps every
// message the page reports as posted. Lives on the main thread; the lists may be read from any.

#include <mutex>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

namespace larkspan::testing {

class MeetPageServer : public QObject {
public:
    // Serves tests/desktop/meet_page.html.
    MeetPageServer();
    // False when the page cannot be read or no port was free.
    bool listen();
    QString url() const;

    QStringList posted() const;
    int pageLoads() const;

private:
    void serve(QTcpSocket* socket);

    QTcpServer server_;
    QByteArray page_;
    mutable std::mutex mutex_;
    QStringList posted_;
    int pageLoads_ = 0;
};

} // namespace larkspan::testing
