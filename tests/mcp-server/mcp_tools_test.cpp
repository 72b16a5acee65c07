/*
 * Pins down what an agent sees of the tools: their schemas, the request each one sends and the
 * text each answer turns into. Most tests run a table of rows, and each row goes through
 * callTool() against a new FakeEndpoint, so the log and the probe count start from zero. A call
 * first makes sure the application is running, then checks the tool name and arguments, then sends
 * its request and words the reply. The endpoint starts with /health up and no routes, so a test
 * that registers nothing sees the "no reply" behaviour.
 */
#include "fake_endpoint_fixture.h"
#include "mcp_tools.h"

#include <gtest/gtest.h>
#include <QJsonArray>

using namespace larkspan::mcp;
using namespace larkspan::mcp::testing;

namespace {

// Arguments are written as JSON text. Text that doesn't parse to an object becomes an empty one,
// so a typo in a row looks like a call without arguments.
QJsonObject call(FakeEndpoint& endpoint, const QString& name, const char* arguments = "{}")
{
    return callTool(name, parseObject(arguments), endpoint);
}

} // namespace

TEST(McpToolTable, OffersTheTwelveToolsInOrderWithTheirRequiredArguments)
{
    // The order is part of the contract here: the loop compares by position, and the checks below
    // pick vault_add as tools()[11] and stage_message as tools()[4].
    const QStringList expected { "meeting_status", "list_messages", "send_message", "send_text",
        "stage_message", "report_blocker", "list_host_actions", "host_action", "get_questions",
        "vault_search", "vault_list", "vault_add" };
    // A tool that has no entry here must have no required arguments.
    const QMap<QString, QStringList> required { { "send_message", { "id" } }, { "send_text", { "text" } },
        { "stage_message", { "text" } }, { "report_blocker", { "reason" } }, { "host_action", { "id" } },
        { "vault_search", { "query" } }, { "vault_add", { "items" } } };
    // Stops the test on a wrong size, because the loop indexes expected by the tools' own count
    // and a thirteenth tool would read past its end.
    ASSERT_EQ(tools().size(), 12);
    for (int i = 0; i < tools().size(); ++i) {
        const QJsonObject tool = tools()[i].toObject();
        const QString name = tool.value("name").toString();
        EXPECT_EQ(name, expected[i]);
        EXPECT_FALSE(tool.value("description").toString().isEmpty()) << name.toStdString();
        const QJsonObject schema = tool.value("inputSchema").toObject();
        EXPECT_EQ(schema.value("type").toString(), "object");
        EXPECT_TRUE(schema.value("properties").isObject());
        // "required" is left out, not sent empty, for tools without required arguments.
        EXPECT_EQ(schema.contains("required"), required.contains(name)) << name.toStdString();
        // Works for both kinds of tool: a schema without "required" gives an empty list, and so
        // does required.value() for a name that isn't in the map.
        QStringList names;
        for (const auto& value : schema.value("required").toArray())
            names << value.toString();
        EXPECT_EQ(names, required.value(name)) << name.toStdString();
    }
    // vault_add is the tool whose argument is an array of objects, so its nested item schema is
    // checked separately.
    const QJsonObject items = tools()[11]
                                  .toObject()
                                  .value("inputSchema")
                                  .toObject()
                                  .value("properties")
                                  .toObject()
                                  .value("items")
                                  .toObject();
    EXPECT_EQ(items.value("type").toString(), "array");
    EXPECT_FALSE(items.contains("description"));
    const QJsonObject item = items.value("items").toObject();
    EXPECT_EQ(item.value("required").toArray(), QJsonArray { "title" });
    // QJsonObject returns its keys sorted, so this list is alphabetical whatever order the schema
    // was built in.
    EXPECT_EQ(
        item.value("properties").toObject().keys(), (QStringList { "note", "tags", "text", "title", "url" }));
    // Compares the whole property object, so an added member or a changed word in the description
    // fails too.
    EXPECT_EQ(
        tools()[4].toObject().value("inputSchema").toObject().value("properties").toObject().value("text"),
        parseObject(
            R"({"type":"string","description":"the message the audience will read — plain text, no markdown"})"));
}

