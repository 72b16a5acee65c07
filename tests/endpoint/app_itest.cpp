/*
 * Checks the running program from outside, through its loopback endpoint and the files it leaves
 * in the test's HOME. Each test starts its own RunningApp with the settings it needs, and most
 * wait until it answers before they send requests. A request to post is only accepted in the
 * reply; the outcome comes later in the result record, so a test notes the time first and polls
 * for a newer record. What the meeting received is read from the transcript, and what the program
 * did from its activity log. Where nothing may happen there is no event to wait for, so those
 * tests pause briefly and then look.
 */
#include "app_fixture.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QThread>

using namespace larkspan::testing;

namespace {

// Goes through QVariant to get one value that can hold an object or an array. Comparing such
// values ignores key order and spacing, unlike the byte comparisons elsewhere in these tests.
QJsonValue json(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).toVariant().toJsonValue();
}

bool waitFor(const std::function<bool()>& test, int seconds = 20)
{
    for (int i = 0; i < seconds * 10; ++i) {
        if (test())
            return true;
        QThread::msleep(100);
    }
    // One more try after the last pause, so a condition that comes true during it still counts: 20
    // seconds means 200 tries with pauses of 100 ms, then this one.
    return test();
}

} // namespace

// A script's round trip: it posts into the meeting and learns the outcome by polling
// the result record until it is newer than its own request.
TEST(HeadlessApp, PostsIntoTheSimulatedMeetingAndReportsThroughTheResultRecord)
{
    RunningApp app(presetsDocument(true, false));
    ASSERT_TRUE(app.waitUntilAnswering()) << app.process().readAllStandardError().toStdString();

    // Taken before the request. Taken afterwards, it could be later than the stamp of a quick
    // result, and resultAfter would pass that record over until it gave up.
    double before = epochNow();
    EXPECT_EQ(
        app.curl({ "-H", app.hostHeader(), "--data", R"({"text":"Hello from a script"})", app.url("/send") },
            true),
        appReply(R"({"accepted":true,"resultId":"agent"})", false));
    auto record = app.resultAfter("agent", before);
    ASSERT_TRUE(record);
    // The time cannot be known beforehand, so it is copied from the record itself; the comparison
    // still fails on a missing or an extra field.
    EXPECT_EQ(*record,
        (QJsonObject { { "ok", true }, { "message", "Sent to Zoom chat" }, { "ts", record->value("ts") } }));
    EXPECT_TRUE(app.transcript().contains("Hello from a script")) << app.transcript().toStdString();

    before = epochNow();
    // A preset's result is filed under its own id, while free text is filed under "agent". The
    // transcript must show the preset's text, which comes from presetsDocument.
    EXPECT_EQ(app.post("/send", R"({"presetId":"welcome"})"), R"({"accepted":true,"resultId":"welcome"})");
    record = app.resultAfter("welcome", before);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->value("ok").toBool()) << record->value("message").toString().toStdString();
    EXPECT_TRUE(app.transcript().contains("Welcome, everyone!"));

    // An id that names no message fails under that id.
    before = epochNow();
    EXPECT_EQ(app.post("/send", R"({"presetId":"gone"})"), R"({"accepted":true,"resultId":"gone"})");
    record = app.resultAfter("gone", before);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->value("ok").toBool());

    const QString log = app.activityLog();
    // The leading tab ties the match to the start of a log field, so a longer name that merely
    // ends in "agent@zoom" does not count.
    EXPECT_TRUE(log.contains("\tagent@zoom\tOK\t0\tSent to Zoom chat")) << log.toStdString();
    EXPECT_TRUE(log.contains("\twelcome@zoom\tOK\t0\t")) << log.toStdString();
}

