/*
 * Tests the steps of Zoom's browser sign-in with PKCE as plain functions, with no request sent. In
 * order of use, a challenge goes into the authorize address, the redirect's request line yields a
 * code, and code and verifier go into a token request whose reply becomes a Grant or a Failure.
 * Expected addresses and bodies are compared as exact strings, so the order of the pairs and their
 * escaping are fixed as well. Odd characters in the inputs are there to make escaping visible.
 */
#include "zoomlink/zoom_oauth.h"
#include "zoomlink_fixture.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QUrlQuery>

using namespace larkspan;
using namespace larkspan::zoomOAuth;

namespace {

// A null body stands for no reply body at all and "" for an empty one; the parser takes them as
// different inputs, though both end as malformed.
std::variant<Grant, Failure> parse(const char* body, int status)
{
    return parseTokenResponse(body ? std::optional<QByteArray>(QByteArray(body)) : std::nullopt, status);
}

} // namespace

TEST(ZoomOAuth, RandomTextIsUrlSafeFreshAndSizedByItsBytes)
{
    const auto a = randomURLSafe(32);
    const auto b = randomURLSafe(32);
    ASSERT_TRUE(a && b);
    // Unpadded base64 carries 6 bits per character: 32 bytes are 256 bits, which need 43
    // characters. One byte is 8 bits and needs 2.
    EXPECT_EQ(a->size(), 43);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]+$").match(*a).hasMatch()) << a->toStdString();
    EXPECT_NE(*a, *b);
    EXPECT_EQ(randomURLSafe(1)->size(), 2);
    // Zero and negative sizes give a present but empty text, not nullopt, which would compare
    // unequal here.
    EXPECT_EQ(randomURLSafe(0), QString());
    EXPECT_EQ(randomURLSafe(-5), QString());
}

TEST(ZoomOAuth, ChallengeIsTheS256TransformOfRfc7636AppendixB)
{
    // The challenge is the SHA-256 digest of the verifier's text in URL-safe base64 without
    // padding. The text is hashed as it stands and is not decoded first.
    EXPECT_EQ(challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
        "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(ZoomOAuth, FormEncodingEscapesEveryByteButTheUnreservedOnes)
{
    // Keys are escaped as well as values. A space becomes %20 and not "+", a real plus becomes
    // %2B, and é becomes its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(formBody({ { "a b", "x+y&z=1" }, { "AZaz09-._~", "é/:?#%" } }),
        "a%20b=x%2By%26z%3D1&AZaz09-._~=%C3%A9%2F%3A%3F%23%25");
    // An empty value keeps its equals sign, so the key is still sent.
    EXPECT_EQ(formBody({ { "k", "" } }), "k=");
    EXPECT_EQ(formBody({}), "");
}

TEST(ZoomOAuth, AuthorizeAddressCarriesThePairsInOrder)
{
    const QUrl url = authorizeURL("client 1", "http://127.0.0.1:8123/callback", "CHAL", "st/ate");
    // FullyEncoded keeps the escapes in the compared text. Escaping twice would show up here, with
    // %20 turned into %2520.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
        "https://zoom.us/oauth/authorize?response_type=code&client_id=client%201"
        "&redirect_uri=http%3A%2F%2F127.0.0.1%3A8123%2Fcallback&code_challenge=CHAL"
        "&code_challenge_method=S256&state=st%2Fate");
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.path(), "/oauth/authorize");
    EXPECT_EQ(
        QUrlQuery(url).queryItemValue("redirect_uri", QUrl::FullyDecoded), "http://127.0.0.1:8123/callback");
}