TEST(McpEnsureAppRunning, AnAnswerOfAnyKindMeansRunningAndNothingIsStarted)
{
    FakeEndpoint endpoint;
    endpoint.appUp = true;
    EXPECT_EQ(endpoint.ensureAppRunning(), EndpointClient::Reach::running);
    EXPECT_EQ(endpoint.launches, 0);
    // A single probe is enough when it is answered; no waiting loop follows.
    EXPECT_EQ(endpoint.healthProbes(), 1);
}

TEST(McpEnsureAppRunning, StartsTheApplicationAndGoesOnOnceHealthAnswers)
{
    FakeEndpoint endpoint;
    endpoint.appUp = false;
    // Deliberately not a multiple of the 0.25 s probe interval: the probes fall at 0, 0.25, 0.5
    // and 0.75 s, and the last is the first one at or after 0.6 s.
    endpoint.upAfterLaunch = 0.6;
    // http() can only return an object, so a route that answers a list has it under "array".
    endpoint.answer("GET", "/presets", parseObject(R"({"array":[{"id":"hi","label":"Hello"}]})"));
    const QJsonObject result = call(endpoint, "list_messages");
    EXPECT_EQ(resultText(result), "hi: Hello");
    EXPECT_FALSE(resultIsError(result));
    EXPECT_EQ(endpoint.launches, 1);
    // The first probe, then a probe every 0.25 s until the application answered at 0.6 s.
    EXPECT_EQ(endpoint.healthProbes(), 4);
    // Three sleeps of 0.25 s. A quarter is exact in binary even when added to the large start
    // time, so the difference carries no rounding error.
    EXPECT_DOUBLE_EQ(endpoint.now() - FakeEndpoint::startTime, 0.75);
}

TEST(McpEnsureAppRunning, GivesUpAfterFortyProbesBeforeLookingAtTheToolOrItsArguments)
{
    // A valid call, an unknown tool and a call with its id missing. All three must give the same
    // text, which shows that the check for a running application comes before the other two.
    for (const QString name : { "list_messages", "no_such_tool", "send_message" }) {
        FakeEndpoint endpoint;
        // upAfterLaunch stays unset, so the launch succeeds but /health never answers.
        endpoint.appUp = false;
        const QJsonObject result = call(endpoint, name);
        EXPECT_EQ(resultText(result), "Larkspan isn't running and couldn't be launched.");
        EXPECT_TRUE(resultIsError(result));
        EXPECT_EQ(endpoint.launches, 1);
        // One probe before the launch and forty after it; forty waits of 0.25 s make the 10 s
        // checked next.
        EXPECT_EQ(endpoint.healthProbes(), 41);
        EXPECT_DOUBLE_EQ(endpoint.now() - FakeEndpoint::startTime, 10.0);
        // The tool's own route must not be tried once the application is given up on.
        EXPECT_TRUE(endpoint.requests().isEmpty());
    }
}

TEST(McpEnsureAppRunning, WithNoDesktopSessionToStartItInNothingIsStartedAndTheAgentIsToldAtOnce)
{
    FakeEndpoint endpoint;
    endpoint.appUp = false;
    // launchApp() now returns false. That is a different outcome from a launch that never comes
    // up, with its own text and no waiting.
    endpoint.sessionFound = false;
    const QJsonObject result = call(endpoint, "list_messages");
    EXPECT_EQ(resultText(result),
        "Larkspan isn't running, and no desktop session was found to start it in — start Larkspan first.");
    EXPECT_TRUE(resultIsError(result));
    EXPECT_EQ(endpoint.launches, 1) << "the launch was asked for once";
    EXPECT_EQ(endpoint.healthProbes(), 1) << "nothing started, so nothing to wait for";
    EXPECT_TRUE(endpoint.requests().isEmpty());
}

