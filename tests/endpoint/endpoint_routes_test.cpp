/*
 * Drives the application's routes in memory, with no socket: a hand-built request goes into the
 * RouteTable, which answers with the help of a RecordingBackend and a ResultRecords. A test sets
 * the backend's fields, asks, then checks the reply and, for routes that act, the calls that were
 * written down. Tests that compare calls case by case clear the list before each request, so a
 * call can't be charged to the wrong one. Two plain tests call the vault query and rounding
 * helpers directly.
 */
#include "endpoint/app_routes.h"
#include "endpoint/fixed_replies.h"
#include "endpoint/routes.h"
#include "endpoint/vault_routes.h"
#include "endpoint_routes_fixture.h"
#include "engine/event_log.h"
#include "engine/result_records.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace larkspan;
using larkspan::testing::asset;
using larkspan::testing::RecordingBackend;

namespace {

// Default headers for ask(), naming the loopback host. The /presets test passes a foreign Origin
// instead, because that route answers any caller.
const QString trusted = QStringLiteral("Host: 127.0.0.1:49317");

struct AppRoutesTest : ::testing::Test {
    RouteTable table;
    RecordingBackend backend;
    double now = 1741079730.25;
    // The clock reads the field at the time of the call, so a test knows the exact timestamp a
    // record must carry.
    ResultRecords records { [this] { return now; } };

    // GoogleTest builds a new fixture for each test, so the routes have to be plugged in here,
    // before the first request, and no calls or records carry over from another test.
    AppRoutesTest() { appRoutes::plugInto(table); }

    QByteArray ask(const QString& method, const QString& path, const QString& body = {},
        const QString& headers = trusted)
    {
        // The third field is the request head: the request line, a line break, then the headers.
        // The body travels separately and is not part of it.
        const http::HttpRequest request { method, path, method + " " + path + " HTTP/1.1\r\n" + headers,
            body };
        return table.answer(request, &backend, records).body;
    }
    QJsonValue json(const QByteArray& reply)
    {
        // Comparing parsed values instead of bytes makes key order and spacing irrelevant. Going
        // through a variant lets the same helper serve replies that are objects and replies that
        // are arrays.
        return QJsonDocument::fromJson(reply).toVariant().toJsonValue();
    }
};

} // namespace

// The POST bodies are ones these routes accept when access is on, so the refusal can only come
// from the access switch. The refusal text differs by group: the vault, the routes that act, and
// the routes that only read.
TEST_F(AppRoutesTest, WithAgentAccessOffEveryRouteRefusesAndStartsNothing)
{
    backend.access = false;
    backend.savedMessages = { { "welcome", "Welcome", "Hi" } };
    struct Case {
        const char* method;
        const char* path;
        const char* body;
        const char* reply;
    };
    const Case cases[] = {
        { "GET", "/vault", "", fixedReplies::vaultRefusal },
        { "GET", "/vault?q=slides", "", fixedReplies::vaultRefusal },
        { "POST", "/vault", "https://example.com", fixedReplies::vaultRefusal },
        { "POST", "/send", R"({"text":"hi"})", fixedReplies::producerRefusal },
        { "POST", "/do", R"({"action":"lock-on"})", fixedReplies::producerRefusal },
        { "POST", "/stage", R"({"text":"hi"})", fixedReplies::producerRefusal },
        { "GET", "/status", "", fixedReplies::shortRefusal },
        { "GET", "/questions", "", fixedReplies::shortRefusal },
        // The open route answers regardless.
        { "GET", "/presets", "", R"([{"id":"welcome","label":"Welcome"}])" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ask(c.method, c.path, c.body), QByteArray(c.reply)) << c.method << ' ' << c.path;
    EXPECT_TRUE(backend.calls.isEmpty()) << backend.calls.join(", ").toStdString();
    // "agent" is the id under which a free text send is reported, so a record here would mean that
    // a refused /send had still left a result.
    EXPECT_FALSE(records.result("agent"));
}

TEST_F(AppRoutesTest, PresetsListEveryMessageInOrderForAnyCaller)
{
    EXPECT_EQ(ask("GET", "/presets", {}, "Origin: http://evil.example"), "[]");
    // The ids are deliberately out of alphabetical order to show that the saved order is kept. A
    // quote in a label must be escaped, and an empty label is still listed.
    backend.savedMessages = { { "b", "Second \"one\"", "text" }, { "a", "", "" } };
    EXPECT_EQ(ask("GET", "/presets", {}, "Origin: http://evil.example"),
        R"([{"id":"b","label":"Second \"one\""},{"id":"a","label":""}])");
    // Without a backend the open route still answers.
    const http::HttpRequest request { "GET", "/presets", "GET /presets HTTP/1.1", {} };
    EXPECT_EQ(table.answer(request, nullptr, records).body, "[]");
}