TEST(ZoomOAuth, TokenRequestsPostFormsWithoutASecret)
{
    const HttpRequest exchange = exchangeRequest("cid", "co de", "http://localhost/callback", "ver");
    EXPECT_EQ(exchange.method, "POST");
    EXPECT_EQ(exchange.url, tokenEndpoint());
    EXPECT_EQ(exchange.url.toString(), "https://zoom.us/oauth/token");
    EXPECT_EQ(exchange.timeoutSeconds, 60);
    // The complete list is compared, so an added header would fail too.
    EXPECT_EQ(exchange.headers,
        (QList<QPair<QByteArray, QByteArray>> { { "Content-Type", "application/x-www-form-urlencoded" } }));
    // The verifier goes out in the clear at this step, and the server hashes it to match the
    // earlier challenge. OAuth also expects the redirect address to equal the one in the authorize
    // request.
    EXPECT_EQ(exchange.body,
        "grant_type=authorization_code&client_id=cid&code=co%20de"
        "&redirect_uri=http%3A%2F%2Flocalhost%2Fcallback&code_verifier=ver");

    const HttpRequest refresh = refreshRequest("cid", "r+t");
    EXPECT_EQ(refresh.body, "grant_type=refresh_token&refresh_token=r%2Bt&client_id=cid");

    const QNetworkRequest network = refresh.toNetworkRequest();
    EXPECT_EQ(network.url(), tokenEndpoint());
    // Qt takes the timeout in milliseconds, so the request's 60 seconds become 60000.
    EXPECT_EQ(network.transferTimeout(), 60000);
    EXPECT_EQ(network.rawHeader("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(network.hasRawHeader("Authorization"));
}

// Any status from 200 to 299 can give a Grant, provided that access_token is a non-empty string.
// The other fields are forgiving: expires_in falls back to 3600 when absent or not a number, so
// "60" in quotes gives 3600, an empty refresh token becomes nullopt, and a scope that is not text
// becomes empty.
TEST(ZoomOAuth, TokenAnswers)
{
    using R = std::variant<Grant, Failure>;
    const struct {
        const char* body;
        // Outside that range a JSON object is a rejection, even if it holds an access token, as
        // the 302 row shows. The text comes from the first non-empty one of reason,
        // error_description and error, else "unknown". A body that is not JSON is malformed and
        // keeps its status.
        int status;
        R expected;
    } cases[] = {
        { R"({"access_token":"at","expires_in":3599})", 200, Grant { "at", std::nullopt, 3599, "" } },
        { R"({"access_token":"at"})", 200, Grant { "at", std::nullopt, 3600, "" } },
        { R"({"access_token":"at","expires_in":"60"})", 200, Grant { "at", std::nullopt, 3600, "" } },
        { R"({"access_token":"at","expires_in":12.5,"refresh_token":"rt","scope":"user:read"})", 201,
            Grant { "at", QString("rt"), 12.5, "user:read" } },
        { R"({"access_token":"at","refresh_token":"","scope":7})", 299,
            Grant { "at", std::nullopt, 3600, "" } },
        { R"({"access_token":""})", 200, Failure::malformed(200) },
        { R"({"access_token":42})", 200, Failure::malformed(200) },
        { R"(["access_token"])", 200, Failure::malformed(200) },
        { nullptr, 200, Failure::malformed(200) },
        { "", 200, Failure::malformed(200) },
        { R"({"reason":"","error":"invalid_grant"})", 401, Failure::rejected(401, "invalid_grant") },
        { R"({"reason":"Invalid code","error_description":"d","error":"e"})", 400,
            Failure::rejected(400, "Invalid code") },
        { R"({"error_description":"desc","error":"e"})", 403, Failure::rejected(403, "desc") },
        { "{}", 400, Failure::rejected(400, "unknown") },
        { R"({"access_token":"at"})", 302, Failure::rejected(302, "unknown") },
        { "<html>Bad gateway</html>", 500, Failure::malformed(500) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.body, c.status), c.expected) << (c.body ? c.body : "(no body)") << " " << c.status;
}

// Only the kind of failure and the status shape the sentence; details such as "slow down" or
// "timed out" do not reach the user. 400 and 401 ask for a new sign-in, while 429 shows its
// number.
TEST(ZoomOAuth, FailureSentences)
{
    const struct {
        Failure failure;
        QString message;
    } cases[] = {
        { Failure::rejected(400, "x"), "Zoom didn't accept the sign-in. Please sign in again." },
        { Failure::rejected(401, "x"), "Zoom didn't accept the sign-in. Please sign in again." },
        { Failure::rejected(429, "slow down"), "Zoom refused the request (error 429). Please try again." },
        { Failure::malformed(200), "Zoom sent a reply Larkspan couldn't read. Please try again." },
        { Failure::network("timed out"), "Couldn't reach Zoom. Check your connection and try again." },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.failure.userMessage(), c.message);
}

// The line is split at spaces, with empty parts skipped, and the path must be exactly /callback.
// An error key is looked at first: it gives denied even when its value is empty or the state
// differs. Otherwise a non-empty code and a state equal to ours, letter case included, are both
// needed.
TEST(ZoomOAuth, RedirectRequestLines)
{
    const QString state = "S1";
    const struct {
        // Pairs split at their first equals sign, so code=a=b gives "a=b", and the first of two
        // equal keys wins. Plus signs become spaces before percent decoding; if that decoding
        // fails, the escapes stay as written, which is how "50%+off" ends as "50% off".
        QString line;
        Callback expected;
    } cases[] = {
        { "GET /callback?code=abc&state=S1 HTTP/1.1", Callback::code("abc") },
        { "GET /callback?state=S1&code=abc HTTP/1.1", Callback::code("abc") },
        { "GET  /callback?code=abc&state=S1", Callback::code("abc") }, // extra spaces, no version
        { "GET /callback?code=abc&state=S2 HTTP/1.1", Callback::notOurs() },
        { "GET /callback?code=abc&state=s1 HTTP/1.1", Callback::notOurs() },
        { "GET /callback?code=abc HTTP/1.1", Callback::notOurs() },
        { "GET /callback?code=&state=S1 HTTP/1.1", Callback::notOurs() },
        { "GET /callback?error=access_denied&state=other HTTP/1.1", Callback::denied("access_denied") },
        { "GET /callback?error=&code=abc&state=S1 HTTP/1.1", Callback::denied("") },
        { "GET /callback?error HTTP/1.1", Callback::denied("") },
        { "GET /other?code=abc&state=S1 HTTP/1.1", Callback::notOurs() },
        { "GET /callback/?code=abc&state=S1 HTTP/1.1", Callback::notOurs() },
        { "GET /callback HTTP/1.1", Callback::notOurs() },
        { "GET /callback?&& HTTP/1.1", Callback::notOurs() },
        { "GET/callback?code=abc&state=S1", Callback::notOurs() },
        { "", Callback::notOurs() },
        { "GET /callback?code=a+b%2Fc%20d&state=S1 HTTP/1.1", Callback::code("a b/c d") },
        { "GET /callback?code=first&code=second&state=S1 HTTP/1.1", Callback::code("first") },
        { "GET /callback?code=%C3%A9&st%61te=S%31 HTTP/1.1", Callback::code("é") }, // keys decode too
        { "GET /callback?code=50%+off&state=S1 HTTP/1.1", Callback::code("50% off") }, // broken escape
        { "GET /callback?code=%FF+x&state=S1 HTTP/1.1", Callback::code("%FF x") }, // not UTF-8
        { "GET /callback?code=a=b&state=S1 HTTP/1.1", Callback::code("a=b") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCallback(c.line, state), c.expected) << c.line.toStdString();
}
