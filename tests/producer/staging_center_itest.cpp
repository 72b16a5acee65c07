/*
 * Runs the staging center against real shell scripts, the real clock and real processes, to cover
 * what a fake runner can't show: pipes, signals, process groups, environment limits and quoting. A
 * test dispatches an ask, the agent script runs through a shell, and the test waits with a time
 * limit until the ask settles or a file appears in the temporary home directory. Those files carry
 * what the agent saw, such as its pid, instruction and context, back to the test. Waiting is
 * needed throughout because an ask joins the pending list on a later turn of the main thread.
 */
#include "producer/staging_center.h"

#include "engine/event_log.h"
#include "platform/secret_store.h"
#include "process_group.h"
#include "producer/token_store.h"
#include "producer_fixture.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace larkspan {
namespace {

using testing::liveMembersOf;
using testing::spinUntil;

// The single quotes keep a fixture path with spaces together as one word when the shell reads the
// command.
QString agent(const QString& script)
{
    return "sh '" + testing::fixturePath("producer/" + script) + "'";
}

QString homeFile(const QString& name)
{
    return testing::currentHome().path() + "/" + name;
}

// A file that isn't there yet reads as empty, so waiting loops can call this before the agent has
// written anything.
QByteArray readHomeFile(const QString& name)
{
    QFile file(homeFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program name in /proc/<pid>/stat stands in parentheses and may hold spaces or parentheses
// itself, so the line is cut after the last ')'. The fields after it start with state, parent and
// process group: "42 (sh) S 1 40 …" leaves "S 1 40 …", and index 2 gives 40. The result is -1 when
// the process is gone, which the callers' check for a positive group catches.
qint64 processGroupOf(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(2).toLongLong();
}

class StagingCenterRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installSecretStore(secrets);
        // The real clock and the login shell; the watchdog comes after 1.5 s instead of 185 s,
        // and an ask older than 1 s counts as unanswered.
        StagingCenter::Options options;
        // The watchdog's delay has to be longer than askTimeout. When it fires at 1.5 s the ask is
        // already past its 1 s limit and can be failed; with the values the other way round it
        // would still count as young.
        options.watchdogDelay = 1.5;
        options.askTimeout = 1.0;
        center = std::make_unique<StagingCenter>(options);
        center->onNeedsAttention = [this](bool) { ++attention; };
    }
    // Takes the store out of the global slot, so a later test doesn't find this test's keys.
    void TearDown() override { platform::installSecretStore(nullptr); }

    // Checks for an empty list first, because dispatch() returns before the ask is in it and
    // last() needs an element. The newest ask is the one looked at.
    bool pendingSettles(const std::function<bool(const PendingInstruction&)>& test, double seconds = 10)
    {
        return spinUntil(
            seconds, [&] { return !center->pending().isEmpty() && test(center->pending().last()); });
    }

    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    std::unique_ptr<StagingCenter> center;
    int attention = 0;
};

TEST_F(StagingCenterRun, AnAgentFailingOnStandardErrorOnly)
{
    center->dispatch("find the essay", agent("stderr_agent.sh"), {}, false);
    ASSERT_TRUE(pendingSettles([](const PendingInstruction& p) { return p.failed.has_value(); }));
    // The row and the log cut the agent's line at different lengths: the row stops at 160
    // characters, while the log keeps all 200 here and stops at 300 in the next test.
    EXPECT_EQ(center->pending().last().failed, "Your agent exited with code 2 — " + QString(160, u'E'));
    EXPECT_EQ(testing::logLines("dispatch"),
        QStringList({ "INFO\t0\tinstruction sent to agent", "FAIL\t2\t" + QString(200, u'E') }));
    EXPECT_EQ(attention, 1);
}

TEST_F(StagingCenterRun, AnAgentWritingHalfAMegabyteToEachPipeRunsToItsEnd)
{
    // Half a megabyte is far more than a pipe holds by default on Linux. Unless both pipes are
    // read while the agent runs, it would block in a write and be ended by the watchdog; exit code
    // 3 shows that it got to its own end.
    center->dispatch("talk a lot", agent("chatty_agent.sh"), {}, false);
    ASSERT_TRUE(pendingSettles([](const PendingInstruction& p) { return p.failed.has_value(); }));
    EXPECT_EQ(center->pending().last().failed, "Your agent exited with code 3 — " + QString(160, u'o'));
    EXPECT_EQ(testing::logLines("dispatch").last(), "FAIL\t3\t" + QString(300, u'o'));
}

TEST_F(StagingCenterRun, TheWatchdogEndsAHungAgentAndEverythingItStarted)
{
    center->dispatch("find the link", agent("hung_agent.sh"), {}, false);
    // Waits for content and not just for the file, since an empty read would turn into pid 0.
    ASSERT_TRUE(spinUntil(10, [] { return !readHomeFile("agent.pid").trimmed().isEmpty(); }));
    const qint64 group = processGroupOf(readHomeFile("agent.pid").trimmed().toLongLong());
    ASSERT_GT(group, 0);
    // The agent and its two helpers at least (and the login shell, unless it handed over).
    EXPECT_GE(liveMembersOf(group).size(), 3);

    // The agent stages its reply (through the tool server, in real life) and hangs on.
    center->stage("Here is the link: https://example.com/essay", "", "", StagedKind::draft);
    // stage() hands the list change to the main thread, so the reply has to be waited for even
    // though the call has returned.
    ASSERT_TRUE(spinUntil(5, [&] { return center->staged().size() == 1; }));
    EXPECT_EQ(center->staged().first().instruction, QString("find the link"));
    // The reply took the ask off the pending list, so the watchdog finds nothing to fail. It must
    // end the process group all the same, which the next wait checks.
    EXPECT_TRUE(center->pending().isEmpty());

    ASSERT_TRUE(spinUntil(10, [&] { return liveMembersOf(group).size() == 0; }));
    // Its exit by SIGTERM changes nothing: its ask was answered.
    spinUntil(0.3, [] { return false; });
    EXPECT_TRUE(center->pending().isEmpty());
    EXPECT_EQ(testing::logLines("dispatch"), QStringList({ "INFO\t0\tinstruction sent to agent" }));
}

TEST_F(StagingCenterRun, AnAgentIgnoringSigtermIsKilledWithItsHelperSoonAfterTheWatchdog)
{
    // Started before the dispatch, so the time measured includes starting the shell and the limit
    // at the end covers the whole run.
    QElapsedTimer sinceDispatch;
    sinceDispatch.start();
    center->dispatch("find the link", agent("stubborn_agent.sh"), {}, false);
    ASSERT_TRUE(spinUntil(10, [] { return !readHomeFile("agent.pid").trimmed().isEmpty(); }));
    const qint64 group = processGroupOf(readHomeFile("agent.pid").trimmed().toLongLong());
    ASSERT_GT(group, 0);
    EXPECT_GE(liveMembersOf(group).size(), 2);

    // The watchdog's SIGTERM (1.5 s after the dispatch) changes nothing for a while.
    ASSERT_TRUE(spinUntil(10, [&] { return sinceDispatch.elapsed() > 2500; }));
    // At 2.5 s the SIGTERM is about one second old. That both processes are still alive shows that
    // the later kill, not the first signal, ends them.
    EXPECT_GE(liveMembersOf(group).size(), 2);
    ASSERT_TRUE(spinUntil(10, [&] { return liveMembersOf(group).size() == 0; }));
    // Gone within 3 s of the watchdog (with some slack for a loaded machine).
    EXPECT_LT(sinceDispatch.elapsed(), 1500 + 3000 + 500);
}

TEST_F(StagingCenterRun, TheKeyAnAgentEchoesReachesNeitherTheRowNorTheLog)
{
    // The key has to be stored before the dispatch, because the agent receives it through its
    // environment at the start.
    ASSERT_TRUE(tokenStore::save("sk-kimi-5up3r-s3cr3t", tokenStore::kimiAccount));
    // The shell expands the variable, so the real key does reach standard error. The bullets
    // expected below can therefore come only from the center's own replacement.
    center->dispatch("ask", "echo \"auth failed with key $LARKSPAN_PROVIDER_KEY\" >&2; exit 1", {}, false);
    ASSERT_TRUE(pendingSettles([](const PendingInstruction& p) { return p.failed.has_value(); }));
    EXPECT_EQ(center->pending().last().failed,
        QString::fromUtf8("Your agent exited with code 1 — auth failed with key •••"));
    EXPECT_EQ(testing::logLines("dispatch").last(), QString::fromUtf8("FAIL\t1\tauth failed with key •••"));
    // Searches the whole log file and not just the dispatch lines, so a key written under another
    // heading would be found too.
    QFile log(eventLog::path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("5up3r"));
}

TEST_F(StagingCenterRun, AnAgentThatExitsWithoutStagingTimesOut)
{
    // `true` exits with code 0, which doesn't fail an ask; the failure comes from the watchdog.
    // The message is a fixed text that says 3 minutes although the limit is 1 s here.
    center->dispatch("anyone there?", "true", {}, false);
    ASSERT_TRUE(pendingSettles([](const PendingInstruction& p) { return p.failed.has_value(); }));
    EXPECT_EQ(center->pending().last().failed, QString("No answer from your agent after 3 minutes"));
}

TEST_F(StagingCenterRun, TheAskAndItsContextArriveIntactWithNothingEvaluated)
{
    ASSERT_TRUE(tokenStore::save("sk-kimi-42", tokenStore::kimiAccount));
    // Collects what a shell or printf would act on: both kinds of quotes, command substitution in
    // two forms, percent signs, a variable and line breaks, one of them at the very end. If either
    // substitution ran, it would create the file `evaluated`.
    const QString ask = "Post \"the\" 'essay'; $(touch " + homeFile("evaluated") + ") `touch "
        + homeFile("evaluated") + "` 100% %s $HOME\nsecond line\n";
    // Compared as a map after parsing, so the order of the JSON keys plays no part.
    const QVariantMap context { { "meetingLive", true }, { "platform", "zoom" },
        { "unansweredQuestions", QVariantList { "Where's the `deck`?", "$(whoami)" } } };
    center->dispatch(ask, agent("echo_agent.sh"), context, false);
    ASSERT_TRUE(spinUntil(10, [] { return QFile::exists(homeFile("finished")); }));

    EXPECT_EQ(QString::fromUtf8(readHomeFile("instruction")), ask);
    EXPECT_EQ(readHomeFile("provider-key"), "sk-kimi-42");
    EXPECT_EQ(QJsonDocument::fromJson(readHomeFile("context")).object().toVariantMap(), context);
    EXPECT_FALSE(QFile::exists(homeFile("evaluated")));
}

TEST_F(StagingCenterRun, WithoutAStoredKeyTheKeyIsNotSet)
{
    // Without a stored key the variable is absent, whereas an empty context still arrives as "{}".
    center->dispatch("ask", agent("echo_agent.sh"), {}, false);
    ASSERT_TRUE(spinUntil(10, [] { return QFile::exists(homeFile("finished")); }));
    EXPECT_FALSE(QFile::exists(homeFile("provider-key")));
    EXPECT_EQ(readHomeFile("context"), "{}");
}

TEST_F(StagingCenterRun, AContextTooLongForOneVariableLosesItsOldestQuestions)
{
    // The product's own watchdog: the ask must still be waiting once its agent has finished, however
    // long a busy machine takes to start the agent (the fixture's watchdog fails it after 1.5 s).
    center = std::make_unique<StagingCenter>(StagingCenter::Options {});
    // The 300 questions come to over 300,000 characters, more than twice the 128 KiB that Linux
    // allows for one environment string with 4 KiB pages.
    QVariantList questions;
    for (int i = 0; i < 300; ++i)
        questions << QString("question %1 ").arg(i) + QString(1000, u'q');
    center->dispatch("ask", agent("echo_agent.sh"), { { "unansweredQuestions", questions } }, false);
    // The ask joins the list on the main thread's next turn, which a quick agent can finish before.
    ASSERT_TRUE(
        spinUntil(10, [&] { return QFile::exists(homeFile("finished")) && !center->pending().isEmpty(); }));

    const auto kept
        = QJsonDocument::fromJson(readHomeFile("context")).object()["unansweredQuestions"].toArray();
    // Checked first, because last() below needs an element. That question 299 is the last one kept
    // shows that the list is shortened from its old end.
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_TRUE(kept.last().toString().startsWith("question 299 "));
    // The number is worked out from what arrived instead of being fixed, so the test demands that
    // the log line agrees with the context the agent really got.
    const int leftOut = 300 - static_cast<int>(kept.size());
    EXPECT_EQ(testing::logLines("dispatch"),
        QStringList({ "INFO\t0\tinstruction sent to agent",
            QString("INFO\t0\tleft out the %1 oldest audience questions to fit the agent's context")
                .arg(leftOut) }));
    // Leaving questions out is not a failure: the ask is still working after its agent has
    // finished.
    ASSERT_EQ(center->pending().size(), 1);
    EXPECT_TRUE(center->pending().last().isWorking());
}

TEST_F(StagingCenterRun, CommandsThatCannotStart)
{
    // An ask longer than one environment variable may be.
    center->dispatch(QString(200000, u'a'), agent("echo_agent.sh"), {}, false);
    // 200,000 characters exceed the limit for one environment string, so the start fails with the
    // system's own error text. Unlike the audience questions, the ask itself is not shortened to
    // fit.
    ASSERT_TRUE(pendingSettles([](const PendingInstruction& p) { return p.failed.has_value(); }));
    EXPECT_EQ(
        center->pending().last().failed, QString("Couldn't run your agent command: Argument list too long"));

    StagingCenter::Options options;
    // The missing program is the shell, not the command: `true` would run anywhere, yet the ask
    // fails with the system's error for a file not found.
    options.shell = "/nonexistent/zsh";
    StagingCenter noShell(options);
    noShell.dispatch("ask", "true", {}, false);
    ASSERT_TRUE(
        spinUntil(5, [&] { return !noShell.pending().isEmpty() && noShell.pending().last().failed; }));
    EXPECT_EQ(noShell.pending().last().failed,
        QString("Couldn't run your agent command: No such file or directory"));
    // A command that can't start fails its ask without calling for attention, unlike an agent that
    // starts and then exits with an error.
    EXPECT_EQ(attention, 0);
}

} // namespace
} // namespace larkspan
