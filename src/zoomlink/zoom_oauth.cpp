/*
 * Builds the requests of a browser sign-in and reads the replies, with no network traffic of its
 * own. A sign-in makes a verifier and a state with randomURLSafe(), sends the verifier's
 * challenge() in authorizeURL(), and checks the browser's return with parseCallback(). The code
 * then goes into exchangeRequest() with the original verifier, and parseTokenResponse() turns the
 * reply into a Grant or a Failure. Later renewals use refreshRequest() and the same parser. The
 * caller must keep verifier, state and redirect URI between these steps.
 */
#include "zoomlink/zoom_oauth.h"

#include "platform/text.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <sodium.h>

namespace larkspan::zoomOAuth {

namespace {

// Unpadded, so 32 bytes give 43 characters and not 44, none of which needs escaping in a URL.
QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

// Works on UTF-8 bytes and writes a space as %20, not as a plus: "é b" becomes "%C3%A9%20b".
QByteArray formEncode(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (isUnreserved(c)) {
            out += c;
        } else {
            // char may be signed; without the cast a byte such as 0xC3 would be negative and index
            // outside the table.
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

QString callbackDecoded(const QString& text)
{
    QString plus = text;
    // Pluses go first, so an escaped one survives: "a+b%2Bc" becomes "a b+c". Text that cannot be
    // percent-decoded is returned with just its pluses replaced.
    plus.replace(u'+', u' ');
    return larkspan::text::percentDecoded(plus).value_or(plus);
}

HttpRequest tokenRequest(const FormPairs& pairs)
{
    HttpRequest request;
    request.method = "POST";
    request.url = tokenEndpoint();
    request.timeoutSeconds = 60;
    request.headers = { { "Content-Type", "application/x-www-form-urlencoded" } };
    request.body = formBody(pairs);
    return request;
}

} // namespace

QUrl authorizeEndpoint()
{
    return QUrl(QStringLiteral("https://zoom.us/oauth/authorize"));
}

QUrl tokenEndpoint()
{
    return QUrl(QStringLiteral("https://zoom.us/oauth/token"));
}

QString Failure::userMessage() const
{
    switch (kind) {
    case Kind::rejected:
        // For these two statuses trying again won't do, so the user is sent back to sign in. Other
        // statuses are shown by number.
        if (status == 400 || status == 401)
            return QStringLiteral("Zoom didn't accept the sign-in. Please sign in again.");
        return QStringLiteral("Zoom refused the request (error %1). Please try again.").arg(status);
    case Kind::malformed:
        return QStringLiteral("Zoom sent a reply Larkspan couldn't read. Please try again.");
    case Kind::network:
        break;
    }
    return QStringLiteral("Couldn't reach Zoom. Check your connection and try again.");
}

// Carries only the URL, headers and timeout, turning 60 seconds into 60000 milliseconds. Whoever
// sends it must supply method and body.
QNetworkRequest HttpRequest::toNetworkRequest() const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutSeconds * 1000);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    return request;
}

std::optional<QString> randomURLSafe(int byteCount)
{
    // sodium_init() returns 1 when it has already run, so only a negative result is a failure.
    if (sodium_init() < 0)
        return std::nullopt;
    // A negative count is treated as zero and yields an empty string, not nullopt.
    QByteArray bytes(std::max(byteCount, 0), Qt::Uninitialized);
    if (!bytes.isEmpty())
        randombytes_buf(bytes.data(), static_cast<size_t>(bytes.size()));
    return QString::fromLatin1(base64Url(bytes));
}

// Hashes the verifier's text, not the random bytes it encodes, and encodes the raw 32-byte digest,
// giving 43 characters.
QString challenge(const QString& verifier)
{
    return QString::fromLatin1(
        base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)));
}

QByteArray formBody(const FormPairs& pairs)
{
    QByteArray out;
    for (const auto& [key, value] : pairs) {
        // The first pair leaves at least "=" behind, so a non-empty buffer means a separator is
        // due.
        if (!out.isEmpty())
            out += '&';
        out += formEncode(key) + '=' + formEncode(value);
    }
    return out;
}

