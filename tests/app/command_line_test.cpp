/*
 * Calls runCLI inside the test process, with callbacks that collect its lines and fake Meet and
 * Zoom engines that record what reaches them. A test usually saves presets to disk, sets up the
 * fakes, runs a command, then compares status, lines, engine records and the activity log. The
 * order matters: runCLI is handed no store, so messages and settings reach it through the saved
 * file. The last tests make presets.json unwritable, damaged or half written, and check that the
 * run neither hides that nor harms the file.
 */
#include "runner_fixture.h"

#include "app/command_line.h"
#include "engine/event_log.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <chrono>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <thread>

using namespace larkspan;
using namespace larkspan::testing;

namespace {

struct Outcome {
    // Starts at a value that no test expects, so a status that was never assigned cannot pass for
    // success.
    int status = -1;
    // One entry per call of the callback, not per printed line: an entry may hold line breaks of
    // its own, as those of diagnose do.
    QStringList out;
    QStringList err;
};

Outcome runCommand(const QStringList& arguments)
{
    Outcome o;
    CommandLineIO io;
    // The callbacks write into the local Outcome by reference, so they are valid only until this
    // function returns. prepareDesktop stays unset here; the test that needs it builds its own
    // CommandLineIO.
    io.out = [&](const QString& line) { o.out << line; };
    io.err = [&](const QString& line) { o.err << line; };
    o.status = runCLI(arguments, io);
    return o;
}

// Saves the messages and settings the command line will read.
void storePresets(const std::function<void(AppSettings&)>& change = {})
{
    PresetStore store;
    store.setPresets({
        { QStringLiteral("hello"), QStringLiteral("Hello"), QStringLiteral("Hi all 👋🏽") },
        { QStringLiteral("break"), QStringLiteral("Break"), QStringLiteral("Ten minute break") },
    });
    // Starts from the store's current settings, so a test alters just the fields it names.
    AppSettings s = store.settings();
    s.recipient = QStringLiteral("Everyone");
    // An empty std::function is false, and calling it would throw. The change runs after the
    // recipient is set, so it may replace that too.
    if (change)
        change(s);
    store.setSettings(s);
    store.save();
}

QString lastLogLine()
{
    // Drops the first tab-separated field and keeps the rest, tabs included, so a line can be
    // compared from the preset id or action onwards. With an empty log, value(0) gives an empty
    // string and the comparison fails instead of crashing.
    return eventLog::tail(1).value(0).section(u'\t', 1);
}

} // namespace

TEST(CommandLineEngines, SendPostsThroughTheRoutersEngineAndLogsWithoutARoute)
{
    storePresets();
    FakeEngines engines;
    engines.zoom->setAvailable(true);
    engines.zoom->setSendResult(EngineResult::success(QStringLiteral("Sent to Everyone")));
    // The third argument is not used: send takes one id, and extra words are no error.
    const Outcome o
        = runCommand({ QStringLiteral("send"), QStringLiteral("hello"), QStringLiteral("ignored") });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, QStringList { QStringLiteral("Sent to Everyone") });
    EXPECT_TRUE(o.err.isEmpty());
    EXPECT_EQ(engines.zoom->sent(),
        (QList<FakeEngine::Sent> {
            { QStringLiteral("Hi all 👋🏽"), QStringLiteral("Everyone"), false } }));
    // The fields are the id, OK or FAIL, the result code, and the engine's message with " (cli)"
    // added.
    EXPECT_EQ(lastLogLine(), QStringLiteral("hello\tOK\t0\tSent to Everyone (cli)"));
}

TEST(CommandLineEngines, DryForceAndEngineFailures)
{
    storePresets([](AppSettings& s) { s.platform = QStringLiteral("Meet"); }); // unknown text: auto
    FakeEngines engines;
    engines.zoom->setAvailable(true);

    Outcome o = runCommand({ QStringLiteral("dry"), QStringLiteral("break") });
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(engines.zoom->sent().last().dryRun);

    // No duplicate guard: two forced runs both post.
    runCommand({ QStringLiteral("force"), QStringLiteral("break") });
    o = runCommand({ QStringLiteral("force"), QStringLiteral("break") });
    EXPECT_EQ(o.status, 0);
    // One dry run and two forced ones. The dry run reaches the engine as well, marked by its
    // dryRun flag, so it counts.
    EXPECT_EQ(engines.zoom->sent().size(), 3);
    EXPECT_FALSE(engines.zoom->sent().last().dryRun);

    // The engine's failure goes to standard output with its code as the status.
    const QString wrong = QStringLiteral("The chat is addressed to Pat, not Everyone");
    engines.zoom->setSendResult(EngineResult::failure(ResultCode::wrongRecipient, wrong));
    o = runCommand({ QStringLiteral("send"), QStringLiteral("break") });
    // The status is the engine's own code, here 5 for wrongRecipient. The message has no
    // "larkspan: " in front and goes to standard output, unlike a refusal by the router.
    EXPECT_EQ(o.status, 5);
    EXPECT_EQ(o.out, QStringList { wrong });
    EXPECT_TRUE(o.err.isEmpty());
    EXPECT_EQ(lastLogLine(), QStringLiteral("break\tFAIL\t5\t") + wrong + QStringLiteral(" (cli)"));
}