// Without staging, the text or preset goes straight to the backend and its result comes later.
// With staging, the route looks the preset up itself, stages its text with a note naming the
// label, and writes the result record at once. The result id is the preset's id, or "agent" for
// free text.
TEST_F(AppRoutesTest, SendPostsOrStagesAndNamesTheResultId)
{
    backend.savedMessages = { { "welcome", "Welcome", "Welcome, everyone!" }, { "q\"\\", "Odd", "x" } };
    const QString staging = QString::fromUtf8(fixedReplies::stagingMessage);
    struct Case {
        bool mustStage;
        QString body;
        QByteArray reply;
        QString call;
        QString recordId; // the record written before the reply, if any
    };
    const Case cases[] = {
        { false, R"({"text":"Hello  "})", R"({"accepted":true,"resultId":"agent"})", "sendFreeText Hello  ",
            {} },
        // "text" wins over "presetId".
        { false, R"({"presetId":"welcome","text":"T"})", R"({"accepted":true,"resultId":"agent"})",
            "sendFreeText T", {} },
        { false, R"({"text":""})", R"({"accepted":true,"resultId":"agent"})", "sendFreeText ", {} },
        { false, R"({"presetId":"welcome"})", R"({"accepted":true,"resultId":"welcome"})",
            "sendPreset welcome", {} },
        { false, R"({"presetId":"q\"\\"})", R"({"accepted":true,"resultId":"q\"\\"})", "sendPreset q\"\\",
            {} },
        { true, R"({"text":"Hello"})", R"({"accepted":true,"resultId":"agent"})", "stage Hello|||draft",
            "agent" },
        { true, R"({"presetId":"welcome"})", R"({"accepted":true,"resultId":"welcome"})",
            "stage Welcome, everyone!|your saved message \u201CWelcome\u201D||draft", "welcome" },
        // An unknown id is never staged: the send path fails it under its id later.
        { true, R"({"presetId":"gone"})", R"({"accepted":true,"resultId":"gone"})", "sendPreset gone", {} },
    };
    for (const Case& c : cases) {
        backend.calls.clear();
        backend.mustStage = c.mustStage;
        // A new set of records for each case, so a record written by an earlier case can't satisfy
        // or spoil this one.
        ResultRecords fresh { [this] { return now; } };
        const http::HttpRequest request { "POST", "/send", "POST /send HTTP/1.1\r\n" + trusted, c.body };
        EXPECT_EQ(table.answer(request, &backend, fresh).body, c.reply) << c.body.toStdString();
        EXPECT_EQ(backend.calls, QStringList { c.call }) << c.body.toStdString();
        // A staged message has its record by the time the reply is returned, stamped with the
        // fixture's clock. A direct send must have none yet, since nothing has reported an
        // outcome.
        if (!c.recordId.isEmpty())
            EXPECT_EQ(fresh.result(c.recordId), (ResultRecord { now, true, staging }))
                << c.body.toStdString();
        else
            EXPECT_FALSE(fresh.result("agent") || fresh.result("welcome") || fresh.result("gone"));
    }

    backend.calls.clear();
    // An array, text that isn't JSON, values of the wrong type and an object with neither key all
    // get the same error. An empty string as "text" is not among them: it is accepted above.
    for (const QString body :
        { "", "[1]", "not json", R"({"text":5,"presetId":true})", R"({"action":"lock-on"})" })
        EXPECT_EQ(ask("POST", "/send", body), fixedReplies::sendShapeError) << body.toStdString();
    EXPECT_TRUE(backend.calls.isEmpty());
}

