/*
 * Starts the larkspan program as a child process and checks what a shell would see: exit status,
 * standard output and standard error, mostly byte for byte. Besides arguments, files and
 * environment variables carry the test's input, so messages a run should find are first saved
 * through a PresetStore on the child's folders. The tests move inwards: unknown words, then wrong
 * ids and actions, then a desktop that cannot be reached or used.
 */
#include "cli_process.h"

#include "engine/preset_store.h"
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace larkspan;
using namespace larkspan::testing;

namespace {

// The answer to a missing or misspelt action. The list is narrower than what is accepted:
// clear-spotlight and admit-all are not in it, yet further down both get as far as the router.
const QByteArray offeredUsage
    = "larkspan: usage: larkspan do <waiting-room-on|waiting-room-off|waiting-room-toggle|"
      "lock-on|lock-off|share-audio|stop-share|share-host-only|share-everyone|polls|"
      "livestream>\n";

// Points a store in the test process at the child's folders, so that what it saves is what the
// child loads. Both entries are callables: a path is looked up when the store asks for it.
PresetStore::Locations childLocations()
{
    return { [] { return childDataFolder(); }, [] { return currentHome().path(); } };
}

} // namespace

TEST(CommandLine, VersionAnswersOnStandardOutput)
{
    for (const char* word : { "version", "--version" }) {
        const CliRun r = runLarkspan({ word });
        EXPECT_EQ(r.status, 0);
        // Adjacent literals are joined by the compiler, so LARKSPAN_VERSION has to be a string
        // literal. The output is the version and one newline, nothing else.
        EXPECT_EQ(r.out, QByteArray(LARKSPAN_VERSION "\n"));
        EXPECT_TRUE(r.err.isEmpty());
    }
}

TEST(CommandLine, UnknownCommandsGetTheUsageLineAndStatusOne)
{
    // Command words match by exact case: "version" works, "Version" does not. An empty argument
    // counts as an unknown word, not as a start without arguments.
    for (const char* word : { "frobnicate", "Version", "", "LIST", "Status" }) {
        const CliRun r = runLarkspan({ word });
        EXPECT_EQ(r.status, 1) << word;
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err,
            QByteArray("larkspan: usage: larkspan [list | version | send <id> | dry <id> | force <id> | do "
                       "<action>]\n"));
    }
}

TEST(CommandLine, HelpPrintsTheUsageOnStandardOutputAndTouchesNothing)
{
    const CliRun r = runLarkspan({ "--help" });
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith(
        "usage: larkspan [list | version | send <id> | dry <id> | force <id> | do <action>]\n"));
    EXPECT_TRUE(r.out.contains("  do <action>   runs one host control")) << r.out.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    // Help is answered before the store is made. An unknown command, by contrast, leaves a
    // presets.json behind even though it fails.
    EXPECT_FALSE(QFile::exists(childDataFolder() + "/presets.json"));
}

TEST(CommandLine, ListCountsCharactersNotBytes)
{
    {
        PresetStore store(steadyClock(), childLocations());
        store.setPresets({
            { QStringLiteral("hi"), QStringLiteral("Hi"), QStringLiteral("Hi 👋🏽!") },
            { QStringLiteral("empty"), QStringLiteral("Empty"), QString() },
            { QStringLiteral("hello"), QStringLiteral("Héllo"), QStringLiteral("hello") },
        });
        // The child is another process and sees the file, not this store, so the save has to come
        // before the run.
        store.save();
    }
    const CliRun r = runLarkspan({ QStringLiteral("list"), QStringLiteral("extra") });
    EXPECT_EQ(r.status, 0);
    // The count is of characters as a reader sees them. "Hi 👋🏽!" is 5: H, i, a space, the hand
    // with its skin tone, and the exclamation mark. The same text is 8 UTF-16 units and 12 UTF-8
    // bytes, so a plain size() would fail here.
    EXPECT_EQ(QString::fromUtf8(r.out),
        QStringLiteral("hi\tHi\t(5 chars)\nempty\tEmpty\t(0 chars)\nhello\tHéllo\t(5 chars)\n"));
    EXPECT_TRUE(r.err.isEmpty());
}

TEST(CommandLine, FirstRunListsTheStarterMessagesAndKeepsThem)
{
    const CliRun r = runLarkspan({ QStringLiteral("list") });
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith("welcome\tWelcome\t("));
    EXPECT_EQ(r.out.count('\n'), 3);
    // The store was made (and saved) before the command was looked at: even an unknown one.
    QFile::remove(childDataFolder() + QStringLiteral("/presets.json"));
    runLarkspan({ QStringLiteral("nonsense") });
    EXPECT_TRUE(QFile::exists(childDataFolder() + QStringLiteral("/presets.json")));
}

TEST(CommandLine, UsageErrorsOfSendAndDo)
{
    struct Case {
        QStringList args;
        QByteArray err;
    };
    // Three kinds of error share status 1: no id, an id that is not stored, and an action that is
    // missing or unknown. Ids and actions match exactly: "Welcome" is the label of the starter
    // whose id is "welcome", and "lock_on" is not "lock-on".
    const QList<Case> cases {
        { { "send" }, "larkspan: usage: larkspan send <preset-id>\n" },
        { { "dry" }, "larkspan: usage: larkspan dry <preset-id>\n" },
        { { "force" }, "larkspan: usage: larkspan force <preset-id>\n" },
        { { "send", "nope" }, "larkspan: unknown preset \"nope\"\n" },
        { { "force", "Welcome" }, "larkspan: unknown preset \"Welcome\"\n" },
        { { "do" }, offeredUsage },
        { { "do", "Lock-On" }, offeredUsage },
        { { "do", "lock_on" }, offeredUsage },
    };
    for (const Case& c : cases) {
        const CliRun r = runLarkspan(c.args);
        EXPECT_EQ(r.status, 1) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.err, c.err) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // Failures of the command line itself write no activity-log line.
    EXPECT_FALSE(logText().contains(QStringLiteral("(cli)")));
}

