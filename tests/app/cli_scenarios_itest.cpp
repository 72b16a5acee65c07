// The command line as a real process on simulated desktops: what it prints, on which stream,
// its exit status, the activity-log line it leaves and what reached the meeting's chat.

#include "cli_process.h"

#include "engine/settings_codec.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>

using namespace larkspan;
using namespace larkspan::testing;

namespace {

// "zoom-live" becomes cli/zoom-live.json under the fixtures. The result has to work from any
// folder, because runLarkspan starts the program in the temporary HOME, not where the tests run.
QString scenario(const char* name)
{
    return fixturePath(QStringLiteral("cli/") + QLatin1String(name) + QStringLiteral(".json"));
}

// Climbs from the program's own folder to share/larkspan/scenarios, so the demo test reads the
// scenarios laid out beside the built program instead of the test fixtures.
QString demoScenario(const char* name)
{
    return binaryPath(QStringLiteral("../share/larkspan/scenarios/")) + QLatin1String(name)
        + QStringLiteral(".json");
}

// The name has to match the relative transcript path inside the scenario: the cli fixtures checked
// here use transcript.txt, the demo scenarios sim-transcript.txt.
QString transcriptPath(const char* file = "transcript.txt")
{
    return currentHome().path() + u'/' + QLatin1String(file);
}

// A missing transcript and an empty one both give an empty list, since readText returns nothing
// for a file it can't open. That is how "nothing posted" is checked. A message with a line break
// in it would come back as several entries.
QStringList transcriptLines(const char* file = "transcript.txt")
{
    return readText(transcriptPath(file)).split(u'\n', Qt::SkipEmptyParts);
}

// Null, "" and text that isn't a JSON object all give an empty object, and writeChildPresets then
// keeps the fixture's settings unchanged. A typo in a row's JSON therefore shows up as a wrong
// result, not as a parse error.
QJsonObject settingsFrom(const char* json)
{
    return json && *json ? QJsonDocument::fromJson(json).object() : QJsonObject();
}

// These sentences are compared whole, dashes and arrows included. They leave out the "larkspan: "
// prefix and the line break, which check() adds for standard error; status prints the same
// sentences bare on standard output.
const QString permission = QStringLiteral(
    "Larkspan needs accessibility access — fix it from Larkspan's Home tab (tray icon → Settings)");
// The platform setting picks among these three: "auto" names both applications, "zoom" and "meet"
// name just their own, even when the other one holds a meeting.
const QString noMeeting = QStringLiteral("No active meeting detected in Zoom or Google Meet");
const QString noZoomMeeting = QStringLiteral("No active Zoom meeting detected");
const QString noMeetMeeting = QStringLiteral("No active Google Meet meeting detected");

// The eleven offered actions; "do" accepts the four others too.
const QString doUsage = QStringLiteral(
    "usage: larkspan do <waiting-room-on|waiting-room-off|waiting-room-toggle|lock-on|lock-off|"
    "share-audio|stop-share|share-host-only|share-everyone|polls|livestream>");

// Expected both on standard output and as the reason in the log entry, so one constant serves both
// columns of its rows.
const QString wrongRecipient = QStringLiteral(
    "Zoom's chat is addressed to one person, not \"Everyone\" — nothing sent. Switch Zoom's To: back to "
    "Everyone, or if Zoom runs in another language, type the word it shows into Settings → General.");

// One run of the program and all it should leave behind. `out` and `err` are written without their
// final line break, and `err` without the program's prefix. `settings` may be "" but not null,
// because check() appends it to a std::string.
struct Case {
    const char* scenario; // in fixtures/cli
    const char* settings; // laid over presets.json's settings
    QStringList args;
    int status;
    QString out;
    QString err;
    QString logEntry; // id, result, code and reason; empty: no line
    QString posted; // the chat line it leaves; empty: nothing posted
};

// Runs one row from a clean slate and compares status, both streams, log and transcript. The
// comparisons are EXPECTs, so one failing row still reports its remaining differences and lets the
// later rows run.
void check(const Case& c)
{
    // Labels every failure with its row, for example "zoom-live: send welcome " followed by the
    // settings, since the rows of a table share the same source lines.
    const std::string name = QLatin1String(c.scenario).toString().toStdString() + ": "
        + c.args.join(u' ').toStdString() + " " + c.settings;
    writeChildPresets(settingsFrom(c.settings));
    // Rows share one HOME, and both files gather lines from run to run. Without these removals a
    // row would also see what the rows before it logged and posted.
    QFile::remove(childDataFolder() + QStringLiteral("/larkspan.log"));
    QFile::remove(transcriptPath());

    const CliRun r = runLarkspan(c.args, simulatedDesktop(scenario(c.scenario)));
    EXPECT_EQ(r.status, c.status) << name;
    EXPECT_EQ(r.out.toStdString(), c.out.isEmpty() ? std::string() : (c.out + u'\n').toStdString()) << name;
    EXPECT_EQ(
        r.err.toStdString(), c.err.isEmpty() ? std::string() : ("larkspan: " + c.err + u'\n').toStdString())
        << name;
    // Joining the lines makes this a check on their number too: a second log line, or any line
    // where the row expects none, fails it.
    EXPECT_EQ(logEntries().join(u'\n').toStdString(), c.logEntry.toStdString()) << name;
    EXPECT_EQ(transcriptLines().join(u'\n').toStdString(), c.posted.toStdString()) << name;
}

} // namespace

