#pragma once

#include <optional>
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslServer>
#include <QString>
#include <QTemporaryDir>

namespace larkspan::testing {

// A small HTTPS server on the loopback interface, on this thread: it answers each GET for a
// path it was given with that status and body, everything else with 404, and closes the
// connection after its one answer. The event loop of whoever waits for a reply drives it.
class HttpsServer : public QObject {
public:
    HttpsServer(const QString& certificatePath, const QString& keyPath);
    quint16 port() const { return server_.serverPort(); }
    QString url(const QString& path) const;
    void answer(const QString& path, int status, const QByteArray& body);
    int requestCount() const { return requests_; }

private:
    void accept();
    QSslServer server_;
    QHash<QString, std::pair<int, QByteArray>> answers_;
    int requests_ = 0;
};

// Keys and certificates made with openssl for one test program: a self-signed certificate for
// 127.0.0.1 that only the tests trust, and two throw-away Ed25519 signing keys.
class TestKeys {
public:
    TestKeys();
    bool ok() const { return ok_; }
    QString certificatePath() const { return dir_.filePath("tls.crt"); }
    QString tlsKeyPath() const { return dir_.filePath("tls.key"); }
    // Base64 of the 32 raw bytes of a signing key's public half (key 0 or 1).
    QString publicKeyBase64(int key) const;
    // `openssl pkeyutl -sign -rawin` over the bytes, as Base64 text without a line break.
    QByteArray signBase64(const QByteArray& bytes, int key) const;

private:
    QString signingKeyPath(int key) const;
    QTemporaryDir dir_;
    bool ok_ = false;
};

// Runs openssl with the arguments; the standard output, or none when it failed.
std::optional<QByteArray> openssl(const QStringList& arguments, const QString& workingDir = {});

} // namespace larkspan::testing