TEST(CommandLineEngines, HostActions)
{
    storePresets();
    FakeEngines engines;
    engines.zoom->setAvailable(true);
    engines.zoom->setPerformResult(EngineResult::success(QStringLiteral("Waiting room is on")));

    Outcome o = runCommand({ QStringLiteral("do"), QStringLiteral("waiting-room-on") });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, QStringList { QStringLiteral("Waiting room is on") });
    EXPECT_EQ(lastLogLine(), QStringLiteral("do:waiting-room-on\tOK\t0\tWaiting room is on (cli)"));

    // Accepted as an action, but no engine offers it.
    const int lines = eventLog::tail(100).size();
    o = runCommand({ QStringLiteral("do"), QStringLiteral("admit-all") });
    EXPECT_EQ(o.status, 4);
    EXPECT_EQ(o.err,
        QStringList { QStringLiteral("larkspan: Waiting room: admit everyone isn't supported on Zoom") });
    // An unsupported action is not logged. Comparing sizes can show this only while the log holds
    // fewer than 100 lines, because tail(100) returns no more than that.
    EXPECT_EQ(eventLog::tail(100).size(), lines);

    // Moves the meeting from Zoom to Meet. The support check follows the engine in use: polls is
    // in the usage line, yet Meet does not offer it.
    engines.zoom->setAvailable(false);
    engines.meet->setAvailable(true);
    o = runCommand({ QStringLiteral("do"), QStringLiteral("polls") });
    EXPECT_EQ(o.status, 4);
    EXPECT_EQ(
        o.err, QStringList { QStringLiteral("larkspan: Open polls/quizzes isn't supported on Google Meet") });
    // Just waiting-room-on got through to the Zoom engine; admit-all was turned away before it.
    EXPECT_EQ(engines.zoom->performed().size(), 1);
}

TEST(CommandLineEngines, RouterRefusalsEndWithStatusThree)
{
    // With the platform fixed to zoom, a running Meet call is not used in its place: the run is
    // refused.
    storePresets([](AppSettings& s) { s.platform = QStringLiteral("zoom"); });
    FakeEngines engines;
    engines.meet->setAvailable(true);
    Outcome o = runCommand({ QStringLiteral("send"), QStringLiteral("hello") });
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, QStringList { QStringLiteral("larkspan: No active Zoom meeting detected") });
    EXPECT_TRUE(o.out.isEmpty());

    // There is still no Zoom meeting, so getting the permission sentence shows that permission is
    // checked before the meeting.
    engines.trusted->store(false);
    o = runCommand({ QStringLiteral("do"), QStringLiteral("lock-on") });
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err,
        QStringList { QStringLiteral("larkspan: Larkspan needs accessibility access — fix it from Larkspan's "
                                     "Home tab (tray icon → Settings)") });
}

TEST(CommandLineEngines, StatusAndDiagnoseAlwaysSucceed)
{
    storePresets();
    FakeEngines engines;
    engines.meet->setAvailable(true);
    Outcome o = runCommand({ QStringLiteral("status") });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, QStringList { QStringLiteral("Google Meet meeting detected") });

    o = runCommand({ QStringLiteral("diagnose") });
    EXPECT_EQ(o.status, 0);
    // The blank line before a heading belongs to the heading's entry. With a newline after each
    // entry this becomes "\n\n— Zoom —\navailable: false\n", the ending the process test looks
    // for.
    EXPECT_EQ(o.out,
        (QStringList { QStringLiteral("desktop: none (no X11 display and accessibility bus answered)"),
            QStringLiteral("\n— Google Meet —"), QStringLiteral("browser: none\nin call: no"),
            QStringLiteral("\n— Zoom —"), QStringLiteral("available: false") }));
}

TEST(CommandLineEngines, DesktopThatCannotBeSetUpStopsBeforeAnyEngine)
{
    storePresets();
    FakeEngines engines;
    engines.zoom->setAvailable(true);
    Outcome o;
    CommandLineIO io;
    io.out = [&](const QString& line) { o.out << line; };
    io.err = [&](const QString& line) { o.err << line; };
    // A string returned from here is the reason the desktop cannot be used. It ends the run with
    // status 1, not the router's 3, before an engine is asked to send.
    io.prepareDesktop
        = [] { return std::optional<QString>(QStringLiteral("The scenario file x.json is missing.")); };
    o.status = runCLI({ QStringLiteral("send"), QStringLiteral("hello") }, io);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, QStringList { QStringLiteral("larkspan: The scenario file x.json is missing.") });
    EXPECT_TRUE(engines.zoom->sent().isEmpty());
    // Commands that drive nothing do not need the desktop.
    o.status = runCLI({ QStringLiteral("list") }, io);
    // The same io is used again, its prepareDesktop still failing, so 0 means that list did not
    // depend on it. The lists in o still hold the lines of the first run, which is why only the
    // status is compared.
    EXPECT_EQ(o.status, 0);
}

