/*
 * Provides a local HTTPS server with canned answers, and the keys and signatures the tests need,
 * made by running the openssl program. TestKeys writes its files into a temporary directory, and
 * HttpsServer reads the certificate and key from the paths it is given, so ok() should hold before
 * a server is built. Each connection gathers its own request and looks the path up in the shared
 * table of answers when the head is complete.
 */
#include "https_server_fixture.h"

#include <memory>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

namespace larkspan::testing {

std::optional<QByteArray> openssl(const QStringList& arguments, const QString& workingDir)
{
    QProcess process;
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(QStringLiteral("openssl"), arguments);
    // A missing openssl program ends here too, since the wait then fails.
    if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("openssl %s failed: %s", qPrintable(arguments.join(' ')),
            process.readAllStandardError().constData());
        return std::nullopt;
    }
    // Success may come with empty output, so callers test the optional and not its content.
    return process.readAllStandardOutput();
}

TestKeys::TestKeys()
{
    // The chain stops at the first failure. The key is written without a passphrase (-nodes)
    // because the server loads it without one, and the address stands in subjectAltName because
    // that is where clients look for an IP address.
    ok_ = dir_.isValid()
        && openssl({ "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", tlsKeyPath(), "-out", certificatePath(), "-days", "2", "-subj", "/CN=127.0.0.1",
            "-addext", "subjectAltName=IP:127.0.0.1" })
        && openssl({ "genpkey", "-algorithm", "ed25519", "-out", signingKeyPath(0) })
        && openssl({ "genpkey", "-algorithm", "ed25519", "-out", signingKeyPath(1) });
}

QString TestKeys::signingKeyPath(int key) const
{
    return dir_.filePath(QStringLiteral("sign%1.pem").arg(key));
}

QString TestKeys::publicKeyBase64(int key) const
{
    // The DER form of an Ed25519 public key ends with its 32 raw bytes.
    const auto der = openssl({ "pkey", "-in", signingKeyPath(key), "-pubout", "-outform", "DER" });
    // 32 bytes become 44 Base64 characters; a failed openssl gives an empty string.
    return der ? QString::fromLatin1(der->right(32).toBase64()) : QString();
}

QByteArray TestKeys::signBase64(const QByteArray& bytes, int key) const
{
    // Each call overwrites the same file, so the bytes of an earlier call do not linger in it.
    const QString input = dir_.filePath(QStringLiteral("to-sign"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    // Closing flushes the bytes to disk before openssl reads them.
    file.close();
    const auto signature
        = openssl({ "pkeyutl", "-sign", "-inkey", signingKeyPath(key), "-rawin", "-in", input });
    return signature ? signature->toBase64() : QByteArray();
}

HttpsServer::HttpsServer(const QString& certificatePath, const QString& keyPath)
{
    QFile certificate(certificatePath), key(keyPath);
    certificate.open(QIODevice::ReadOnly);
    key.open(QIODevice::ReadOnly);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(&certificate, QSsl::Pem));
    // The algorithm has to match the "ec" key that TestKeys makes.
    tls.setPrivateKey(QSslKey(&key, QSsl::Ec, QSsl::Pem));
    // Clients are not asked for a certificate of their own.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(tls);
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, &HttpsServer::accept);
    server_.listen(QHostAddress::LocalHost, 0);
}

QString HttpsServer::url(const QString& path) const
{
    // The path must begin with a slash, as nothing is put between it and the port.
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
}

void HttpsServer::answer(const QString& path, int status, const QByteArray& body)
{
    // A second call for the same path replaces the first answer.
    answers_[path] = { status, body };
}

void HttpsServer::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Shared with the lambda below, so the bytes outlive this function and each connection has
        // its own.
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            request->append(socket->readAll());
            // The head may arrive in pieces; nothing is counted or answered until its blank line
            // is there.
            if (!request->contains("\r\n\r\n"))
                return;
            ++requests_;
            const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
            const QString path = line.size() > 1 ? QString::fromUtf8(line[1]) : QString();
            // The whole request target is the key, so a query string is part of the path to match.
            const auto [status, body] = answers_.value(path, { 404, QByteArray("not here") });
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " Answer\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            // Closes only after the queued answer has been written.
            socket->disconnectFromHost();
        });
    }
}

} // namespace larkspan::testing