TEST(McpTools, BadArgumentsAreRefusedWithoutContactingTheEndpoint)
{
    // One text covers a missing list, an empty one, a value that isn't an array and an array with
    // a non-object in it; a single bad element refuses the whole call.
    const QString missingItems = "missing items — pass an array of {title, url or text, tags, note}";
    // A value of the wrong type counts as missing: {"id":7} gives "missing id" just as {} does. A
    // query of nothing but blanks counts as missing too. Tool names are case-sensitive, and an
    // unknown name is repeated in the text, so the empty name leaves "Unknown tool " with its
    // trailing space.
    const struct {
        const char* tool;
        const char* arguments;
        QString text;
    } cases[] = {
        { "no_such_tool", "{}", "Unknown tool no_such_tool" },
        { "", "{}", "Unknown tool " },
        { "Meeting_Status", "{}", "Unknown tool Meeting_Status" },
        { "send_message", "{}", "missing id" },
        { "send_message", R"({"id":7})", "missing id" },
        { "send_text", R"({"text":null})", "missing text" },
        { "stage_message", R"({"note":"x"})", "missing text" },
        { "report_blocker", R"({"need":"x"})", "missing reason" },
        { "host_action", R"({"id":["lock"]})", "missing id" },
        { "vault_search", R"({"query":" \t  "})", "missing query" },
        { "vault_search", R"({"query":""})", "missing query" },
        { "vault_search", R"({"query":3})", "missing query" },
        { "vault_add", "{}", missingItems },
        { "vault_add", R"({"items":[]})", missingItems },
        { "vault_add", R"({"items":{"title":"a"}})", missingItems },
        { "vault_add", R"({"items":[{"title":"a"},"b"]})", missingItems },
    };
    for (const auto& c : cases) {
        FakeEndpoint endpoint;
        const QJsonObject result = call(endpoint, c.tool, c.arguments);
        EXPECT_EQ(resultText(result), c.text) << c.tool << " " << c.arguments;
        EXPECT_TRUE(resultIsError(result)) << c.tool;
        // requests() leaves out the /health probes, so this holds although the endpoint was probed
        // once.
        EXPECT_TRUE(endpoint.requests().isEmpty()) << c.tool;
        EXPECT_EQ(endpoint.healthProbes(), 1) << "the application is checked first: " << c.tool;
    }
}

TEST(McpTools, VaultAddSendsAtMostOneHundredItems)
{
    // Builds numbered items, so that a lost, repeated or reordered one shows when the arrays are
    // compared.
    const auto items = [](int count) {
        QJsonArray array;
        for (int i = 0; i < count; ++i)
            array.append(
                QJsonObject { { "title", QString("item %1").arg(i) }, { "url", "https://example.com" } });
        return array;
    };
    FakeEndpoint endpoint;
    endpoint.answer("POST", "/vault", parseObject(R"({"added":100,"updated":0,"skipped":0,"total":100})"));
    // Calls callTool() directly because the arguments are already an object, not JSON text.
    QJsonObject result = callTool("vault_add", { { "items", items(100) } }, endpoint);
    // Counts of zero for updated and skipped are left out of the sentence.
    EXPECT_EQ(resultText(result), "Added 100. The vault now holds 100.");
    // Guards the index on the next line; a failed call would leave the list empty.
    ASSERT_EQ(endpoint.requests().size(), 1);
    // Exactly one hundred still goes out whole, in one request and in the given order.
    EXPECT_EQ(endpoint.requests()[0].body->value("items").toArray(), items(100));

    // The limit is checked before sending: 101 items are refused as a whole, not cut to the first
    // hundred, so the agent knows that nothing was saved.
    FakeEndpoint over;
    result = callTool("vault_add", { { "items", items(101) } }, over);
    EXPECT_EQ(
        resultText(result), "That is 101 items — send at most 100 per call, then call again with the rest.");
    EXPECT_TRUE(resultIsError(result));
    EXPECT_TRUE(over.requests().isEmpty());
}