// Three outcomes are kept apart: an offered action runs and its name becomes the result id, a
// host-only action gets its own refusal, and an unknown name gets the shape error.
TEST_F(AppRoutesTest, DoRunsOfferedActionsAndRefusesHostOnlyOnes)
{
    EXPECT_EQ(ask("POST", "/do", R"({"action":"clear-spotlight"})"),
        R"({"accepted":true,"resultId":"clear-spotlight"})");
    EXPECT_EQ(ask("POST", "/do", R"({"action":"lock-on"})"), R"({"accepted":true,"resultId":"lock-on"})");
    for (const QString action : { "admit-all", "admit-people", "message-waiting-room" })
        EXPECT_EQ(ask("POST", "/do", R"({"action":")" + action + R"("})"), fixedReplies::hostOnlyRefusal);
    // Names are matched with case, so "Lock-On" is as unknown as "nothing".
    for (const QString body :
        { R"({"action":"Lock-On"})", R"({"action":"nothing"})", R"({"action":1})", R"({})" })
        EXPECT_EQ(ask("POST", "/do", body), fixedReplies::sendShapeError) << body.toStdString();
    // The list was never cleared, so this also proves that none of the seven refused requests
    // reached the backend.
    EXPECT_EQ(backend.calls, (QStringList { "run clear-spotlight", "run lock-on" }));
}

// Surrounding spaces reach the backend untouched; they matter only when the text is nothing but
// spaces and tabs, which is refused. A lone newline is accepted. A kind that isn't recognised,
// including "BLOCKER" in capitals, falls back to "draft", and a note or skill that isn't text
// becomes empty. The note "connection-test" diverts the text to connectionTestReceived, though the
// caller still sees the usual staged reply.
TEST_F(AppRoutesTest, StageHandsOverTheUntrimmedTextWithItsKind)
{
    struct Case {
        QString body;
        QByteArray reply;
        QString call; // empty: nothing called
    };
    const Case cases[] = {
        { R"({"text":" Try the link ","note":"n","skill":"links","kind":"blocker"})", fixedReplies::staged,
            "stage  Try the link |n|links|blocker" },
        { R"({"text":"x","kind":"BLOCKER"})", fixedReplies::staged, "stage x|||draft" },
        { R"({"text":"x","kind":7,"note":3,"skill":false})", fixedReplies::staged, "stage x|||draft" },
        { R"({"text":"\n"})", fixedReplies::staged, "stage \n|||draft" },
        { R"({"text":" ok ","note":"connection-test"})", fixedReplies::staged, "connectionTest  ok " },
        { R"({"text":" \t "})", fixedReplies::stageShapeError, {} },
        { R"({"text":5})", fixedReplies::stageShapeError, {} },
        { "", fixedReplies::stageShapeError, {} },
    };
    for (const Case& c : cases) {
        backend.calls.clear();
        EXPECT_EQ(ask("POST", "/stage", c.body), c.reply) << c.body.toStdString();
        // An empty expectation means an empty list, not a list holding one empty string.
        EXPECT_EQ(backend.calls, c.call.isEmpty() ? QStringList {} : QStringList { c.call })
            << c.body.toStdString();
    }
}

TEST_F(AppRoutesTest, StatusAndQuestionsReportWhatTheApplicationHolds)
{
    backend.status = { false, "", "No active meeting detected in Zoom or Google Meet" };
    EXPECT_EQ(json(ask("GET", "/status")),
        json(R"({"live":false,"platform":"","detail":"No active meeting detected in Zoom or Google Meet"})"));
    backend.status = { true, "Zoom", "meeting detected" };
    EXPECT_EQ(
        json(ask("GET", "/status")), json(R"({"live":true,"platform":"Zoom","detail":"meeting detected"})"));

    EXPECT_EQ(ask("GET", "/questions"), "[]");
    // The first time carries 700 milliseconds to show that fractions are cut off, not rounded:
    // 18:04:05.700 is reported as 18:04:05. The empty sender is passed on as it is.
    backend.spotted = { { "Tomás", "Slides?",
                            QDateTime::fromString("2026-03-01T18:04:05.700Z", Qt::ISODateWithMs), false },
        { "", "Recording?", QDateTime::fromString("2026-03-01T18:05:00Z", Qt::ISODate), true } };
    EXPECT_EQ(json(ask("GET", "/questions")),
        json(R"([{"sender":"Tomás","text":"Slides?","at":"2026-03-01T18:04:05Z","answered":false},)"
             R"({"sender":"","text":"Recording?","at":"2026-03-01T18:05:00Z","answered":true}])"));
}

