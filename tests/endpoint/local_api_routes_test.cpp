/*
 * Checks how the route table turns a request into a reply, without any socket. Requests are built
 * as plain structs and go through the fixture to the table, together with a fake backend and a
 * record store whose clock stands still, so replies can be compared byte for byte. The
 * expectations rest on an order of checks: open routes are answered first, then the caller is
 * checked, then the method and path must match a route, and agent access is read last.
 */
#include "endpoint/fixed_replies.h"
#include "endpoint/routes.h"
#include "engine/result_records.h"
#include "local_api_fixture.h"

#include <gtest/gtest.h>

using namespace larkspan;
using larkspan::testing::FakeBackend;

namespace {

// The head is the request line plus optional headers, with no line break at the end, so a test can
// append another header by starting it with one. The path keeps its query string, and the body
// stays empty until a test sets it.
http::HttpRequest request(const QString& method, const QString& path, const QString& headers = {})
{
    return { method, path, method + " " + path + " HTTP/1.1" + (headers.isEmpty() ? "" : "\r\n" + headers),
        {} };
}

// With this header alone a request passes the caller check. Without it, even an unknown path gets
// the web page refusal instead of not found.
const QString trusted = "Host: localhost:49317";

struct RoutesTest : ::testing::Test {
    RouteTable table;
    FakeBackend backend;
    double now = 1741079730.25;
    // The clock reads the member at the time of the call. Its fraction of .25 is exact in binary,
    // so it appears unchanged as the ts value in the expected JSON.
    ResultRecords records { [this] { return now; } };

    EndpointReply answer(const http::HttpRequest& r) { return table.answer(r, &backend, records); }
};

} // namespace

TEST_F(RoutesTest, ClassifyingAndGuarding)
{
    // The last field says whether web pages may read the reply, which is checked separately from
    // the body.
    struct Case {
        http::HttpRequest request;
        QByteArray body;
        bool open;
    };
    // Methods and paths are matched with regard to case. Whether a query is accepted depends on
    // the route: GET /vault?q=zoom reaches the vault route, while GET /health?x and POST
    // /vault?x=1 match nothing. Several requests appear with and without the Host header to show
    // which check answers first.
    const Case cases[] = {
        // Open routes answer any caller, web pages included.
        { request("GET", "/health"), fixedReplies::health, true },
        { request("GET", "/health", "Origin: http://evil.example\r\nSec-Fetch-Site: cross-site"),
            fixedReplies::health, true },
        { request("GET", "/result?id=never"), "{}", true },
        // Not the open routes.
        { request("GET", "/health?x"), fixedReplies::webPageRefusal, false },
        { request("GET", "/health?x", trusted), fixedReplies::notFound, false },
        { request("GET", "/HEALTH", trusted), fixedReplies::notFound, false },
        { request("get", "/health", trusted), fixedReplies::notFound, false },
        { request("POST", "/health", trusted), fixedReplies::notFound, false },
        { request("POST", "/result?id=x", trusted), fixedReplies::notFound, false },
        { request("GET", "/", trusted), fixedReplies::notFound, false },
        { request("GET", "/nowhere"), fixedReplies::webPageRefusal, false },
        { request("OPTIONS", "/send", "Origin: http://evil.example\r\nHost: 127.0.0.1:49317"),
            fixedReplies::webPageRefusal, false },
        { request("POST", "/status", trusted), fixedReplies::notFound, false },
        { request("GET", "/send", trusted), fixedReplies::notFound, false },
        { request("GET", "/stage", trusted), fixedReplies::notFound, false },
        { request("POST", "/vault?x=1", trusted), fixedReplies::notFound, false },
        // Agent access is off: each route's own refusal, but only once the guard has passed.
        { request("POST", "/send"), fixedReplies::webPageRefusal, false },
        { request("POST", "/send", trusted), fixedReplies::producerRefusal, false },
        { request("POST", "/do", trusted), fixedReplies::producerRefusal, false },
        { request("POST", "/stage", trusted), fixedReplies::producerRefusal, false },
        { request("GET", "/status", trusted), fixedReplies::shortRefusal, false },
        { request("GET", "/questions", trusted), fixedReplies::shortRefusal, false },
        { request("GET", "/vault", trusted), fixedReplies::vaultRefusal, false },
        { request("GET", "/vault?q=zoom", trusted), fixedReplies::vaultRefusal, false },
        { request("POST", "/vault", trusted), fixedReplies::vaultRefusal, false },
        { request("GET", "/vaults", trusted), fixedReplies::notFound, false },
    };
    for (const Case& c : cases) {
        const EndpointReply reply = answer(c.request);
        EXPECT_EQ(reply.body, c.body)
            << c.request.method.toStdString() << " " << c.request.path.toStdString();
        EXPECT_EQ(reply.readableByPages, c.open) << c.request.path.toStdString();
    }
}