QUrl authorizeURL(
    const QString& clientID, const QString& redirectURI, const QString& challenge, const QString& state)
{
    const QByteArray query = formBody({
        { "response_type", "code" },
        { "client_id", clientID },
        { "redirect_uri", redirectURI },
        { "code_challenge", challenge },
        { "code_challenge_method", "S256" },
        { "state", state },
    });
    // The query is already encoded, so it is joined as bytes and parsed strictly instead of being
    // repaired or encoded again.
    return QUrl::fromEncoded(authorizeEndpoint().toEncoded() + '?' + query, QUrl::StrictMode);
}

HttpRequest exchangeRequest(
    const QString& clientID, const QString& code, const QString& redirectURI, const QString& verifier)
{
    return tokenRequest({
        { "grant_type", "authorization_code" },
        { "client_id", clientID },
        { "code", code },
        { "redirect_uri", redirectURI },
        { "code_verifier", verifier },
    });
}

HttpRequest refreshRequest(const QString& clientID, const QString& refreshToken)
{
    return tokenRequest({
        { "grant_type", "refresh_token" },
        { "refresh_token", refreshToken },
        { "client_id", clientID },
    });
}

// The body is judged before the status: an error page that is not a JSON object is malformed even
// with status 503.
std::variant<Grant, Failure> parseTokenResponse(const std::optional<QByteArray>& data, int status)
{
    if (!data)
        return Failure::malformed(status);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Failure::malformed(status);
    const QJsonObject object = document.object();

    // Treats a missing, non-string or empty value alike, as absent.
    const auto nonEmptyString = [&](const char* key) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1StringView(key));
        if (!value.isString() || value.toString().isEmpty())
            return std::nullopt;
        return value.toString();
    };

    if (status < 200 || status > 299) {
        // The first usable text wins: an empty "reason" beside "error":"invalid_grant" gives
        // "invalid_grant".
        for (const char* key : { "reason", "error_description", "error" }) {
            if (const auto reason = nonEmptyString(key))
                return Failure::rejected(status, *reason);
        }
        return Failure::rejected(status, QStringLiteral("unknown"));
    }

    const auto accessToken = nonEmptyString("access_token");
    if (!accessToken)
        return Failure::malformed(status);
    Grant grant;
    grant.accessToken = *accessToken;
    const QJsonValue expiresIn = object.value("expires_in");
    // A lifetime that is missing or not a JSON number counts as one hour.
    grant.expiresIn = expiresIn.isDouble() ? expiresIn.toDouble() : 3600;
    // Stays without a value when the reply brings no new refresh token, so the caller can tell.
    grant.refreshToken = nonEmptyString("refresh_token");
    const QJsonValue scope = object.value("scope");
    grant.scope = scope.isString() ? scope.toString() : QString();
    return grant;
}

// Takes the first line of an HTTP request. "GET /callback?code=abc&state=xyz HTTP/1.1" with "xyz"
// expected yields the code "abc"; another path, no parameters or a different state yields notOurs.
Callback parseCallback(const QString& requestLine, const QString& expectedState)
{
    const QStringList pieces = requestLine.split(u' ', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return Callback::notOurs();
    const QString& target = pieces[1];
    const qsizetype mark = target.indexOf(u'?');
    const QString path = mark < 0 ? target : target.left(mark);
    const QString query = mark < 0 ? QString() : target.mid(mark + 1);
    if (path != u"/callback")
        return Callback::notOurs();

    QHash<QString, QString> parameters;
    // Splits before decoding, so an escaped ampersand or equals sign stays inside its value.
    for (const QString& piece : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(u'=');
        const QString key = callbackDecoded(equals < 0 ? piece : piece.left(equals));
        const QString value = equals < 0 ? QString() : callbackDecoded(piece.mid(equals + 1));
        // The first of a repeated key counts; later ones are ignored.
        if (!parameters.contains(key))
            parameters.insert(key, value);
    }
    if (parameters.isEmpty())
        return Callback::notOurs();
    // A refusal is reported whatever state it carries: it grants nothing, and the host should
    // hear that the sign-in was turned down.
    if (const auto error = parameters.constFind(QStringLiteral("error")); error != parameters.cend())
        return Callback::denied(*error);
    const auto state = parameters.constFind(QStringLiteral("state"));
    const auto code = parameters.constFind(QStringLiteral("code"));
    if (state == parameters.cend() || *state != expectedState || code == parameters.cend() || code->isEmpty())
        return Callback::notOurs();
    return Callback::code(*code);
}

} // namespace larkspan::zoomOAuth