TEST(McpTools, EachToolSendsItsRequestWithItsTimeOut)
{
    // Texts go out untrimmed, and so does the query, percent-encoded as UTF-8: a space becomes
    // %20, "/" becomes %2F, "&" becomes %26 and "é" becomes %C3%A9. Optional strings that are
    // missing or of the wrong type are sent as "", as with need 7. A kind given to stage_message
    // is dropped, so only report_blocker can send "blocker". Only a boolean true for update
    // selects "update"; the string "true" still means "add". Members inside the vault items pass
    // through unchanged.
    const struct {
        const char* tool;
        const char* arguments;
        const char* method;
        QString path;
        const char* body; // nullptr: no body
        // Two tools differ from the usual 10 s: meeting_status waits 20 s and vault_add 30 s.
        double timeout;
    } cases[] = {
        { "meeting_status", "{}", "GET", "/status", nullptr, 20 },
        { "list_messages", "{}", "GET", "/presets", nullptr, 10 },
        { "send_message", R"({"id":"wel come"})", "POST", "/send", R"({"presetId":"wel come"})", 10 },
        { "send_text", R"({"text":"  hi "})", "POST", "/send", R"({"text":"  hi "})", 10 },
        { "stage_message", R"({"text":"t"})", "POST", "/stage", R"({"text":"t","note":"","skill":""})", 10 },
        { "stage_message", R"({"text":"t","note":"n","skill":"s","kind":"blocker"})", "POST", "/stage",
            R"({"text":"t","note":"n","skill":"s"})", 10 },
        { "report_blocker", R"({"reason":"r"})", "POST", "/stage",
            R"({"text":"r","note":"","kind":"blocker"})", 10 },
        { "report_blocker", R"({"reason":"r","need":7})", "POST", "/stage",
            R"({"text":"r","note":"","kind":"blocker"})", 10 },
        { "list_host_actions", "{}", "GET", "/actions", nullptr, 10 },
        { "host_action", R"({"id":"lock-meeting"})", "POST", "/do", R"({"action":"lock-meeting"})", 10 },
        { "get_questions", "{}", "GET", "/questions", nullptr, 10 },
        { "vault_search", R"({"query":"  refund/policy é&q"})", "GET",
            "/vault?q=%20%20refund%2Fpolicy%20%C3%A9%26q", nullptr, 10 },
        { "vault_list", "{}", "GET", "/vault", nullptr, 10 },
        { "vault_add", R"({"items":[{"title":"a","extra":1}]})", "POST", "/vault",
            R"({"items":[{"title":"a","extra":1}],"mode":"add"})", 30 },
        { "vault_add", R"({"items":[{"title":"a"}],"update":true})", "POST", "/vault",
            R"({"items":[{"title":"a"}],"mode":"update"})", 30 },
        { "vault_add", R"({"items":[{"title":"a"}],"update":"true"})", "POST", "/vault",
            R"({"items":[{"title":"a"}],"mode":"add"})", 30 },
    };
    for (const auto& c : cases) {
        // No route is registered. The request is logged before the lookup, so what was sent can be
        // checked without an answer.
        FakeEndpoint endpoint;
        call(endpoint, c.tool, c.arguments);
        // Only the first request matters here, so more are allowed; the assertion keeps first()
        // from being called on an empty list.
        ASSERT_GE(endpoint.requests().size(), 1) << c.tool;
        const RecordedRequest sent = endpoint.requests().first();
        EXPECT_EQ(sent.method, c.method) << c.tool;
        EXPECT_EQ(sent.path, c.path) << c.tool;
        EXPECT_EQ(sent.timeout, c.timeout) << c.tool;
        if (c.body) {
            // Compares an optional with an object, so a request without a body fails here as well.
            EXPECT_EQ(sent.body, parseObject(c.body)) << c.tool << " " << c.arguments;
        } else {
            EXPECT_FALSE(sent.body.has_value()) << c.tool;
        }
    }
}