TEST(HeadlessApp, StagesInsteadOfPostingWhileAgentsMustStage)
{
    // Agent access is on as well, so the requests get past that check and staging alone keeps them
    // from the meeting.
    RunningApp app(presetsDocument(true, true));
    ASSERT_TRUE(app.waitUntilAnswering());

    const double before = epochNow();
    EXPECT_EQ(
        app.post("/send", R"({"text":"Hold this for the host"})"), R"({"accepted":true,"resultId":"agent"})");
    // Written before the reply left: the very first poll sees it.
    const QJsonObject record = json(app.curl({ app.url("/result?id=agent") })).toObject();
    EXPECT_GT(record.value("ts").toDouble(), before);
    // Staging counts as success: "ok" is true, and the message is what tells it from a real post.
    EXPECT_EQ(record.value("message").toString(), "Staged for the host's approval (agents-must-stage is on)");
    EXPECT_TRUE(record.value("ok").toBool());
    EXPECT_EQ(app.post("/send", R"({"presetId":"welcome"})"), R"({"accepted":true,"resultId":"welcome"})");
    // Asking for staging outright gets a reply without a resultId, unlike "/send", which keeps its
    // usual reply even when the message is staged.
    EXPECT_EQ(app.post("/stage", R"({"text":"A draft","note":"from a test"})"), R"({"staged":true})");
    EXPECT_EQ(app.post("/stage", R"({"text":"pong","note":"connection-test"})"), R"({"staged":true})");

    // A staged reply proves the producer connected: the setting is saved.
    ASSERT_TRUE(waitFor([] {
        // The file is opened afresh on each try. A read that finds it half-written does not parse,
        // gives an empty string and is simply tried again.
        QFile file(currentHome().dataHome() + "/Larkspan/presets.json");
        return file.open(QIODevice::ReadOnly)
            && QJsonDocument::fromJson(file.readAll())["settings"]["agentConnState"].toString()
            == "connected";
    }));
    // Gives a message posted by mistake time to reach the transcript and the log before both are
    // checked for its absence.
    QThread::msleep(1000);
    EXPECT_EQ(app.transcript(), QString());
    const QString log = app.activityLog();
    EXPECT_FALSE(log.contains("\tagent")) << log.toStdString();
    EXPECT_FALSE(log.contains("\twelcome")) << log.toStdString();
}

TEST(HeadlessApp, RunsHostControlsAndAnswersStatusQuestionsAndTheVault)
{
    RunningApp app(presetsDocument(true, false));
    ASSERT_TRUE(app.waitUntilAnswering());

    EXPECT_EQ(
        json(app.get("/status")), json(R"({"live":true,"platform":"Zoom","detail":"meeting detected"})"));

    const double before = epochNow();
    // The action's name serves as the result id, and the log puts "do:" before it.
    EXPECT_EQ(app.post("/do", R"({"action":"lock-on"})"), R"({"accepted":true,"resultId":"lock-on"})");
    const auto record = app.resultAfter("lock-on", before);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->value("ok").toBool()) << record->value("message").toString().toStdString();
    EXPECT_TRUE(app.activityLog().contains("\tdo:lock-on@zoom\tOK\t0\t"));

    // Once a post has opened the demo meeting's chat, the radar reads it: its two questions,
    // not the greeting.
    EXPECT_EQ(
        app.post("/send", R"({"text":"Questions welcome"})"), R"({"accepted":true,"resultId":"agent"})");
    // Kept outside the lambda so that the reading that ended the wait is the one checked below.
    QJsonArray questions;
    ASSERT_TRUE(waitFor([&] {
        questions = json(app.get("/questions")).toArray();
        return questions.size() == 2;
    })) << app.get("/questions").toStdString();
    EXPECT_EQ(questions[0].toObject().value("text").toString(), "Will the slides be shared afterwards?");
    EXPECT_EQ(questions[0].toObject().value("sender").toString(), QString::fromUtf8("Tomás Ortega"));
    EXPECT_FALSE(questions[0].toObject().value("answered").toBool());
    // The time differs on each run, so only its closing UTC mark is checked.
    EXPECT_TRUE(questions[0].toObject().value("at").toString().endsWith('Z'));

    EXPECT_EQ(app.get("/vault"), R"({"count":0,"items":[]})");
    const QByteArray items
        = R"({"items":[{"title":"Workshop slides","url":"https://example.com/slides","tags":"deck"},)"
          R"({"title":"Wifi","text":"Network guest, password tulip","tags":"venue"}]})";
    EXPECT_EQ(json(app.post("/vault", items)), json(R"({"added":2,"updated":0,"skipped":0,"total":2})"));
    // The same two items again: both are recognised and skipped, so the total stays at 2 instead
    // of growing to 4.
    EXPECT_EQ(json(app.post("/vault", items)), json(R"({"added":0,"updated":0,"skipped":2,"total":2})"));
    const QJsonObject found = json(app.get("/vault?q=slides")).toObject();
    EXPECT_EQ(found.value("query").toString(), "slides");
    // Only "Workshop slides" matches; the Wifi item has the word in none of its fields.
    ASSERT_EQ(found.value("hits").toArray().size(), 1);
    EXPECT_EQ(found.value("hits")[0].toObject().value("url").toString(), "https://example.com/slides");
    EXPECT_EQ(json(app.get("/vault")).toObject().value("count").toInt(), 2);
    EXPECT_TRUE(app.activityLog().contains("\tvault\tOK\t0\tlocal endpoint: added 2, updated 0, skipped 0"));
    // The second post changed nothing and is logged all the same, with its own counts.
    EXPECT_TRUE(app.activityLog().contains("\tvault\tOK\t0\tlocal endpoint: added 0, updated 0, skipped 2"));
}

