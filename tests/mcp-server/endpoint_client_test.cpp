/*
 * Checks the client side of the tool server: how a posted request becomes a tool result, how
 * values are encoded into paths, and how raw HTTP is written and read. The tool tests run against
 * FakeEndpoint, which records requests and keeps virtual time, so waits of many seconds cost none.
 * A tool call posts first, takes the result id from the answer, then polls for a record with a
 * later time stamp. The encoding and HTTP tests call plain functions on literal text and need no
 * endpoint.
 */
#include "fake_endpoint_fixture.h"
#include "http_endpoint_client.h"
#include "mcp_tools.h"

#include <gtest/gtest.h>
#include <QJsonArray>

using namespace larkspan::mcp;
using namespace larkspan::mcp::testing;

namespace {

// A result record written `delay` seconds of virtual time after the request was fired.
FakeEndpoint::Handler recordAfter(FakeEndpoint& endpoint, double delay, const char* outcome)
{
    // The handler holds the endpoint by reference, so it must not be called after that endpoint is
    // gone.
    return [&endpoint, delay, outcome](const RecordedRequest&) -> std::optional<QJsonObject> {
        // The post is the first request recorded, so its time is when the request was fired; the
        // polls come after it.
        const double fired = endpoint.requests().first().at;
        // An empty object means the endpoint answered but has no record yet. With a delay of 1.0
        // and a poll every 0.3 s, the polls at 0.3, 0.6 and 0.9 get this, and the one at 1.2 gets
        // the record.
        if (endpoint.now() < fired + delay)
            return QJsonObject {};
        QJsonObject record = parseObject(outcome);
        record.insert("ts", fired + delay);
        return record;
    };
}

} // namespace

TEST(McpAwaitResult, PostedOutcomeBecomesTheToolResult)
{
    // An empty or absent message is replaced by "Done." or "Failed." according to ok, and only a
    // true boolean counts as success, so "yes" is an error. The ids with spaces, slashes and
    // percent signs show that the result path carries the encoded id while the post's answer
    // carries the raw one.
    const struct {
        const char* tool;
        const char* arguments;
        const char* path;
        const char* accepted;
        const char* resultPath;
        const char* outcome;
        QString text;
        bool isError;
    } cases[] = {
        { "send_text", R"({"text":"hi"})", "/send", R"({"accepted":true,"resultId":"agent"})",
            "/result?id=agent", R"({"ok":true,"message":"Posted to Zoom chat"})", "Posted to Zoom chat",
            false },
        { "send_text", R"({"text":"hi"})", "/send", R"({"accepted":true,"resultId":"agent"})",
            "/result?id=agent", R"({"ok":true,"message":""})", "Done.", false },
        { "send_text", R"({"text":"hi"})", "/send", R"({"accepted":true,"resultId":"agent"})",
            "/result?id=agent", R"({"ok":false})", "Failed.", true },
        { "send_message", R"({"id":"my id/2"})", "/send", R"({"accepted":true,"resultId":"my id/2"})",
            "/result?id=my%20id/2", R"({"ok":false,"message":"No meeting is live"})", "No meeting is live",
            true },
        { "send_message", R"({"id":"a&b=c%d"})", "/send", R"({"accepted":true,"resultId":"a&b=c%d"})",
            "/result?id=a&b=c%25d", R"({"ok":"yes","message":"odd"})", "odd", true },
        { "host_action", R"({"id":"lock-meeting"})", "/do", R"({"accepted":true,"resultId":"lock-meeting"})",
            "/result?id=lock-meeting", R"({"ok":true,"message":"Meeting locked"})", "Meeting locked", false },
    };
    for (const auto& c : cases) {
        // A new endpoint for each row keeps the first recorded request that row's own post.
        FakeEndpoint endpoint;
        endpoint.answer("POST", c.path, parseObject(c.accepted));
        endpoint.on("GET", c.resultPath, recordAfter(endpoint, 1.0, c.outcome));
        const QJsonObject result = callTool(c.tool, parseObject(c.arguments), endpoint);
        EXPECT_EQ(resultText(result), c.text) << c.tool << " " << c.outcome;
        EXPECT_EQ(resultIsError(result), c.isError) << c.tool << " " << c.outcome;
    }

    FakeEndpoint unaccepted;
    // The result id is a number and not text, so the answer doesn't count as an acceptance and the
    // call ends with an error text.
    unaccepted.answer("POST", "/do", parseObject(R"({"accepted":true,"resultId":5})"));
    EXPECT_EQ(resultText(callTool("host_action", parseObject(R"({"id":"x"})"), unaccepted)),
        "Larkspan didn't accept the request");
}