// A run that cannot write presets.json (a first start on a full disk) still does its command, then
// says the save failed and ends in failure; the file is not left half written, and the next run
// with room saves.
TEST(CommandLineSaving, AFailedSaveEndsTheRunInFailure)
{
    const QString path = paths::dataFolder() + QStringLiteral("/presets.json");
    files::failWholeWrites(QStringLiteral("No space left on device"));
    const Outcome o = runCommand({ QStringLiteral("list") });
    // The failure is switched on for the whole process, not for one run. It is cleared before the
    // checks, so that a failed check cannot leave it on for later writes.
    files::failWholeWrites(std::nullopt);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out.size(), 3); // the starters it began with
    EXPECT_EQ(o.err,
        QStringList {
            QStringLiteral("larkspan: Couldn't save your messages and vault: No space left on device.") });
    EXPECT_FALSE(QFile::exists(path));
    // The log line gets written while whole-file writes fail, so logging does not depend on them.
    // Its code is 0 although the run ends with status 1.
    EXPECT_TRUE(eventLog::tail(1).value(0).contains(
        QStringLiteral("settings\tFAIL\t0\tpresets.json could not be saved")));

    const Outcome again = runCommand({ QStringLiteral("list") });
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(again.err.isEmpty());
    EXPECT_TRUE(QFile::exists(path));
}

// A presets.json the command line cannot read (another program halfway through rewriting it, or
// damaged) is neither set aside nor written over: the run says it cannot read it and ends in
// failure, and the file is left to the application's second look. The version needs no file.
TEST(CommandLineSaving, AFileItCannotReadIsNeitherSetAsideNorWrittenOver)
{
    const QString path = paths::dataFolder() + QStringLiteral("/presets.json");
    // Cut off inside a string, so it cannot be parsed as JSON, although "welcome" can be read in
    // it. Send must not act on that part.
    const QByteArray half = R"({ "presets": [ { "id": "welcome", "label": "Welc)";
    ASSERT_TRUE(files::writeAtomically(path, half));
    for (const QStringList& command : { QStringList { "list" }, QStringList { "send", "welcome" } }) {
        const Outcome o = runCommand(command);
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(o.out.isEmpty());
        EXPECT_EQ(o.err,
            QStringList { QString::fromUtf8(
                "larkspan: Couldn't read your saved messages: presets.json is damaged or another program is "
                "writing it. Nothing was changed — try again in a moment, or start Larkspan, which keeps an "
                "unreadable file aside for support.") });
    }
    EXPECT_EQ(runCommand({ QStringLiteral("version") }).status, 0);
    EXPECT_EQ(files::read(path), half);
    // The pattern would also catch a copy set aside under a name that begins with "presets", so a
    // single entry means none was made.
    EXPECT_EQ(QDir(paths::dataFolder()).entryList({ QStringLiteral("presets*") }),
        QStringList { QStringLiteral("presets.json") });
    EXPECT_TRUE(eventLog::tail(5).isEmpty());
}

// The other program finishes within the moment the run gives it: the run works on the finished
// file, and writes nothing.
TEST(CommandLineSaving, AFileFinishedWithinAMomentIsRead)
{
    storePresets();
    const QString path = paths::dataFolder() + QStringLiteral("/presets.json");
    const QByteArray whole = *files::read(path);
    {
        // The inner block matters: leaving it closes the file, so the shortened text is on disk
        // before the run starts.
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::WriteOnly | QIODevice::Truncate));
        in.write(whole.left(whole.size() / 3));
    }
    std::thread finisher([&] {
        // Long enough for the run to meet the shortened file first, and it must stay shorter than
        // the time the run is willing to wait. The file is then rewritten in place, so the run
        // could also catch it empty or partly written.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::WriteOnly | QIODevice::Truncate));
        in.write(whole);
    });
    const Outcome o = runCommand({ QStringLiteral("list") });
    // Joined before the checks: a std::thread destroyed while still joinable ends the process, and
    // the file must be finished before it is compared.
    finisher.join();
    EXPECT_EQ(o.status, 0);
    // Two lines are the stored hello and break. Three would mean the run had fallen back to the
    // starters.
    EXPECT_EQ(o.out.size(), 2);
    EXPECT_TRUE(o.err.isEmpty());
    EXPECT_EQ(files::read(path), whole);
}
