#pragma once

#include "free_port.h"
#include "spin_until.h"

#include <functional>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>

namespace larkspan::testing {

// A real HTTPS server on a free loopback port (openssl s_server -HTTP), serving the files of a
// temporary folder with a self-signed certificate made for the test. Only configuration()
// trusts that certificate; nothing else in the system does. Each file holds a whole HTTP
// answer, so a test chooses the status and the body and the answer carries its length.
class LocalHttpsServer {
public:
    LocalHttpsServer();
    ~LocalHttpsServer();

    // Makes the certificate and starts the server; false (with error()) when it cannot.
    bool start();
    QString error() const { return error_; }

    void addFile(const QString& name, const QByteArray& body, const QByteArray& status = "200 OK",
        const QByteArray& contentType = "application/json");
    QString url(const QString& name) const;
    QSslConfiguration configuration() const;

private:
    QTemporaryDir dir_;
    QString root_;
    QProcess server_;
    int port_ = 0;
    QString error_;
};

} // namespace larkspan::testing