TEST(McpTools, NoAnswerGivesEachToolsOwnText)
{
    // get_questions is the exception: silence reads the same as an empty list and is no error. The
    // other tools report an error, each with its own wording.
    const struct {
        const char* tool;
        const char* arguments;
        QString text;
        bool isError;
    } cases[] = {
        { "meeting_status", "{}", "No reply from Larkspan", true },
        { "list_messages", "{}", "No reply", true },
        { "send_message", R"({"id":"a"})", "Larkspan didn't accept the request", true },
        { "send_text", R"({"text":"a"})", "Larkspan didn't accept the request", true },
        { "stage_message", R"({"text":"a"})", "Larkspan didn't accept the staged message", true },
        { "report_blocker", R"({"reason":"a"})", "Larkspan didn't accept the report", true },
        { "list_host_actions", "{}", "No reply", true },
        { "host_action", R"({"id":"a"})", "Larkspan didn't accept the request", true },
        { "get_questions", "{}", "No questions spotted (is Ruvodedi Veduv on and the chat window open?)",
            false },
        { "vault_search", R"({"query":"a"})", "No reply from Larkspan", true },
        { "vault_list", "{}", "No reply from Larkspan", true },
        { "vault_add", R"({"items":[{"title":"a"}]})", "Larkspan didn't accept the items", true },
    };
    for (const auto& c : cases) {
        // /health is up by default, so the missing answer comes from the tool's route and not from
        // a failed launch.
        FakeEndpoint endpoint;
        const QJsonObject result = call(endpoint, c.tool, c.arguments);
        EXPECT_EQ(resultText(result), c.text) << c.tool;
        EXPECT_EQ(resultIsError(result), c.isError) << c.tool;
    }
}

TEST(McpTools, RefusalsPassThroughExceptForTheTwoListTools)
{
    // Besides the error, this answer has members that would count as success elsewhere: staged,
    // live and added. The error has to win over all of them.
    const char* refusal
        = R"({"error":"Agent access is off — enable it in Larkspan → Settings → AI Producer","staged":true,"resultId":"agent","live":true,"added":1})";
    // The ten tools that pass a refusal on; list_messages and list_host_actions are tested
    // separately below.
    const struct {
        const char* tool;
        const char* arguments;
        QString method, path;
    } refusing[] = {
        { "meeting_status", "{}", "GET", "/status" },
        { "send_message", R"({"id":"a"})", "POST", "/send" },
        { "send_text", R"({"text":"a"})", "POST", "/send" },
        { "stage_message", R"({"text":"a"})", "POST", "/stage" },
        { "report_blocker", R"({"reason":"a"})", "POST", "/stage" },
        { "host_action", R"({"id":"a"})", "POST", "/do" },
        { "get_questions", "{}", "GET", "/questions" },
        { "vault_search", R"({"query":"a"})", "GET", "/vault?q=a" },
        { "vault_list", "{}", "GET", "/vault" },
        { "vault_add", R"({"items":[{"title":"a"}]})", "POST", "/vault" },
    };
    for (const auto& c : refusing) {
        FakeEndpoint endpoint;
        // The same refusal is served on each tool's own route. The path has to match exactly,
        // query included, or the tool would see no answer at all.
        endpoint.answer(c.method, c.path, parseObject(refusal));
        const QJsonObject result = call(endpoint, c.tool, c.arguments);
        EXPECT_EQ(resultText(result), "Agent access is off — enable it in Larkspan → Settings → AI Producer")
            << c.tool;
        EXPECT_TRUE(resultIsError(result)) << c.tool;
        // The refusal holds a resultId, and still no second request may follow.
        EXPECT_EQ(endpoint.requests().size(), 1) << "no result is awaited after a refusal: " << c.tool;
    }

    // The open list routes answer arrays; an object with an error is just no list.
    FakeEndpoint endpoint;
    // Without an "array" member both tools see an empty list. list_messages has a sentence for
    // that, while list_host_actions returns an empty text, and neither is an error.
    endpoint.answer("GET", "/presets", parseObject(R"({"error":"nope"})"));
    endpoint.answer("GET", "/actions", parseObject(R"({"error":"nope"})"));
    EXPECT_EQ(resultText(call(endpoint, "list_messages")), "No saved messages.");
    EXPECT_FALSE(resultIsError(call(endpoint, "list_messages")));
    EXPECT_EQ(resultText(call(endpoint, "list_host_actions")), "");
    EXPECT_FALSE(resultIsError(call(endpoint, "list_host_actions")));

    // A non-string error member is no refusal.
    FakeEndpoint notRefused;
    // Only a string counts as an error message. The number 1 is ignored, so staged:true decides
    // and the call succeeds.
    notRefused.answer("POST", "/stage", parseObject(R"({"error":1,"staged":true})"));
    EXPECT_EQ(resultText(call(notRefused, "stage_message", R"({"text":"a"})")),
        "Staged. The host will see it in their panel and can post it with one tap.");
}