TEST(McpAwaitResult, WaitsPastRecordsStampedAtOrBeforeTheRequest)
{
    FakeEndpoint endpoint;
    endpoint.answer("POST", "/send", parseObject(R"({"accepted":true,"resultId":"agent"})"));
    int polls = 0;
    endpoint.on("GET", "/result?id=agent", [&](const RecordedRequest&) -> std::optional<QJsonObject> {
        ++polls;
        const double fired = endpoint.requests().first().at;
        if (polls == 1)
            return std::nullopt; // no answer costs an attempt
        // An older stamp belongs to an earlier request that used the same result id, so its
        // failure must not be reported for this one.
        if (polls == 2)
            return QJsonObject { { "ts", fired - 5 }, { "ok", false }, { "message", "earlier send" } };
        // An equal stamp is not enough; the record has to be strictly later than the request.
        if (polls == 3)
            return QJsonObject { { "ts", fired }, { "ok", false }, { "message", "same instant" } };
        // The number in this text would be late enough, but a stamp that is not a JSON number is
        // ignored.
        if (polls == 4)
            return QJsonObject { { "ts", QString::number(fired + 1) }, { "ok", false },
                { "message", "text ts" } };
        // One millisecond after the request is already late enough.
        return QJsonObject { { "ts", fired + 0.001 }, { "ok", true }, { "message", "this one" } };
    });
    const QJsonObject result = callTool("send_text", parseObject(R"({"text":"hi"})"), endpoint);
    EXPECT_EQ(resultText(result), "this one");
    EXPECT_EQ(polls, 5);
    // 0.3 s before every poll.
    EXPECT_NEAR(endpoint.now() - endpoint.requests().first().at, 1.5, 1e-5);
}

TEST(McpAwaitResult, GivesUpAfterOneHundredPolls)
{
    FakeEndpoint endpoint;
    endpoint.answer("POST", "/do", parseObject(R"({"accepted":true,"resultId":"lock-meeting"})"));
    // Every poll is answered but none brings a record, so only the limit on polls can end the
    // call.
    endpoint.answer("GET", "/result?id=lock-meeting", QJsonObject {});
    const QJsonObject result = callTool("host_action", parseObject(R"({"id":"lock-meeting"})"), endpoint);
    EXPECT_EQ(resultText(result), "Larkspan didn't report a result within 30 seconds");
    EXPECT_TRUE(resultIsError(result));
    // One post plus 100 polls.
    EXPECT_EQ(endpoint.requests().size(), 101);
    // 100 polls at 0.3 s each make 30 virtual seconds. The tolerance absorbs the rounding that
    // builds up over the repeated additions.
    EXPECT_NEAR(endpoint.now() - endpoint.requests().first().at, 30.0, 1e-4);
}

TEST(McpEncoding, QueryValuesKeepOnlyUnreservedCharactersWhileResultIdsKeepTheQuerySet)
{
    // Letters, digits and the signs - . _ ~ stay as they are; the rest, including the separators /
    // ? & = +, becomes percent codes.
    EXPECT_EQ(encodeQueryValue("a b/c?d&e=f+g~h.i_j-k%l"), "a%20b%2Fc%3Fd%26e%3Df%2Bg~h.i_j-k%25l");
    // Encoding works on UTF-8 bytes, so the single letter é becomes two codes, %C3%A9.
    EXPECT_EQ(encodeQueryValue("café #1"), "caf%C3%A9%20%231");
    // Separators such as / ? & = pass through here. A space, percent sign, hash, quote or angle
    // bracket is still encoded, as the next check shows.
    EXPECT_EQ(encodeResultId("a b/c?d&e=f+g~h:@!$'()*,;"), "a%20b/c?d&e=f+g~h:@!$'()*,;");
    EXPECT_EQ(encodeResultId("50% #done\"<>"), "50%25%20%23done%22%3C%3E");
}

TEST(McpEncoding, OnlyObjectsAndArraysAreAnswers)
{
    EXPECT_EQ(answerFromBody(R"({"ok":true})"), parseObject(R"({"ok":true})"));
    // An array is wrapped in an object under the key "array", so callers get an object in either
    // case.
    EXPECT_EQ(answerFromBody(R"([1,{"a":2}])"), parseObject(R"({"array":[1,{"a":2}]})"));
    // Text, numbers and null are valid JSON but still no answer, just like cut-off or foreign
    // text.
    for (const char* body : { "", "\"text\"", "42", "null", "not json", "{\"a\":", "<html></html>" })
        EXPECT_FALSE(answerFromBody(body).has_value()) << body;
}