TEST(VaultQuery, TheFirstItemNamedExactlyQTrimmed)
{
    // The name is case-sensitive, so "Q" doesn't count, and with several "q" items the first wins.
    // Percent escapes are decoded before trimming, which is why an encoded trailing newline
    // disappears, while a plus sign stays a plus. A broken escape such as "%zz" gives an empty
    // query, the same as no query at all.
    const std::pair<QString, QString> cases[] = {
        { "/vault", "" },
        { "/vault?", "" },
        { "/vault?q=slides", "slides" },
        { "/vault?q=%20the%20slides%0A", "the slides" },
        { "/vault?q=a+b", "a+b" },
        { "/vault?Q=slides", "" },
        { "/vault?x=1&q=two&q=three", "two" },
        { "/vault?q", "" },
        { "/vault?q=   ", "" },
        { "/vault?q=%zz", "" },
        { "/vault?q=caf%C3%A9", QString::fromUtf8("café") },
    };
    for (const auto& [path, query] : cases)
        EXPECT_EQ(vaultRoutes::query(path), query) << path.toStdString();
}

TEST(VaultQuery, ScoresRoundToTwoPlacesHalvesAwayFromZero)
{
    // 0.125 is exact in binary, so this is a true half: 12.5 hundredths go to 13, where rounding
    // halves to even would give 12. The next line shows the same step away from zero on the
    // negative side.
    EXPECT_EQ(vaultRoutes::roundedScore(0.125), 0.13);
    EXPECT_EQ(vaultRoutes::roundedScore(-0.125), -0.13);
    EXPECT_EQ(vaultRoutes::roundedScore(0.994), 0.99);
    // A value already at two places must survive. 1.15 times 100 falls just under 115 in floating
    // point, so cutting off the fraction would give 1.14.
    EXPECT_EQ(vaultRoutes::roundedScore(1.15), 1.15);
    // The rounded double must also print as 0.13 in JSON, without a tail of stray digits.
    EXPECT_EQ(QJsonDocument(QJsonObject { { "score", vaultRoutes::roundedScore(0.125) } })
                  .toJson(QJsonDocument::Compact),
        R"({"score":0.13})");
}

TEST_F(AppRoutesTest, VaultListsNonBlankItemsAndSearchesAtMostTen)
{
    // The middle item has a blank title and an empty body, so it is left out of both the items and
    // the count. The first has a space before its address: it still counts as a link, and the
    // space is kept in the reply.
    backend.vault = { asset("L", "Slides", " https://example.com/slides", "deck", "n"), asset("B", " ", ""),
        asset("T", "Wifi", "Network: guest") };
    const QByteArray listing
        = R"({"count":2,"items":[{"id":"L","kind":"link","note":"n","tags":"deck","title":"Slides","url":" https://example.com/slides"},)"
          R"({"id":"T","kind":"text","note":"","tags":"","text":"Network: guest","title":"Wifi"}]})";
    // No query, an empty one and one made only of spaces all give the full listing, in place of a
    // search that finds nothing.
    EXPECT_EQ(ask("GET", "/vault"), listing);
    EXPECT_EQ(ask("GET", "/vault?"), listing);
    EXPECT_EQ(ask("GET", "/vault?q=%20%20"), listing);

    const QJsonObject found = json(ask("GET", "/vault?q=wifi")).toObject();
    EXPECT_EQ(found.value("query").toString(), "wifi");
    ASSERT_EQ(found.value("hits").toArray().size(), 1);
    const QJsonObject hit = found.value("hits").toArray().first().toObject();
    // QJsonObject returns its keys sorted, so this list is alphabetical. A text item carries
    // "text" where a link would carry "url"; "score" and "strong" appear only in hits, not in the
    // listing.
    EXPECT_EQ(hit.keys(), (QStringList { "id", "kind", "note", "score", "strong", "tags", "text", "title" }));
    EXPECT_EQ(hit.value("id").toString(), "T");
    const double score = hit.value("score").toDouble();
    // Rounding a second time must change nothing, which shows that the score was already at two
    // places without fixing the search's actual figure.
    EXPECT_EQ(score, std::round(score * 100) / 100);

    backend.vault.clear();
    // Fifteen items that all match, so the ten hits come from the cap and not from a lack of
    // matches.
    for (int i = 0; i < 15; ++i)
        backend.vault << asset(
            QString::number(i), QStringLiteral("Workshop slides %1").arg(i), "slides deck");
    EXPECT_EQ(json(ask("GET", "/vault?q=slides")).toObject().value("hits").toArray().size(), 10);
}