// Run where no desktop session can be reached (cron on a machine nobody is logged in to), the
// commands say so, and how to run them, rather than blaming the meeting.
TEST(CommandLine, WithoutADesktopSessionEverythingEndsAtTheRouterSayingSo)
{
    QProcessEnvironment nowhere;
    for (const char* variable : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        nowhere.insert(variable, QString());
    const QByteArray unreached = QString::fromUtf8(
        "Larkspan could not reach a desktop session (no display here, and none in your user's service "
        "manager or in a process of your X session) — run it from a terminal in your desktop session, or "
        "with DISPLAY and XAUTHORITY set to that session's")
                                     .toUtf8();
    CliRun r = runLarkspan({ QStringLiteral("status") }, nowhere);
    // For status, an unreachable desktop is the answer itself, so it goes to standard output with
    // 0. For send and do it is a refusal: status 3, with the sentence on standard error behind
    // "larkspan: ".
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, unreached + '\n');

    r = runLarkspan({ QStringLiteral("send"), QStringLiteral("welcome") }, nowhere);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "larkspan: " + unreached + '\n');
    EXPECT_TRUE(r.out.isEmpty());

    // Status 3 instead of the usage line shows that clear-spotlight was accepted as an action and
    // stopped later, at the router.
    r = runLarkspan({ QStringLiteral("do"), QStringLiteral("clear-spotlight") }, nowhere);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "larkspan: " + unreached + '\n');

    r = runLarkspan({ QStringLiteral("diagnose") }, nowhere);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith(QByteArray("desktop: "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QByteArray("\n\n— Google Meet —\n")));
    EXPECT_TRUE(r.out.endsWith(QByteArray("\n\n— Zoom —\navailable: false\n")));
}

TEST(CommandLine, AnUnusableDesktopSettingIsReported)
{
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("LARKSPAN_DESKTOP"), QStringLiteral("elsewhere"));
    const CliRun r = runLarkspan({ QStringLiteral("status") }, extra);
    // A bad setting ends even status in failure, though status reports an unreachable desktop with
    // 0. The value is wrong, so there is no desktop to report on.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith("larkspan: LARKSPAN_DESKTOP must be empty"));
    // Listing drives no desktop.
    EXPECT_EQ(runLarkspan({ QStringLiteral("list") }, extra).status, 0);
}

TEST(CommandLine, OnASimulatedDesktopWithoutPermissionTheRouterSaysSo)
{
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("LARKSPAN_DESKTOP"),
        QStringLiteral("sim:") + fixturePath(QStringLiteral("cli/untrusted.json")));
    const QByteArray permission = "Larkspan needs accessibility access — fix it from Larkspan's Home tab "
                                  "(tray icon → Settings)";

    CliRun r = runLarkspan({ QStringLiteral("status") }, extra);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, permission + '\n');

    // Both ids must be among the starters, or "unknown preset" with status 1 would come first. The
    // permission refusal also covers a dry run, and it comes before the check for support:
    // admit-all gets 3 here, not the 4 of an unsupported action.
    for (const QStringList& args : { QStringList { "send", "welcome" }, QStringList { "dry", "break" },
             QStringList { "do", "lock-on" }, QStringList { "do", "admit-all" } }) {
        r = runLarkspan(args, extra);
        EXPECT_EQ(r.status, 3) << args.join(' ').toStdString();
        EXPECT_EQ(r.err, "larkspan: " + permission + '\n');
        EXPECT_TRUE(r.out.isEmpty());
    }

    r = runLarkspan({ QStringLiteral("diagnose") }, extra);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.endsWith("available: false\n"));
    // Refusals by the router leave no line in the activity log, like errors of the command line
    // itself.
    EXPECT_FALSE(logText().contains(QStringLiteral("(cli)")));
}

TEST(CommandLine, TheRealDesktopWithoutItsAccessibilityBusSaysHowToTurnItOn)
{
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("LARKSPAN_DESKTOP"), QStringLiteral("atspi"));
    // A socket path that does not exist makes the connection fail even on a machine whose
    // accessibility bus is running.
    extra.insert(QStringLiteral("AT_SPI_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/at-spi-bus"));
    extra.insert(QStringLiteral("DISPLAY"), QString());
    const QByteArray sentence
        = "Larkspan can't reach the accessibility bus — turn on assistive technologies in "
          "your desktop's accessibility settings (or install at-spi2-core), then log in again";

    CliRun r = runLarkspan({ QStringLiteral("status") }, extra);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, sentence + '\n');

    r = runLarkspan({ QStringLiteral("send"), QStringLiteral("welcome") }, extra);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "larkspan: " + sentence + '\n');

    r = runLarkspan({ QStringLiteral("diagnose") }, extra);
    // Diagnose names both halves of the desktop, so the emptied DISPLAY shows up next to the bus,
    // while status and send speak of the bus alone.
    EXPECT_TRUE(r.out.startsWith("desktop: the accessibility bus (AT-SPI2) and no X11 display\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("AX trusted: false\n"));
}
