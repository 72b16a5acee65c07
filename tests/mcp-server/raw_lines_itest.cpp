/*
 * Starts the larkspan-mcp program as a child process and checks what it writes for given bytes on
 * its standard input. The child finds the application's endpoint through LARKSPAN_ENDPOINT_PORT,
 * which points either at a StandInEndpoint in the test or at a port where nothing listens. A test
 * sends its lines, reads the replies in order, closes the input and then checks the exit and what
 * is left on both output streams. The requests the endpoint recorded are examined last, after the
 * child has ended.
 */
#include "stand_in_endpoint_fixture.h"
#include "temp_home.h"

#include <chrono>
#include <gtest/gtest.h>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

using namespace larkspan::mcp::testing;
using larkspan::testing::binaryPath;
using larkspan::testing::currentHome;

namespace {

// Wall-clock time in the unit of the "ts" field, so the send test can compare the two directly.
double secondsSinceEpoch()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Inserting the port replaces a value already in the test home's environment, so the child reaches
// the endpoint the test chose.
QProcessEnvironment serverEnvironment(quint16 port)
{
    QProcessEnvironment environment = currentHome().environment();
    environment.insert("LARKSPAN_ENDPOINT_PORT", QString::number(port));
    return environment;
}

// Text that does not parse gives an empty object, so a slip in an expected literal shows up as a
// mismatch.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(McpServerProgram, AnswersOnlyRequestsLineByLineAndExitsCleanlyAtEndOfInput)
{
    StandInEndpoint endpoint([](const StandInEndpoint::Request& request) -> QByteArray {
        if (request.path == "/health")
            return R"({"app":"Larkspan","ok":true})";
        if (request.path == "/stage")
            return R"({"staged":true})";
        if (request.path == "/presets")
            return R"([{"id":"welcome","label":"Welcome everyone"}])";
        // An unknown path is told apart only by its body; the fixture sends status 200 for it too.
        return R"({"error":"not found"})";
    });
    ServerProcess server(binaryPath("larkspan-mcp"), serverEnvironment(endpoint.port()));

    // 204,800 characters are more than a Linux pipe holds by default (64 KiB), so the program has
    // to put the line together from several reads.
    const QString longText = QString("x").repeated(200 * 1024);
    // Compact JSON holds no raw line feed, so the replacement touches only the terminator and the
    // call ends in CR LF, like the first line below.
    const QByteArray longCall
        = toolCall(6, "stage_message", { { "text", longText }, { "note", "long" } }).replace("\n", "\r\n");
    ASSERT_GT(longCall.size(), 200 * 1024);

    // The two blank lines, the text that is not JSON, the array and the initialized notification
    // have no entry in the expected list. Replies are matched by position, so an answer to one of
    // them would shift the rest and fail.
    server.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})"
                "\r\n"
                "\n"
                "   \r\n"
                "not json\n"
                R"([{"jsonrpc":"2.0","id":99,"method":"ping"}])"
                "\n"
                R"({"jsonrpc":"2.0","id":"s-1","method":"ping"})"
                "\n"
                R"({"jsonrpc":"2.0","id":null,"method":"ping"})"
                "\n"
                R"({"jsonrpc":"2.0","method":"ping"})"
                "\n"
                R"({"jsonrpc":"2.0","id":5,"method":"no/such"})"
                "\n"
                R"({"jsonrpc":"2.0","id":null,"method":"no/such"})"
                "\n"
                R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                "\n");
    server.send(longCall);
    // The last line has no line feed; it is read once the input ends.
    server.send(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"list_messages"}})");

    // Ids must come back with their JSON type: "s-1" as a string, 5 as a number, null as null. The
    // order of keys does not matter when QJsonObjects are compared.
    const QJsonObject expected[] = {
        object(
            R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-03-26","capabilities":{"tools":{}},"serverInfo":{"name":"larkspan","version":"1.0.0"}}})"),
        object(R"({"jsonrpc":"2.0","id":"s-1","result":{}})"),
        object(R"({"jsonrpc":"2.0","id":null,"result":{}})"),
        object(R"({"jsonrpc":"2.0","id":0,"result":{}})"),
        object(R"({"jsonrpc":"2.0","id":5,"error":{"code":-32601,"message":"method not found: no/such"}})"),
        object(
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32601,"message":"method not found: no/such"}})"),
        object(
            R"({"jsonrpc":"2.0","id":6,"result":{"content":[{"type":"text","text":"Staged. The host will see it in their panel and can post it with one tap."}],"isError":false}})"),
    };
    for (const QJsonObject& reply : expected) {
        const auto actual = server.nextReply();
        // Stops at the first missing reply; going on would wait out the timeout again for each one
        // left.
        ASSERT_TRUE(actual.has_value()) << QJsonDocument(reply).toJson().constData();
        EXPECT_EQ(*actual, reply);
    }
    // Nothing more until the input ends.
    EXPECT_FALSE(server.nextReply(300).has_value());
    // Closes only the input. closeAndWait() would also wait for the exit, and the reply to the
    // unterminated line is to be read first.
    server.process().closeWriteChannel();
    const auto last = server.nextReply();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->value("id"), QJsonValue(7));
    // Built from the endpoint's /presets entry: id "welcome" and label "Welcome everyone".
    EXPECT_EQ(replyText(*last), "welcome: Welcome everyone");

    EXPECT_TRUE(server.closeAndWait());
    // Covers both the fixture's buffer and the pipe, so an extra line after the last reply is
    // caught here.
    EXPECT_EQ(server.unreadOutput(), QByteArray());
    EXPECT_EQ(server.standardError(), QByteArray());

    // The 200 KB line arrived whole, and every request looked like a tool on this machine.
    bool sawLongText = false;
    for (const auto& request : endpoint.requests()) {
        EXPECT_EQ(request.headers.value("host"), "127.0.0.1:" + QByteArray::number(endpoint.port()));
        // Browsers add these two headers to their requests; a local tool does not.
        EXPECT_FALSE(request.headers.contains("origin"));
        EXPECT_FALSE(request.headers.contains("sec-fetch-site"));
        if (request.path == "/stage") {
            // The call named no skill, yet the field is expected as an empty string.
            EXPECT_EQ(
                request.json(), (QJsonObject { { "text", longText }, { "note", "long" }, { "skill", "" } }));
            sawLongText = true;
        }
    }
    // Without the flag the loop would also pass if no /stage request had come in.
    EXPECT_TRUE(sawLongText);
}