TEST_F(AppRoutesTest, VaultWriteReadsItemsTextAndTheUpdateFlag)
{
    struct Case {
        QString body;
        int incoming;
        bool update;
    };
    // The update flag is on when "mode" says update in any case or when "update" is true, even
    // beside a mode of "add". "items" may be an array, a single object or plain text, and a "text"
    // key next to it is read as well, which is how the last case reaches two.
    const Case cases[] = {
        // Plain lines are imported whole, the update flag off even when a line reads like one.
        { "https://example.com/a\nhttps://example.com/b?mode=update", 2, false },
        { R"([{"title":"A","url":"https://example.com/a"}])", 1, false },
        { R"({"mode":"UPDATE","items":[{"title":"A","url":"https://example.com/a"}]})", 1, true },
        { R"({"update":true,"items":[{"title":"A","url":"https://example.com/a"}]})", 1, true },
        { R"({"mode":"add","update":true,"items":{"title":"A","url":"https://example.com/a"}})", 1, true },
        { R"({"mode":"add","items":"https://example.com/a","text":"https://example.com/b"})", 2, false },
    };
    for (const Case& c : cases) {
        backend.calls.clear();
        // The spaces and newline around the body must not stop JSON from being recognised. The
        // reply is the same for every case because the backend's merge answer is fixed; what was
        // understood shows only in the recorded call.
        EXPECT_EQ(
            ask("POST", "/vault", "  " + c.body + "\n"), R"({"added":1,"skipped":0,"total":1,"updated":0})")
            << c.body.toStdString();
        EXPECT_EQ(backend.calls,
            QStringList { QStringLiteral("merge %1 %2").arg(c.incoming).arg(c.update ? "update" : "add") })
            << c.body.toStdString();
    }
}

TEST_F(AppRoutesTest, VaultWriteThatRecognisesNothingLeavesTheVaultAndTheLogAlone)
{
    for (const QString body : { R"({"text":5})", "", "   \n", R"({"items":[]})" }) {
        EXPECT_EQ(ask("POST", "/vault", body), fixedReplies::vaultNothingRecognised) << body.toStdString();
    }
    // Unrecognised input is answered before the merge, so neither the backend nor the log sees it.
    // The log is not part of the fixture, so this needs it to be empty when the test starts.
    EXPECT_TRUE(backend.calls.isEmpty());
    EXPECT_TRUE(eventLog::tail().isEmpty());

    // The fields are added, updated, skipped and total. A merge that changes nothing is still a
    // success: both links are recognised and skipped, and one line is logged.
    backend.mergeAnswer = { 0, 0, 2, 7 };
    EXPECT_EQ(ask("POST", "/vault", "https://example.com/a\nhttps://example.com/b"),
        R"({"added":0,"skipped":2,"total":7,"updated":0})");
    ASSERT_EQ(eventLog::tail().size(), 1);
    // Only the end of the line is compared, from the tab before "vault" onwards; what precedes it
    // is left open.
    EXPECT_TRUE(
        eventLog::tail().first().endsWith("\tvault\tOK\t0\tlocal endpoint: added 0, updated 0, skipped 2"))
        << eventLog::tail().first().toStdString();
}
