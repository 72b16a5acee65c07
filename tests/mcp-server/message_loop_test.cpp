/*
 * Feeds JSON-RPC lines to MessageLoop and checks the reply, or that there is none, then checks
 * LineSplitter, which cuts raw bytes into lines. The two are tested apart: handleLine() gets
 * complete lines here, while the splitter gets chunks that end in the middle of one. Behind the
 * loop stands a FakeEndpoint, which shows whether a message reached the application at all.
 * Replies are parsed before they are compared, so the order of members doesn't matter.
 */
#include "fake_endpoint_fixture.h"
#include "message_loop.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

using namespace larkspan::mcp;
using namespace larkspan::mcp::testing;

namespace {

// Returns nothing when the loop stays silent, which callers must tell apart from an empty object.
std::optional<QJsonObject> handle(MessageLoop& loop, const QByteArray& line)
{
    const auto reply = loop.handleLine(line);
    if (!reply)
        return std::nullopt;
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_FALSE(reply->contains('\n')) << "a reply is one line";
    return QJsonDocument::fromJson(*reply).object();
}

} // namespace

TEST(McpMessageLoop, InitializeAnswersAVersionThisServerSpeaks)
{
    // The four known versions are echoed. Anything else gets 2025-06-18: a later or earlier date,
    // an empty string, a number, params that aren't an object, or none. The fallback is not the
    // newest known version, which is 2025-11-25.
    const struct {
        const char* params;
        QString version;
    } cases[] = {
        { R"({"protocolVersion":"2024-11-05"})", "2024-11-05" },
        { R"({"protocolVersion":"2025-03-26"})", "2025-03-26" },
        { R"({"protocolVersion":"2025-06-18"})", "2025-06-18" },
        { R"({"protocolVersion":"2025-11-25"})", "2025-11-25" },
        { R"({"protocolVersion":"2099-01-01"})", "2025-06-18" },
        { R"({"protocolVersion":"2024-10-07"})", "2025-06-18" },
        { R"({"protocolVersion":""})", "2025-06-18" },
        { R"({"protocolVersion":20241105})", "2025-06-18" },
        { R"({})", "2025-06-18" },
        { R"([])", "2025-06-18" },
        { nullptr, "2025-06-18" },
    };
    for (const auto& c : cases) {
        FakeEndpoint endpoint;
        MessageLoop loop(endpoint);
        QByteArray line = R"({"jsonrpc":"2.0","id":1,"method":"initialize")";
        // With nullptr the member is left out altogether, which is a different case from the empty
        // {} row.
        if (c.params)
            line += QByteArray(R"(,"params":)") + c.params;
        line += "}";
        const auto reply = handle(loop, line);
        ASSERT_TRUE(reply) << line.constData();
        EXPECT_EQ(reply->value("id"), QJsonValue(1));
        const QJsonObject result = reply->value("result").toObject();
        EXPECT_EQ(result.value("protocolVersion").toString(), c.version) << line.constData();
        EXPECT_EQ(result.value("capabilities"), parseObject(R"({"tools":{}})"));
        EXPECT_EQ(result.value("serverInfo"), parseObject(R"({"name":"larkspan","version":"1.0.0"})"));
        // The keys come back sorted; the exact list also rules out an "error" beside the result.
        EXPECT_EQ(reply->keys(), (QStringList { "id", "jsonrpc", "result" }));
        EXPECT_TRUE(endpoint.requests().isEmpty());
        // The handshake must not probe or start the application; that waits until a tool is
        // called.
        EXPECT_EQ(endpoint.healthProbes(), 0);
    }
}

TEST(McpMessageLoop, IdsAreEchoedAndKnownMethodsWithoutAnIdAnswerZero)
{
    // An id of any JSON type is echoed, even an object. A missing id and a null one differ: a ping
    // without an id is answered with 0, one with null keeps null. An unknown method gets error
    // -32601 if it has an id, null included, and silence if it has none, as with notifications.
    // Lines that don't parse, aren't an object (batches too) or lack a string method get no reply,
    // even with an id.
    const struct {
        const char* line;
        const char* reply; // nullptr: nothing is written
    } cases[] = {
        { R"({"jsonrpc":"2.0","id":"abc","method":"ping"})", R"({"jsonrpc":"2.0","id":"abc","result":{}})" },
        { R"({"id":7,"method":"ping","params":[1]})", R"({"jsonrpc":"2.0","id":7,"result":{}})" },
        { R"({"id":{"k":[1,null]},"method":"ping"})",
            R"({"jsonrpc":"2.0","id":{"k":[1,null]},"result":{}})" },
        { R"({"method":"ping"})", R"({"jsonrpc":"2.0","id":0,"result":{}})" },
        { R"({"id":null,"method":"ping"})", R"({"jsonrpc":"2.0","id":null,"result":{}})" },
        { R"({"id":null,"method":"resources/list"})",
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32601,"message":"method not found: resources/list"}})" },
        { R"({"id":"x","method":"Ping"})",
            R"({"jsonrpc":"2.0","id":"x","error":{"code":-32601,"message":"method not found: Ping"}})" },
        { R"({"id":4,"method":""})",
            R"({"jsonrpc":"2.0","id":4,"error":{"code":-32601,"message":"method not found: "}})" },
        { R"({"jsonrpc":"2.0","method":"notifications/initialized"})", nullptr },
        { R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})", nullptr },
        { R"([{"id":1,"method":"ping"}])", nullptr },
        { R"("ping")", nullptr },
        { "42", nullptr },
        { "", nullptr },
        { "   \t ", nullptr },
        { "not json", nullptr },
        { R"({"id":1,"method":"ping")", nullptr },
        { R"({"id":1})", nullptr },
        { R"({"id":1,"method":5})", nullptr },
        { R"({"id":1,"method":null})", nullptr },
    };
    FakeEndpoint endpoint;
    // One loop takes all the rows in turn, so a reply must not depend on the lines before it.
    MessageLoop loop(endpoint);
    for (const auto& c : cases) {
        const auto reply = handle(loop, c.line);
        if (!c.reply) {
            EXPECT_FALSE(reply.has_value()) << c.line;
            continue;
        }
        ASSERT_TRUE(reply.has_value()) << c.line;
        EXPECT_EQ(*reply, parseObject(c.reply)) << c.line;
    }
}