TEST(HeadlessApp, WithAgentAccessOffTheGuardedRoutesRefuseByteForByte)
{
    RunningApp app(presetsDocument(false, false));
    ASSERT_TRUE(app.waitUntilAnswering());
    const QString host = app.hostHeader();
    struct Case {
        QStringList arguments;
        QByteArray body;
    };
    // The routes word their refusals differently: "/send" and "/vault" name different settings
    // pages, while "/status" and "/questions" share a short sentence.
    const Case cases[] = {
        { { "--data", R"({"text":"hi"})", app.url("/send") },
            "{\"error\":\"Agent access is off \xE2\x80\x94 enable it in Larkspan \xE2\x86\x92 Settings "
            "\xE2\x86\x92 AI Producer\"}" },
        { { app.url("/status") }, R"({"error":"agent access off"})" },
        { { app.url("/questions") }, R"({"error":"agent access off"})" },
        { { app.url("/vault?q=x") },
            "{\"error\":\"Agent access is off \xE2\x80\x94 turn on \\\"Allow your AI to work with "
            "Larkspan\\\" in "
            "Larkspan \xE2\x86\x92 Settings \xE2\x86\x92 Vault\"}" },
    };
    // appReply begins with "200 OK", so a refusal is told by the "error" in its body, not by the
    // HTTP status.
    for (const Case& c : cases)
        EXPECT_EQ(app.curl(QStringList { "-H", host } + c.arguments, true), appReply(c.body, false))
            << c.arguments.join(' ').toStdString();
    // Browsers add an Origin header to such a request. Even a loopback origin is refused, and with
    // this sentence rather than the one about agent access, which is off here too.
    EXPECT_EQ(app.curl({ "-H", host, "-H", "Origin: http://127.0.0.1:8080", "--data", R"({"text":"hi"})",
                           app.url("/send") },
                  true),
        appReply(
            R"({"error":"Larkspan only answers its own tools on this computer, not web pages"})", false));
    // The list of presets is answered even with agent access off, and with the header that lets
    // web pages read it. It gives ids and labels but not the message texts.
    EXPECT_EQ(
        app.curl({ app.url("/presets") }, true), appReply(R"([{"id":"welcome","label":"Welcome"}])", true));
    QThread::msleep(500);
    EXPECT_EQ(app.transcript(), QString());
}

TEST(HeadlessApp, ABadScenarioEndsTheStartNamingTheFile)
{
    const QString missing = currentHome().path() + "/no-such-scenario.json";
    // With an empty document the fixture writes no presets.json; the missing scenario is the point
    // here, and the test waits for the process to end rather than to answer.
    RunningApp app({}, missing);
    ASSERT_TRUE(app.process().waitForFinished(20000));
    EXPECT_EQ(app.process().exitCode(), 1);
    EXPECT_TRUE(app.process().readAllStandardError().contains(missing.toUtf8()));
}

TEST(HeadlessApp, QuitsCleanlyOnSigintAndSigterm)
{
    for (int signal : { SIGINT, SIGTERM }) {
        RunningApp app(presetsDocument(true, false));
        ASSERT_TRUE(app.waitUntilAnswering());
        QElapsedTimer timer;
        timer.start();
        ::kill(static_cast<pid_t>(app.process().processId()), signal);
        ASSERT_TRUE(app.process().waitForFinished(10000));
        // A process that dies of the signal itself is reported as CrashExit, so NormalExit shows
        // that the program handled it and left on its own.
        EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.process().exitCode(), 0);
        // The wait above allows 10 s, so a quit that takes 7 s fails here with its measured time.
        EXPECT_LT(timer.elapsed(), 6000);
    }
}

TEST(HeadlessApp, RunsOnWhileItsPortIsTakenAndAnswersOnceItIsFree)
{
    QTcpServer squatter;
    // Port 0 lets the system pick a free port, which the squatter then holds while the program is
    // told to use the same one.
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    RunningApp app(presetsDocument(true, false), {}, squatter.serverPort());
    // The squatter holds the port without ever answering HTTP, so "/health" can tell nothing yet
    // and the log is watched instead.
    ASSERT_TRUE(waitFor([&] {
        return app.activityLog().contains("\tlocalapi\tWARN\t0\tcould not start local endpoint: ");
    })) << app.activityLog().toStdString();
    // Still running, and the start-up tasks still ran.
    ASSERT_TRUE(waitFor([&] { return app.activityLog().contains("\tselector-pack\tINFO\t0\t"); }));
    EXPECT_EQ(app.process().state(), QProcess::Running);

    // The endpoint tries the port again every few seconds.
    squatter.close();
    ASSERT_TRUE(app.waitUntilAnswering()) << app.activityLog().toStdString();
    // However many tries failed in the meantime, the warning is logged once.
    EXPECT_EQ(app.activityLog().count("could not start local endpoint"), 1);
}