TEST(CommandLineOnADesktop, SendDryAndForce)
{
    // These two texts have to equal the "welcome" and "break" messages in
    // fixtures/cli/presets.json, because the transcript is compared with them.
    const QString welcome = QStringLiteral("Welcome, everyone! 👋🏽");
    const QString brk = QStringLiteral("Ten-minute break — back at :40");
    const QString dryFound
        = QStringLiteral("Test passed — found your meeting, the chat, and recipient \"Everyone\"");
    const QString dryOneToOne = QStringLiteral(
        "Test passed — found your meeting and the chat (1:1, so there's no recipient to choose)");
    const QString dryMeet = QStringLiteral(
        "Test passed — found your Meet call and its chat (Meet chat always goes to everyone)");
    // Failures come in two shapes. One met by the engine, such as status 5 or 9, goes to standard
    // output and is logged as FAIL. One met before an engine is chosen, status 1 or 3, goes to
    // standard error and leaves no log line. The extra word after "force break" changes nothing.
    const QList<Case> cases {
        { "zoom-live", "", { "send", "welcome" }, 0, "Sent to Zoom chat", "",
            "welcome\tOK\t0\tSent to Zoom chat (cli)", welcome },
        { "zoom-live", "", { "force", "break", "ignored" }, 0, "Sent to Zoom chat", "",
            "break\tOK\t0\tSent to Zoom chat (cli)", brk },
        { "zoom-live", "", { "dry", "welcome" }, 0, dryFound, "", "welcome\tOK\t0\t" + dryFound + " (cli)",
            "" },
        // A dry run goes through with a blank message; a real send refuses it.
        { "zoom-live", "", { "dry", "blank" }, 0, dryFound, "", "blank\tOK\t0\t" + dryFound + " (cli)", "" },
        { "zoom-live", "", { "send", "blank" }, 9, "Refusing to send an empty message", "",
            "blank\tFAIL\t9\tRefusing to send an empty message (cli)", "" },
        { "zoom-one-to-one", "", { "dry", "break" }, 0, dryOneToOne, "",
            "break\tOK\t0\t" + dryOneToOne + " (cli)", "" },
        { "zoom-one-to-one", "", { "send", "break" }, 0, "Sent to Zoom chat", "",
            "break\tOK\t0\tSent to Zoom chat (cli)", brk },
        // The engine's failure is its result, on standard output, with its own code.
        { "zoom-private-chat", "", { "send", "welcome" }, 5, wrongRecipient, "",
            "welcome\tFAIL\t5\t" + wrongRecipient + " (cli)", "" },
        { "zoom-private-chat", "", { "dry", "welcome" }, 5, wrongRecipient, "",
            "welcome\tFAIL\t5\t" + wrongRecipient + " (cli)", "" },
        // The host may name another recipient; Zoom's "To:" row then has to show it.
        { "zoom-private-chat", R"({"recipient": "Priya Raman"})", { "send", "welcome" }, 0,
            "Sent to Zoom chat", "", "welcome\tOK\t0\tSent to Zoom chat (cli)", welcome },
        { "meet-call", "", { "send", "welcome" }, 0, "Sent to Google Meet chat", "",
            "welcome\tOK\t0\tSent to Google Meet chat (cli)", welcome },
        { "meet-call", "", { "dry", "welcome" }, 0, dryMeet, "", "welcome\tOK\t0\t" + dryMeet + " (cli)",
            "" },
        // "auto" takes Zoom whenever it holds a meeting; "meet" goes to the call.
        { "zoom-and-meet", "", { "send", "welcome" }, 0, "Sent to Zoom chat", "",
            "welcome\tOK\t0\tSent to Zoom chat (cli)", welcome },
        { "zoom-and-meet", R"({"platform": "meet"})", { "send", "welcome" }, 0, "Sent to Google Meet chat",
            "", "welcome\tOK\t0\tSent to Google Meet chat (cli)", welcome },
        // Failures of the command line itself touch nothing and log nothing.
        { "zoom-live", "", { "send", "nope" }, 1, "", "unknown preset \"nope\"", "", "" },
        { "zoom-live", "", { "send" }, 1, "", "usage: larkspan send <preset-id>", "", "" },
        { "zoom-live", "", { "dry" }, 1, "", "usage: larkspan dry <preset-id>", "", "" },
        // No engine: the router's sentence, status 3, no line.
        { "untrusted", "", { "send", "welcome" }, 3, "", permission, "", "" },
        { "zoom-no-meeting", "", { "send", "welcome" }, 3, "", noMeeting, "", "" },
        { "zoom-no-meeting", R"({"platform": "zoom"})", { "force", "welcome" }, 3, "", noZoomMeeting, "",
            "" },
        { "nothing-running", "", { "dry", "welcome" }, 3, "", noMeeting, "", "" },
        { "nothing-running", R"({"platform": "zoom"})", { "send", "welcome" }, 3, "", noZoomMeeting, "", "" },
        { "zoom-live", R"({"platform": "meet"})", { "send", "welcome" }, 3, "", noMeetMeeting, "", "" },
        { "meet-call", R"({"platform": "zoom"})", { "send", "welcome" }, 3, "", noZoomMeeting, "", "" },
    };
    for (const Case& c : cases)
        check(c);
}