TEST(McpMessageLoop, ToolsListAndToolsCall)
{
    FakeEndpoint endpoint;
    endpoint.answer("GET", "/status", parseObject(R"({"live":true,"platform":"Google Meet","detail":"x"})"));
    MessageLoop loop(endpoint);

    // The cursor is ignored: all twelve tools come at once, and the keys checked below show no
    // further page is offered.
    auto reply = handle(loop, R"({"id":2,"method":"tools/list","params":{"cursor":"next"}})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->value("result").toObject().value("tools").toArray().size(), 12);
    EXPECT_EQ(reply->value("result").toObject().keys(), QStringList { "tools" });

    // The argument x is unknown to meeting_status and does no harm.
    reply = handle(
        loop, R"({"id":3,"method":"tools/call","params":{"name":"meeting_status","arguments":{"x":1}}})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply,
        parseObject(
            R"({"jsonrpc":"2.0","id":3,"result":{"content":[{"type":"text","text":"Live meeting detected (Google Meet)."}],"isError":false}})"));

    // Params that are missing or no object, and a name that is no string, all lead to an empty
    // tool name. The failure comes back as a tool result with isError set, not as a JSON-RPC
    // error.
    const struct {
        const char* line;
        QString text;
    } unknown[] = {
        { R"({"id":4,"method":"tools/call","params":{"name":5}})", "Unknown tool " },
        { R"({"id":4,"method":"tools/call"})", "Unknown tool " },
        { R"({"id":4,"method":"tools/call","params":"meeting_status"})", "Unknown tool " },
        { R"({"id":4,"method":"tools/call","params":{"name":"nope","arguments":[]}})", "Unknown tool nope" },
    };
    for (const auto& c : unknown) {
        reply = handle(loop, c.line);
        ASSERT_TRUE(reply) << c.line;
        const QJsonObject result = reply->value("result").toObject();
        EXPECT_EQ(resultText(result), c.text) << c.line;
        EXPECT_TRUE(resultIsError(result)) << c.line;
    }

    // Arguments that are not an object count as none.
    reply = handle(loop, R"({"method":"tools/call","params":{"name":"send_text","arguments":["hi"]}})");
    ASSERT_TRUE(reply);
    // tools/call is a known method, so without an id it is answered with 0, like ping.
    EXPECT_EQ(reply->value("id"), QJsonValue(0));
    EXPECT_EQ(resultText(reply->value("result").toObject()), "missing text");
}

TEST(McpLineSplitter, SplitsAtLineFeedsAndKeepsTheLastLine)
{
    LineSplitter splitter;
    // Covers four cases in one chunk: a CR before the LF is removed, an empty line is still a
    // line, a CR inside a line stays, and "fo" has no end yet.
    const QByteArray input = "one\r\n\ntwo\rthree\nfo";
    splitter.append(input.constData(), input.size());
    EXPECT_EQ(splitter.next(), QByteArray("one"));
    EXPECT_EQ(splitter.next(), QByteArray(""));
    EXPECT_EQ(splitter.next(), QByteArray("two\rthree"));
    // No value means no complete line yet, unlike the empty line returned above. "fo" stays
    // buffered.
    EXPECT_EQ(splitter.next(), std::nullopt);
    // The CR may be the first half of a line ending split across two chunks, so nothing can be
    // returned until the LF arrives.
    splitter.append("ur\r", 3);
    EXPECT_EQ(splitter.next(), std::nullopt);
    splitter.append("\n", 1);
    EXPECT_EQ(splitter.next(), QByteArray("four"));
    // Nothing is left after "four", so finish() must not invent an empty last line.
    EXPECT_EQ(splitter.finish(), std::nullopt);
    splitter.append("last", 4);
    EXPECT_EQ(splitter.next(), std::nullopt);
    // Input that ends without a line feed still gives up its last line, but only through finish().
    EXPECT_EQ(splitter.finish(), QByteArray("last"));
}