TEST(HeadlessApp, StatusFollowsThePlatformSetting)
{
    QJsonObject document = QJsonDocument::fromJson(presetsDocument(true, false).toUtf8()).object();
    QJsonObject settings = document["settings"].toObject();
    settings["platform"] = "meet";
    // `settings` is a copy, so the change reaches the document only when it is put back.
    document["settings"] = settings;
    RunningApp app(QString::fromUtf8(QJsonDocument(document).toJson()));
    ASSERT_TRUE(app.waitUntilAnswering());
    // Only Zoom runs in the demo meeting, and Google Meet was asked for.
    const QJsonObject status = json(app.get("/status")).toObject();
    EXPECT_FALSE(status["live"].toBool());
    EXPECT_EQ(status["platform"].toString(), "");
    EXPECT_FALSE(status["detail"].toString().isEmpty());
    EXPECT_NE(status["detail"].toString(), "meeting detected");
}

namespace {

// presets.json as the running application's test HOME holds it.
QString presetsPath()
{
    // Must stay the path that RunningApp's constructor writes to.
    return currentHome().dataHome() + "/Larkspan/presets.json";
}

QJsonObject presetsOnDisk()
{
    QFile file(presetsPath());
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

void addPreset(QJsonObject& document, const QString& id)
{
    QJsonArray presets = document.value("presets").toArray();
    // The id is also the label, so a search for it finds the preset in the "/presets" reply as
    // well as in the file.
    presets.append(QJsonObject { { "id", id }, { "label", id }, { "text", "Posted from " + id } });
    document.insert("presets", presets);
}

} // namespace

// The README's example: with Larkspan running, the host turns agent access on in presets.json
// (an editor writes a new file and renames it over the old) and tools post through the endpoint;
// a sync tool then rewrites the file in place. The running copy follows both, and a vault add
// afterwards keeps what they wrote.
TEST(HeadlessApp, FollowsPresetsJsonEditedWhileItRuns)
{
    RunningApp app(presetsDocument(false, false));
    ASSERT_TRUE(app.waitUntilAnswering()) << app.process().readAllStandardError().toStdString();
    // Shows that access is refused at first, so the later acceptance can only come from the edit.
    EXPECT_TRUE(app.post("/send", R"({"text":"Too early"})").contains("\"error\""));

    QJsonObject document = presetsOnDisk();
    QJsonObject settings = document.value("settings").toObject();
    settings.insert("agentAccess", true);
    document.insert("settings", settings);
    addPreset(document, "from-editor");
    {
        // The block closes the file, which writes out its buffered data, before the rename puts it
        // in place.
        QFile temp(presetsPath() + ".editor-tmp");
        ASSERT_TRUE(temp.open(QIODevice::WriteOnly));
        temp.write(QJsonDocument(document).toJson());
    }
    // std::rename replaces an existing file in one step, whereas QFile::rename refuses when the
    // target exists.
    ASSERT_EQ(std::rename(QFile::encodeName(presetsPath() + ".editor-tmp").constData(),
                  QFile::encodeName(presetsPath()).constData()),
        0);
    // "/presets" answers with access on or off, so it can show when the new file has been taken
    // in; the post below relies on the setting that came with it.
    ASSERT_TRUE(waitFor([&] { return app.get("/presets").contains("from-editor"); }));
    EXPECT_EQ(app.post("/send", R"({"text":"Hello from curl"})"), R"({"accepted":true,"resultId":"agent"})");

    // `document` still holds the editor's changes, so this second write carries both presets and
    // the access setting.
    addPreset(document, "from-sync");
    {
        QFile file(presetsPath());
        // Truncating keeps the same file and rewrites its content, unlike the rename above, which
        // put a new file under the name.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(document).toJson());
    }
    ASSERT_TRUE(waitFor([&] { return app.get("/presets").contains("from-sync"); }));

    EXPECT_TRUE(app.post("/vault", R"({"items":[{"title":"Slides","url":"https://example.org/slides"}]})")
                    .contains("\"added\":1"));
    // Read straight after the reply, without polling, so the added item must already be on disk by
    // then.
    const QJsonObject saved = presetsOnDisk();
    const QByteArray text = QJsonDocument(saved).toJson();
    EXPECT_TRUE(text.contains("from-editor"));
    EXPECT_TRUE(text.contains("from-sync"));
    EXPECT_TRUE(saved.value("settings").toObject().value("agentAccess").toBool());
    // Vault items are kept among the settings in presets.json, which is why adding one rewrites
    // the file the editor and the sync tool had changed.
    EXPECT_EQ(saved.value("settings").toObject().value("producerAssets").toArray().size(), 1);
}