TEST(CommandLineOnADesktop, HostControls)
{
    // A host action is logged under "do:" plus its word and posts nothing to the chat. "lock-off"
    // finds the lock already off even though the row before turned it on, because each run loads
    // its scenario afresh. A known word the platform lacks gives status 4; an unknown one, such as
    // "unlock", gives status 1 and the usage text.
    const QList<Case> cases {
        { "zoom-live", "", { "do", "lock-on" }, 0, "Lock meeting: on", "",
            "do:lock-on\tOK\t0\tLock meeting: on (cli)", "" },
        { "zoom-live", "", { "do", "lock-off" }, 0, "Lock meeting was already off", "",
            "do:lock-off\tOK\t0\tLock meeting was already off (cli)", "" },
        // The direct-connection actions are accepted words that no engine offers.
        { "zoom-live", "", { "do", "admit-all" }, 4, "",
            "Waiting room: admit everyone isn't supported on Zoom", "", "" },
        { "zoom-live", "", { "do", "clear-spotlight" }, 4, "", "Remove spotlight isn't supported on Zoom", "",
            "" },
        { "zoom-live", "", { "do", "unlock" }, 1, "", doUsage, "", "" },
        { "zoom-live", "", { "do" }, 1, "", doUsage, "", "" },
        // Google Meet offers no host control at all.
        { "meet-call", "", { "do", "lock-on" }, 4, "", "Lock meeting isn't supported on Google Meet", "",
            "" },
        { "zoom-and-meet", R"({"platform": "meet"})", { "do", "polls" }, 4, "",
            "Open polls/quizzes isn't supported on Google Meet", "", "" },
        { "meet-call", "", { "do", "admit-all" }, 4, "",
            "Waiting room: admit everyone isn't supported on Google Meet", "", "" },
        { "untrusted", "", { "do", "lock-on" }, 3, "", permission, "", "" },
        { "zoom-no-meeting", "", { "do", "lock-on" }, 3, "", noMeeting, "", "" },
        { "nothing-running", R"({"platform": "zoom"})", { "do", "waiting-room-on" }, 3, "", noZoomMeeting, "",
            "" },
    };
    for (const Case& c : cases)
        check(c);
}