TEST_F(RoutesTest, AgentAccessIsReadForEachGatedRequestOnly)
{
    // With no application behind the endpoint, agent access counts as off.
    EXPECT_EQ(
        table.answer(request("GET", "/status", trusted), nullptr, records).body, fixedReplies::shortRefusal);

    // These three are settled before agent access matters: an open route, an unknown path, and a
    // gated route whose caller fails the check. The counter must therefore still be 0.
    answer(request("GET", "/health"));
    answer(request("GET", "/nowhere", trusted));
    answer(request("GET", "/status"));
    EXPECT_EQ(backend.accessReads, 0);
    answer(request("GET", "/status", trusted));
    EXPECT_EQ(backend.accessReads, 1);
}

TEST_F(RoutesTest, APluggedRouteRunsOnlyForATrustedCallerWithAgentAccessOn)
{
    int calls = 0;
    // Plugging succeeds for a method and path the table already knows. An unknown pair such as
    // POST /nowhere is turned down with false instead of becoming a new route.
    ASSERT_TRUE(table.plug("POST", "/send", [&](const RouteContext& c) {
        ++calls;
        return fixedReplies::accepted(c.request.body);
    }));
    EXPECT_FALSE(table.plug("POST", "/nowhere", [](const RouteContext&) { return QByteArray(); }));

    http::HttpRequest send = request("POST", "/send", trusted);
    send.body = "say \"hi\" \\ now";
    // Access is still off in the fake backend, so the plugged handler must not replace the
    // refusal.
    EXPECT_EQ(answer(send).body, fixedReplies::producerRefusal);
    backend.access = true;
    http::HttpRequest fromPage = send;
    // The Host header is still right and access is now on, so this one added header causes the
    // refusal, even with the value none.
    fromPage.head += "\r\nSec-Fetch-Site: none";
    EXPECT_EQ(answer(fromPage).body, fixedReplies::webPageRefusal);
    EXPECT_EQ(calls, 0);

    const EndpointReply reply = answer(send);
    EXPECT_EQ(calls, 1);
    // The body holds two quotes and one backslash, and each must come back escaped for the reply
    // to remain valid JSON.
    EXPECT_EQ(reply.body, R"j({"accepted":true,"resultId":"say \"hi\" \\ now"})j");
    EXPECT_FALSE(reply.readableByPages);
    EXPECT_EQ(fixedReplies::accepted("agent"), R"j({"accepted":true,"resultId":"agent"})j");
}

TEST_F(RoutesTest, ActionsListsTheOfferedHostActions)
{
    const QByteArray body = answer(request("GET", "/actions")).body;
    // The two ends of the list and two absent ids are pinned, so entries in between can change
    // without breaking this test.
    EXPECT_TRUE(body.startsWith(R"j([{"id":"waiting-room-on","label":"Waiting room: on"},)j"));
    EXPECT_TRUE(body.endsWith(R"j({"id":"livestream","label":"Go live (custom service)"}])j"));
    EXPECT_FALSE(body.contains("admit-all"));
    EXPECT_FALSE(body.contains("clear-spotlight"));
}

TEST_F(RoutesTest, ResultIdsFromThePath)
{
    // These ids contain characters that have a meaning in URLs, to show how far the path is
    // decoded before the lookup.
    records.record("welcome note", true, "Sent “welcome”.");
    records.record("a+b", false, "plus kept");
    records.record("100%zz", false, "undecoded");
    records.record("x&y=1", true, "the rest belongs to the id");
    records.record("vault:é", true, "accented");
    records.record("%", true, "a lone percent sign");

    struct Case {
        QString path;
        QByteArray body;
    };
    // Percent escapes are decoded but a plus sign stays a plus, so a+b and a%2Bb find the same
    // record. An invalid escape such as %zz is kept as written. Everything after id= is the id, so
    // &y=1 does not start a second parameter. Lookup respects case, and an id with no record gives
    // an empty object.
    const Case cases[] = {
        { "/result?id=welcome%20note", R"j({"message":"Sent “welcome”.","ok":true,"ts":1741079730.25})j" },
        { "/result?id=welcome note", R"j({"message":"Sent “welcome”.","ok":true,"ts":1741079730.25})j" },
        { "/result?id=a+b", R"j({"message":"plus kept","ok":false,"ts":1741079730.25})j" },
        { "/result?id=a%2Bb", R"j({"message":"plus kept","ok":false,"ts":1741079730.25})j" },
        { "/result?id=100%zz", R"j({"message":"undecoded","ok":false,"ts":1741079730.25})j" },
        { "/result?id=x&y=1", R"j({"message":"the rest belongs to the id","ok":true,"ts":1741079730.25})j" },
        { "/result?id=vault%3A%C3%A9", R"j({"message":"accented","ok":true,"ts":1741079730.25})j" },
        { "/result?id=%", R"j({"message":"a lone percent sign","ok":true,"ts":1741079730.25})j" },
        { "/result?id=%FF", "{}" }, // decodes to no text: looked up as written, never recorded
        { "/result?id=", "{}" },
        { "/result?id=Welcome%20note", "{}" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(answer(request("GET", c.path)).body, c.body) << c.path.toStdString();
}
