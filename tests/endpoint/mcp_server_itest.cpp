// The real tool server an agent starts, talking to the real headless application on a simulated
// meeting: what an agent sends over standard input ends up in the meeting's chat.

#include "app_fixture.h"

#include <gtest/gtest.h>
#include <optional>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace larkspan::testing;

namespace {

// larkspan-mcp as the agent runs it: one JSON-RPC message a line each way.
class McpServer {
public:
    // The environment must be set before the start, because the child gets its copy then. If the
    // process fails to start, the first request finds it not running and returns nothing.
    explicit McpServer(quint16 port)
    {
        QProcessEnvironment environment = currentHome().environment();
        environment.insert("LARKSPAN_ENDPOINT_PORT", QString::number(port));
        process_.setProcessEnvironment(environment);
        process_.start(binaryPath("larkspan-mcp"), {});
        process_.waitForStarted();
    }
    ~McpServer()
    {
        // Closing standard input tells the server that no more messages will come. It gets five
        // seconds to leave by itself before it is killed, and the second wait lets the killed
        // process be reaped.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // A message without an id is a notification in JSON-RPC and gets no reply, so there is nothing
    // to wait for here.
    void notify(const QString& method) { write(QJsonObject { { "jsonrpc", "2.0" }, { "method", method } }); }

    // The reply to one request; none when it did not come in time.
    std::optional<QJsonObject> request(
        const QString& method, const QJsonObject& params, int timeoutMs = 30000)
    {
        // Ids start at 1. A line without a numeric id reads as 0 below, so it can never be taken
        // for the reply and is dropped.
        const int id = ++lastId_;
        write(QJsonObject { { "jsonrpc", "2.0" }, { "id", id }, { "method", method }, { "params", params } });
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            // Complete lines already buffered are used up before waiting, since the wait below
            // reports new data only. A half-received line stays in the buffer until its end
            // arrives.
            while (process_.canReadLine()) {
                const QJsonObject reply = QJsonDocument::fromJson(process_.readLine()).object();
                if (reply.value("id").toInt() == id)
                    return reply;
            }
            // Checked after the buffer is drained, so a reply sent just before the process ended
            // is still returned.
            if (process_.state() == QProcess::NotRunning)
                return std::nullopt;
            // Short waits let the loop notice an expired deadline or an ended process soon.
            process_.waitForReadyRead(100);
        }
        return std::nullopt;
    }

    std::optional<QJsonObject> callTool(const QString& name, const QJsonObject& arguments)
    {
        return request("tools/call", { { "name", name }, { "arguments", arguments } });
    }

private:
    void write(const QJsonObject& message)
    {
        // Compact form keeps the message on one line, as the line-based exchange needs. No event
        // loop runs here, so the wait below is what pushes the bytes out, above all for
        // notifications.
        process_.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + "\n");
        process_.waitForBytesWritten(5000);
    }

    QProcess process_;
    int lastId_ = 0;
};

// Missing or mistyped parts turn into empty values along the chain, so a reply without a result
// gives an empty string.
QString text(const QJsonObject& reply)
{
    return reply.value("result")
        .toObject()
        .value("content")
        .toArray()
        .first()
        .toObject()
        .value("text")
        .toString();
}

// Also false for a reply that has no result at all, so successful calls are checked by their text
// too.
bool isError(const QJsonObject& reply)
{
    return reply.value("result").toObject().value("isError").toBool();
}

} // namespace

TEST(RealMcpServer, PostsASavedMessageAndFreeTextIntoTheSimulatedMeeting)
{
    RunningApp app(presetsDocument(true, false));
    ASSERT_TRUE(app.waitUntilAnswering()) << app.process().readAllStandardError().toStdString();
    // Created once the application answers, and destroyed before it because it is declared later.
    McpServer server(app.port());

    // The protocol opens with this exchange: the initialize request, its reply, then the
    // initialized notification. Tool requests come after it.
    const auto hello = server.request("initialize",
        { { "protocolVersion", "2025-03-26" }, { "capabilities", QJsonObject() },
            { "clientInfo", QJsonObject { { "name", "test-agent" }, { "version", "1" } } } });
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->value("result").toObject().value("serverInfo").toObject().value("name"), "larkspan");
    server.notify("notifications/initialized");

    const auto listed = server.request("tools/list", {});
    ASSERT_TRUE(listed);
    QStringList names;
    for (const QJsonValue& tool : listed->value("result").toObject().value("tools").toArray())
        names << tool.toObject().value("name").toString();
    for (const char* wanted : { "list_messages", "send_message", "send_text", "meeting_status" })
        EXPECT_TRUE(names.contains(wanted)) << wanted;

    // The call names only the saved message's id. The words looked for in the transcript come from
    // the application's own presets.
    const auto saved = server.callTool("send_message", { { "id", "welcome" } });
    ASSERT_TRUE(saved);
    EXPECT_EQ(text(*saved), "Sent to Zoom chat");
    EXPECT_FALSE(isError(*saved));

    const auto typed = server.callTool("send_text", { { "text", "The slides are in the shared folder" } });
    ASSERT_TRUE(typed);
    EXPECT_EQ(text(*typed), "Sent to Zoom chat");
    EXPECT_FALSE(isError(*typed));

    const QString transcript = app.transcript();
    // A missing text has index -1. The first check demands that the greeting is there, and the
    // second that the slides message comes after it, in the order of the calls.
    const qsizetype welcome = transcript.indexOf("Welcome, everyone!");
    const qsizetype slides = transcript.indexOf("The slides are in the shared folder");
    EXPECT_GE(welcome, 0) << transcript.toStdString();
    EXPECT_GT(slides, welcome) << transcript.toStdString();

    // A message the host never saved is refused by the application, and said so.
    const auto missing = server.callTool("send_message", { { "id", "no-such-message" } });
    ASSERT_TRUE(missing);
    EXPECT_TRUE(isError(*missing)) << text(*missing).toStdString();
    EXPECT_FALSE(app.transcript().contains("no-such-message"));
}