TEST(CommandLineOnADesktop, StatusSaysWhatTheRouterSees)
{
    // `line` is the whole of standard output. Unlike send or do, status treats a missing meeting
    // or missing access as an answer: it exits with 0 and leaves standard error empty.
    struct StatusCase {
        const char* scenario;
        const char* settings;
        QString line;
    };
    const QList<StatusCase> cases {
        { "zoom-live", "", "Zoom meeting detected" },
        { "zoom-and-meet", "", "Zoom meeting detected" },
        { "zoom-and-meet", R"({"platform": "meet"})", "Google Meet meeting detected" },
        { "meet-call", "", "Google Meet meeting detected" },
        // Unknown platform text counts as "auto".
        { "meet-call", R"({"platform": "webex"})", "Google Meet meeting detected" },
        { "meet-call", R"({"platform": "zoom"})", noZoomMeeting },
        { "zoom-live", R"({"platform": "meet"})", noMeetMeeting },
        { "zoom-no-meeting", "", noMeeting },
        { "zoom-no-meeting", R"({"platform": "zoom"})", noZoomMeeting },
        { "nothing-running", "", noMeeting },
        { "nothing-running", R"({"platform": "meet"})", noMeetMeeting },
        { "untrusted", R"({"platform": "zoom"})", permission },
    };
    for (const StatusCase& c : cases) {
        // Rewritten for each row so that a platform chosen by one row doesn't carry over into the
        // next.
        writeChildPresets(settingsFrom(c.settings));
        const CliRun r = runLarkspan({ QStringLiteral("status") }, simulatedDesktop(scenario(c.scenario)));
        EXPECT_EQ(r.status, 0) << c.scenario << c.settings;
        EXPECT_EQ(r.out.toStdString(), (c.line + u'\n').toStdString()) << c.scenario << c.settings;
        EXPECT_TRUE(r.err.isEmpty()) << c.scenario << c.settings;
    }
    // Checked once after the loop, so it covers all the runs together. Nothing clears the log
    // first, so the test relies on starting in a HOME that has none.
    EXPECT_TRUE(logText().isEmpty());
}

TEST(CommandLineOnADesktop, ForceHasNoDuplicateGuard)
{
    // The strictest setting is chosen on purpose: a repeat that still gets through under "block"
    // shows that the policy doesn't stop it.
    writeChildPresets(settingsFrom(R"({"duplicatePolicy": "block"})"));
    const auto desktop = simulatedDesktop(scenario("zoom-live"));
    // "send" comes last so that it runs with two identical messages already in the log and the
    // transcript, and it is still expected to post.
    for (const char* command : { "force", "force", "send" }) {
        const CliRun r = runLarkspan({ QLatin1String(command), QStringLiteral("welcome") }, desktop);
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_EQ(r.out, "Sent to Zoom chat\n") << command;
    }
    // Each run starts its own simulated meeting; every one of them posted.
    const QString welcome = QStringLiteral("Welcome, everyone! 👋🏽");
    // The whole transcript is compared, so this also shows that a new run adds to the file instead
    // of replacing it.
    EXPECT_EQ(transcriptLines(), QStringList({ welcome, welcome, welcome }));
    // The three entries are identical: the log doesn't tell a forced message from a sent one.
    EXPECT_EQ(logEntries(), QStringList(3, QStringLiteral("welcome\tOK\t0\tSent to Zoom chat (cli)")));
}

TEST(CommandLineOnADesktop, DiagnoseReportsBothApplications)
{
    // Written once, since the rows differ by scenario and not by settings.
    writeChildPresets();
    struct DiagnoseCase {
        const char* scenario;
        QByteArray out;
    };
    // Without a browser the report stops at the window search.
    auto noBrowser = [](const char* trusted, const char* zoom) {
        // Just two values vary between the reports without a browser. noBrowser("true", "false")
        // gives "AX trusted: true" near the top and "available: false" as the last line.
        return QByteArray("desktop: simulated meeting applications\n\n— Google Meet —\nAX trusted: ")
            + trusted
            + "\nbrowsers running: none\n"
              "connect(): false (attached: -)\n"
              "windows seen: 0\n"
              "title needles: Meet -  | meet.google.com\n"
              "meetWindow(): none matched\n"
              "\n— Zoom —\navailable: "
            + zoom + '\n';
    };
    // "meet-call" is the one row with a browser, so its report runs through every step: two
    // markers are enough for a live call, and a closed chat panel still leaves the meeting
    // available. Zoom's "available" means a meeting was found, hence false for "zoom-no-meeting".
    const QList<DiagnoseCase> cases {
        { "meet-call",
            "desktop: simulated meeting applications\n"
            "\n— Google Meet —\n"
            "AX trusted: true\n"
            "browsers running: com.google.Chrome\n"
            "connect(): true (attached: com.google.Chrome)\n"
            "windows seen: 1\n"
            "   [Meet - abc-defg-hij]\n"
            "title needles: Meet -  | meet.google.com\n"
            "meetWindow(): [Meet - abc-defg-hij]\n"
            "inCall markers: Leave call | Chat with everyone | Salir de la llamada | Quitter l'appel | "
            "Anruf verlassen | Abbandona la chiamata | Sair da chamada | Gesprek verlaten | 通話から退出 | "
            "통화에서 나가기 | 退出通话\n"
            "in-call buttons found: Leave call, Chat with everyone\n"
            "callIsLive(): true\n"
            "composer: not found (chat panel closed?)\n"
            "chat toggle: found\n"
            "isAvailable(): true\n"
            "\n— Zoom —\n"
            "available: false\n" },
        { "zoom-live", noBrowser("true", "true") },
        { "zoom-no-meeting", noBrowser("true", "false") },
        { "nothing-running", noBrowser("true", "false") },
        { "untrusted", noBrowser("false", "false") },
    };
    for (const DiagnoseCase& c : cases) {
        const CliRun r = runLarkspan({ QStringLiteral("diagnose") }, simulatedDesktop(scenario(c.scenario)));
        // Diagnose succeeds even without accessibility access: the report is the result, whatever
        // it says.
        EXPECT_EQ(r.status, 0) << c.scenario;
        EXPECT_EQ(r.out.toStdString(), c.out.toStdString()) << c.scenario;
        EXPECT_TRUE(r.err.isEmpty()) << c.scenario;
    }
}