TEST(McpHttp, RequestsNameTheLoopbackHostAndCarryNoBrowserHeaders)
{
    // The path goes into the request line as given, so the caller must have encoded it already:
    // %20 is not encoded a second time.
    const QByteArray get = requestBytes("GET", "/result?id=a%20b", 49317, std::nullopt);
    EXPECT_TRUE(get.startsWith("GET /result?id=a%20b HTTP/1.1\r\n"));
    EXPECT_TRUE(get.contains("\r\nHost: 127.0.0.1:49317\r\n"));
    // Header names ignore case, so the bytes are lowered before the search.
    EXPECT_FALSE(get.toLower().contains("origin"));
    EXPECT_FALSE(get.toLower().contains("sec-fetch"));
    EXPECT_FALSE(get.toLower().contains("content-length"));
    EXPECT_TRUE(get.endsWith("\r\n\r\n"));

    const QByteArray post = requestBytes("POST", "/send", 5555, QByteArray(R"({"text":"é"})"));
    EXPECT_TRUE(post.contains("\r\nHost: 127.0.0.1:5555\r\n"));
    EXPECT_TRUE(post.contains("\r\nContent-Type: application/json\r\n"));
    // The length counts bytes, not characters: the body has 12 characters, but é takes two bytes
    // in UTF-8, which makes 13.
    EXPECT_TRUE(post.contains("\r\nContent-Length: 13\r\n"));
    EXPECT_TRUE(post.endsWith("\r\n\r\n{\"text\":\"é\"}"));
}

TEST(McpHttp, RepliesAreReadToTheirAnnouncedEnd)
{
    using State = HttpReply::State;
    // The closed flag says whether the peer has ended the connection. The same cut-off reply is
    // incomplete while more may come and invalid once closed, whereas a reply that announces no
    // length is complete only on closing. Bytes after the announced length are dropped. In the
    // chunked reply, 4 bytes and then 3 join to {"a":1}, and the extension after the semicolon is
    // ignored. A 500 status still counts as complete, so judging the status is not the parser's
    // job.
    const struct {
        const char* raw;
        bool closed;
        State state;
        QByteArray body;
    } cases[] = {
        { "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"ok\":true}", false, State::complete,
            "{\"ok\":true}" },
        { "HTTP/1.1 200 OK\r\ncontent-length: 4\r\n\r\n{}\r\nextra", false, State::complete, "{}\r\n" },
        { "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"ok\":", false, State::incomplete, "" },
        { "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"ok\":", true, State::invalid, "" },
        { "HTTP/1.1 200 OK\r\nContent-Len", false, State::incomplete, "" },
        { "HTTP/1.1 200 OK\r\nContent-Len", true, State::invalid, "" },
        { "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n[1]", false, State::incomplete, "" },
        { "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n[1]", true, State::complete, "[1]" },
        { "HTTP/1.1 500 Oops\r\nContent-Length: 2\r\n\r\n{}", false, State::complete, "{}" },
        { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n{\"a\"\r\n3;x=1\r\n:1}\r\n0\r\n\r\n",
            false, State::complete, "{\"a\":1}" },
        { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n{\"a\"\r\n", false, State::incomplete,
            "" },
        { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, State::invalid, "" },
        { "garbage\r\n\r\n{}", true, State::invalid, "" },
    };
    for (const auto& c : cases) {
        const HttpReply reply = parseHttpReply(c.raw, c.closed);
        EXPECT_EQ(reply.state, c.state) << c.raw;
        // The body is compared only for complete replies; the empty strings in the other rows are
        // placeholders.
        if (c.state == State::complete) {
            EXPECT_EQ(reply.body, c.body) << c.raw;
        }
    }
}

TEST(McpHttp, PortComesFromTheTestSettingOrIsTheShippedOne)
{
    // Surrounding spaces are tolerated, but the rest has to be a whole number that fits a port: 0,
    // 70000 and "12ab" all fall back to 49317, as an unset or empty value does.
    const struct {
        const char* value;
        int port;
    } cases[] = { { nullptr, 49317 }, { "", 49317 }, { "5123", 5123 }, { " 6000 ", 6000 }, { "0", 49317 },
        { "70000", 49317 }, { "12ab", 49317 } };
    for (const auto& c : cases) {
        QProcessEnvironment environment;
        // A null value leaves the variable out altogether, which keeps "unset" a different case
        // from "empty".
        if (c.value)
            environment.insert("LARKSPAN_ENDPOINT_PORT", c.value);
        EXPECT_EQ(endpointPort(environment), c.port) << (c.value ? c.value : "(unset)");
    }
}