TEST(McpTools, AnswersBecomeText)
{
    // Each row gives one answer and the exact text made from it. The rows with odd answers matter
    // most, as they fix what happens when a member is missing, empty or of the wrong type.
    const struct {
        const char* tool;
        const char* arguments;
        // The route the answer is served on. A tool that asks for another path gets no answer, and
        // its row then fails with the "no reply" text.
        QString method, path;
        // Types are strict: live "true" is not live, staged "yes" is not staged, and added must be
        // a whole number, so "2" and 1.5 are both refused. A list with one element that isn't an
        // object counts as no list, so the valid message next to "stray" is not shown either. The
        // rows with R"j( need that delimiter because their note contains )", which would end a
        // plain raw string early.
        const char* answer;
        // Gaps are filled per member: a missing id shows as "?", a missing label as nothing, an
        // empty or missing sender as "someone". For vault_add the items in full are taken off
        // skipped, since the note already reports them: skipped 3 with full 2 reads "skipped 1",
        // and skipped 2 with full 2 drops the clause. The note comes last and gets a full stop.
        QString text;
        // Empty lists and "no live meeting" are ordinary results. Here only an answer that doesn't
        // confirm the work, such as staged:false, is an error.
        bool isError;
    } cases[] = {
        { "meeting_status", "{}", "GET", "/status",
            R"({"live":true,"platform":"Zoom","detail":"meeting detected"})", "Live meeting detected (Zoom).",
            false },
        { "meeting_status", "{}", "GET", "/status", R"({"live":false})", "No live meeting: ", false },
        { "meeting_status", "{}", "GET", "/status", R"({"live":"true","detail":"No meeting window"})",
            "No live meeting: No meeting window", false },
        { "list_messages", "{}", "GET", "/presets",
            R"({"array":[{"id":"welcome","label":"Welcome!"},{"label":"No id"},{"id":"x"}]})",
            "welcome: Welcome!\n?: No id\nx: ", false },
        { "list_messages", "{}", "GET", "/presets", R"({"array":[{"id":"a","label":"A"},"stray"]})",
            "No saved messages.", false },
        { "list_messages", "{}", "GET", "/presets", R"({"array":[]})", "No saved messages.", false },
        { "list_host_actions", "{}", "GET", "/actions",
            R"({"array":[{"id":"lock-meeting","label":"Lock meeting"}]})", "lock-meeting: Lock meeting",
            false },
        { "list_host_actions", "{}", "GET", "/actions", R"({"array":[]})", "", false },
        { "stage_message", R"({"text":"a"})", "POST", "/stage", R"({"staged":false})",
            "Larkspan didn't accept the staged message", true },
        { "report_blocker", R"({"reason":"a"})", "POST", "/stage", R"({"staged":true})",
            "Reported to the host. This was NOT staged as a chat message.", false },
        { "report_blocker", R"({"reason":"a"})", "POST", "/stage", R"({"staged":"yes"})",
            "Larkspan didn't accept the report", true },
        { "get_questions", "{}", "GET", "/questions",
            R"({"array":[{"sender":"Ana","text":"Slides?","answered":true},{"sender":"","text":"Link?","at":"2026-03-01T18:04:05Z","answered":false},{"text":7}]})",
            "Ana: Slides? [answered]\nsomeone: Link?\nsomeone: ", false },
        { "get_questions", "{}", "GET", "/questions", R"({"array":[]})",
            "No questions spotted (is Ruvodedi Veduv on and the chat window open?)", false },
        { "vault_search", R"({"query":" refund "})", "GET", "/vault?q=%20refund%20",
            R"({"query":"refund","hits":[]})", "Nothing in the vault matches \" refund \".", false },
        { "vault_search", R"({"query":"refund"})", "GET", "/vault?q=refund",
            R"({"hits":[{"title":"Refunds","kind":"link","url":"https://x.test/r","tags":"money, refund","strong":true,"score":1.1},{"title":"","kind":"text","text":"Email us","tags":"","strong":false}]})",
            "Refunds — https://x.test/r  [tags: money, refund]\n(untitled) — Email us  (loose match)",
            false },
        { "vault_list", "{}", "GET", "/vault", R"({"count":0,"items":[]})", "The vault is empty.", false },
        { "vault_list", "{}", "GET", "/vault",
            R"({"count":2,"items":[{"title":"Slides","url":"","text":"ignored"},{"title":"Hi","text":"Hello all","tags":7}]})",
            "2 in the vault:\nSlides — \nHi — Hello all", false },
        { "vault_add", R"({"items":[{"title":"a"}]})", "POST", "/vault",
            R"({"added":2,"updated":0,"skipped":3,"total":40})",
            "Added 2, skipped 3 (already saved, or nothing to post). The vault now holds 40.", false },
        { "vault_add", R"({"items":[{"title":"a"}]})", "POST", "/vault",
            R"({"added":0,"updated":4,"total":9})", "Added 0, updated 4. The vault now holds 9.", false },
        // Items a full vault left out are counted once, under that reason, not as already saved.
        { "vault_add", R"({"items":[{"title":"a"},{"title":"b"}]})", "POST", "/vault",
            R"j({"added":0,"full":2,"note":"2 left out: the vault is full (5,000 items at most)","skipped":2,"total":5000,"updated":0})j",
            "Added 0. The vault now holds 5000. 2 left out: the vault is full (5,000 items at most).",
            false },
        { "vault_add", R"({"items":[{"title":"a"},{"title":"b"},{"title":"c"}]})", "POST", "/vault",
            R"j({"added":0,"full":2,"note":"2 left out: the vault is full (5,000 items at most)","skipped":3,"total":5000,"updated":0})j",
            "Added 0, skipped 1 (already saved, or nothing to post). The vault now holds 5000. 2 left out: "
            "the "
            "vault is full (5,000 items at most).",
            false },
        { "vault_add", R"({"items":[{"title":"a"}]})", "POST", "/vault", R"({"added":"2","total":9})",
            "Larkspan didn't accept the items", true },
        { "vault_add", R"({"items":[{"title":"a"}]})", "POST", "/vault", R"({"added":1.5,"total":9})",
            "Larkspan didn't accept the items", true },
    };
    for (const auto& c : cases) {
        FakeEndpoint endpoint;
        endpoint.answer(c.method, c.path, parseObject(c.answer));
        const QJsonObject result = call(endpoint, c.tool, c.arguments);
        // The answer is printed too, because several rows share a tool and its arguments.
        EXPECT_EQ(resultText(result), c.text) << c.tool << " " << c.answer;
        EXPECT_EQ(resultIsError(result), c.isError) << c.tool << " " << c.answer;
    }
}

TEST(McpTools, VaultLineRendersTitleBodyAndTags)
{
    // Two spaces separate the body from the tags, and a missing title becomes "(untitled)".
    EXPECT_EQ(vaultLine(parseObject(R"({"url":"https://a.test","tags":"x"})")),
        "(untitled) — https://a.test  [tags: x]");
    // Empty tags leave no suffix, not even the two spaces.
    EXPECT_EQ(vaultLine(parseObject(R"({"title":"T","text":"words","tags":""})")), "T — words");
    // The url is used as the body only when it is a string; the number 5 is passed over and the
    // text takes its place.
    EXPECT_EQ(vaultLine(parseObject(R"({"title":"T","url":5,"text":"words"})")), "T — words");
    // A null title counts as missing. With neither url nor text the dash and its trailing space
    // stay.
    EXPECT_EQ(vaultLine(parseObject(R"({"title":null})")), "(untitled) — ");
}
