#pragma once

#include <optional>
#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>
#include <variant>

namespace larkspan::zoomOAuth {

// Sign-in to Zoom as a public client: the authorization-code grant with PKCE (S256) and no
// client secret. Pure builders and readers; nothing here opens a connection or stores a token.

QUrl authorizeEndpoint();
QUrl tokenEndpoint();

// The token service's answer.
struct Grant {
    QString accessToken;
    std::optional<QString> refreshToken;
    double expiresIn = 3600; // seconds
    QString scope;

    friend bool operator==(const Grant&, const Grant&) = default;
};

struct Failure {
    enum class Kind { rejected, malformed, network };
    Kind kind = Kind::malformed;
    int status = 0; // rejected and malformed
    QString text; // the reason of rejected, the transport's description of network

    static Failure rejected(int status, const QString& reason) { return { Kind::rejected, status, reason }; }
    static Failure malformed(int status) { return { Kind::malformed, status, {} }; }
    static Failure network(const QString& description) { return { Kind::network, 0, description }; }

    // The sentence shown to the host; the service's own reason text never appears in it.
    QString userMessage() const;

    friend bool operator==(const Failure&, const Failure&) = default;
};

// What the browser's redirect to the application carried.
struct Callback {
    enum class Kind { code, denied, notOurs };
    Kind kind = Kind::notOurs;
    QString value; // the authorization code, or the error Zoom returned

    static Callback code(const QString& code) { return { Kind::code, code }; }
    static Callback denied(const QString& error) { return { Kind::denied, error }; }
    static Callback notOurs() { return {}; }

    friend bool operator==(const Callback&, const Callback&) = default;
};

using FormPairs = QList<QPair<QString, QString>>;

// A token request as plain values; toNetworkRequest() gives the request to send with `body`.
struct HttpRequest {
    QByteArray method;
    QUrl url;
    int timeoutSeconds = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QNetworkRequest toNetworkRequest() const;
};

// Base64url text (no "=" padding) of byteCount bytes from libsodium's secure generator.
// No value when that generator cannot be initialised: a PKCE verifier or an OAuth state must
// never come from a weaker source. A byteCount below 1 gives the empty text.
std::optional<QString> randomURLSafe(int byteCount);

// The S256 challenge: base64url of SHA-256 of the verifier's UTF-8 bytes, without padding.
QString challenge(const QString& verifier);

QUrl authorizeURL(
    const QString& clientID, const QString& redirectURI, const QString& challenge, const QString& state);

// Each key and value percent-encoded byte by byte (everything but A–Z a–z 0–9 - . _ ~, so a
// space is %20, never "+"), as key=value joined with "&".
QByteArray formBody(const FormPairs& pairs);

HttpRequest exchangeRequest(
    const QString& clientID, const QString& code, const QString& redirectURI, const QString& verifier);
HttpRequest refreshRequest(const QString& clientID, const QString& refreshToken);

// `data` is the answer's body, none when there was no body.
std::variant<Grant, Failure> parseTokenResponse(const std::optional<QByteArray>& data, int status);

// Reads the first line of the browser's request to the redirect address ("GET /callback?… HTTP/1.1").
Callback parseCallback(const QString& requestLine, const QString& expectedState);

} // namespace larkspan::zoomOAuth
