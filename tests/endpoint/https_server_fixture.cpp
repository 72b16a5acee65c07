/*
 * Runs openssl as a child process to give tests an HTTPS server on loopback. start() has to
 * succeed before url() and configuration() are of use, since it picks the port and writes the
 * certificate they read. addFile() needs only the folder made by the constructor, so files can be
 * added before or after the start.
 */
#include "https_server_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace larkspan::testing {

LocalHttpsServer::LocalHttpsServer()
    : root_(dir_.path() + "/www")
{
    // A subfolder, so that the key and certificate written beside it stay out of the served files.
    QDir().mkpath(root_);
}

LocalHttpsServer::~LocalHttpsServer()
{
    // Waits for the process to end before the members go, as dir_ removes the folder the server
    // works in.
    if (server_.state() != QProcess::NotRunning) {
        server_.kill();
        server_.waitForFinished(5000);
    }
}

bool LocalHttpsServer::start()
{
    const QString key = dir_.path() + "/key.pem";
    const QString cert = dir_.path() + "/cert.pem";
    QProcess make;
    // The address is listed as a subject alternative name because clients match an IP address in
    // the URL against that. The key is left without a passphrase, so the server can load it
    // unattended.
    make.start("openssl",
        { "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
            "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out",
            cert });
    if (!make.waitForFinished(20000) || make.exitCode() != 0) {
        error_ = "openssl req failed: " + QString::fromUtf8(make.readAllStandardError());
        return false;
    }
    // Another process may take the port before openssl binds it, so each attempt asks for a new
    // one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freePort();
        server_.setWorkingDirectory(root_);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start("openssl",
            { "s_server", "-quiet", "-HTTP", "-accept", "127.0.0.1:" + QString::number(port_), "-cert", cert,
                "-key", key });
        if (!server_.waitForStarted(5000)) {
            error_ = "openssl s_server did not start";
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        // A successful TCP connection means the server is listening. Checking the process state
        // ends the wait early if openssl has exited.
        while (timer.elapsed() < 5000 && server_.state() == QProcess::Running) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port_);
            if (socket.waitForConnected(200))
                return true;
            QThread::msleep(20);
        }
        error_ = "openssl s_server did not listen: " + QString::fromUtf8(server_.readAll());
        server_.kill();
        server_.waitForFinished(5000);
    }
    return false;
}

void LocalHttpsServer::addFile(
    const QString& name, const QByteArray& body, const QByteArray& status, const QByteArray& contentType)
{
    QFile file(root_ + "/" + name);
    file.open(QIODevice::WriteOnly);
    file.write("HTTP/1.0 " + status + "\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

QString LocalHttpsServer::url(const QString& name) const
{
    return QString("https://127.0.0.1:%1/%2").arg(port_).arg(name);
}

QSslConfiguration LocalHttpsServer::configuration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replaces the default authorities instead of adding to them, so this configuration accepts no
    // public certificate.
    configuration.setCaCertificates(QSslCertificate::fromPath(dir_.path() + "/cert.pem"));
    return configuration;
}

} // namespace larkspan::testing