TEST(McpServerProgram, EmptyInputEndsWithStatusZeroAndNoOutput)
{
    // Nothing listens on this port, and the program must still stay silent and end with status 0.
    ServerProcess server(binaryPath("larkspan-mcp"), serverEnvironment(unusedPort()));
    EXPECT_TRUE(server.closeAndWait());
    EXPECT_EQ(server.unreadOutput(), QByteArray());
    EXPECT_EQ(server.standardError(), QByteArray());
}

TEST(McpServerProgram, PostedSendWaitsForItsOutcomeOverRealHttp)
{
    // The handler holds references to both, so they are declared before the endpoint: its
    // destructor joins the thread before they go.
    std::mutex mutex;
    QMap<QByteArray, double> recorded;
    StandInEndpoint endpoint([&](const StandInEndpoint::Request& request) -> QByteArray {
        std::lock_guard lock(mutex);
        if (request.path == "/health")
            return R"({"app":"Larkspan","ok":true})";
        if (request.path == "/send") {
            // An outcome from an earlier send under the same id is already on record; this one
            // is recorded a moment after the request.
            const QByteArray id = request.json().value("presetId").toString().toUtf8();
            // For 50 ms the result lies in the future. A poll 20 ms after the send still gets the
            // old failure, one at 60 ms gets the new outcome. A program that took the first
            // outcome it saw would report "an older send".
            recorded.insert(id, secondsSinceEpoch() + 0.05);
            return R"({"accepted":true,"resultId":")" + id + "\"}";
        }
        if (request.path.startsWith("/result?id=")) {
            // 11 is the length of "/result?id=". Decoding turns "slides/day%201" back into
            // "slides/day 1", the key stored by /send.
            const QByteArray id = QByteArray::fromPercentEncoding(request.path.mid(11));
            if (!recorded.contains(id))
                return "{}";
            const double ts = recorded.value(id);
            if (ts > secondsSinceEpoch())
                return R"({"ts":1000.5,"ok":false,"message":"an older send"})";
            return QJsonDocument(
                QJsonObject { { "ts", ts }, { "ok", true }, { "message", "Posted to Zoom chat" } })
                .toJson(QJsonDocument::Compact);
        }
        return R"({"error":"not found"})";
    });
    ServerProcess server(binaryPath("larkspan-mcp"), serverEnvironment(endpoint.port()));
    server.send(toolCall(1, "send_message", { { "id", "slides/day 1" } }));
    const auto reply = server.nextReply(10000);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(replyText(*reply), "Posted to Zoom chat");
    EXPECT_FALSE(replyIsError(*reply));
    EXPECT_TRUE(server.closeAndWait());

    QList<QByteArray> polled;
    for (const auto& request : endpoint.requests()) {
        if (request.path.startsWith("/result"))
            polled << request.path;
    }
    ASSERT_FALSE(polled.isEmpty());
    // The space must be percent-encoded, while the slash may stand as it is in a query.
    EXPECT_EQ(polled.first(), "/result?id=slides/day%201");
}

TEST(McpServerProgram, HelpPrintsTheUsageAndEndsWithoutWaitingForInput)
{
    // A plain QProcess, because ServerProcess takes no arguments for the program.
    QProcess server;
    server.setProcessEnvironment(serverEnvironment(unusedPort()));
    server.start(binaryPath("larkspan-mcp"), { "--help" });
    // Standard input stays open: the answer must not wait for it to close.
    ASSERT_TRUE(server.waitForFinished(10000));
    // An exit code means something only after a normal exit, so that is checked first.
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
    const QByteArray out = server.readAllStandardOutput();
    EXPECT_TRUE(out.startsWith("usage: larkspan-mcp\n")) << out.constData();
    EXPECT_TRUE(out.contains("LARKSPAN_ENDPOINT_PORT")) << out.constData();
    EXPECT_TRUE(server.readAllStandardError().isEmpty());
}