TEST(CommandLineOnADesktop, ListReadsAHandWrittenFileAndCountsCharacters)
{
    writeChildPresets();
    // The "untrusted" desktop shows that listing messages needs neither accessibility access nor a
    // meeting.
    const CliRun r = runLarkspan({ QStringLiteral("list") }, simulatedDesktop(scenario("untrusted")));
    EXPECT_EQ(r.status, 0);
    // "👋🏽" is two code points, four UTF-16 units and eight bytes: one character.
    EXPECT_EQ(r.out.toStdString(),
        "welcome\tWelcome\t(20 chars)\nbreak\tBreak\t(30 chars)\nblank\tBlank\t(0 chars)\n");
    EXPECT_TRUE(r.err.isEmpty());
}

// The shipped demo scenarios, from a first start (the starter messages).
TEST(CommandLineOnADesktop, TheDemoScenariosPostTheWelcomeMessage)
{
    struct Demo {
        const char* name;
        QByteArray said;
    };
    // No presets are written here, so the first pass starts without a presets.json from this test.
    // By the end of that pass the file must exist, and the second pass runs on it.
    for (const Demo& demo :
        { Demo { "demo-zoom", "Sent to Zoom chat\n" }, Demo { "demo-meet", "Sent to Google Meet chat\n" } }) {
        const auto desktop = simulatedDesktop(demoScenario(demo.name));
        const CliRun list = runLarkspan({ QStringLiteral("list") }, desktop);
        ASSERT_EQ(list.status, 0);
        // Fatal on purpose: the steps below send "welcome" and compare the chat with the first
        // stored preset, which is right only while that preset comes first. The character count is
        // left open.
        ASSERT_TRUE(list.out.startsWith("welcome\tWelcome\t(")) << list.out.toStdString();

        const CliRun r = runLarkspan({ QStringLiteral("send"), QStringLiteral("welcome") }, desktop);
        EXPECT_EQ(r.status, 0) << demo.name;
        EXPECT_EQ(r.out, demo.said) << demo.name;
        EXPECT_TRUE(r.err.isEmpty()) << demo.name;
        // One line in the meeting's chat: the starter message's text, as stored.
        const auto stored = settingsCodec::decode(readText(childDataFolder() + "/presets.json").toUtf8());
        // Both conditions guard the next line, which dereferences `stored` and takes its first
        // preset. Reading the text back from the file saves repeating the starter wording here.
        ASSERT_TRUE(stored && !stored->presets.isEmpty());
        EXPECT_EQ(transcriptLines("sim-transcript.txt"), QStringList { stored->presets.first().text });
        // The log keeps growing over both passes, so just the newest entry is compared. chopped(1)
        // drops the line break: "Sent to Zoom chat\n" becomes the reason "Sent to Zoom chat".
        EXPECT_EQ(logEntries().last().toStdString(),
            "welcome\tOK\t0\t" + r.out.chopped(1).toStdString() + " (cli)");
        // Both demos write to this same name, so a leftover Zoom line would make the Meet pass
        // find two lines instead of one.
        QFile::remove(transcriptPath("sim-transcript.txt"));
    }
}
