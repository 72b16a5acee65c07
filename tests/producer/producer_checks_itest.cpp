// The meeting preflight and the connection test, each with real agent processes.
#include "producer/producer_preflight.h"
#include "producer/producer_test_run.h"
#include "producer/staging_center.h"
#include "producer/token_store.h"

#include "platform/secret_store.h"
#include "producer_fixture.h"
#include "temp_home.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

namespace larkspan {
namespace {

using testing::spinUntil;

// The script is handed to sh as an argument, so it needs no execute bit, and the single quotes
// keep a fixture path with spaces one shell word.
QString agent(const QString& script)
{
    return "sh '" + testing::fixturePath("producer/" + script) + "'";
}

QString homeFile(const QString& name)
{
    return testing::currentHome().path() + "/" + name;
}

// Gone, or a zombie nobody has collected yet.
bool processEnded(qint64 pid)
{
    // The check reads Linux's /proc, where a process that is gone has no directory, so a failed
    // open counts as ended.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The program name sits in parentheses and may itself hold spaces or brackets, so the state is
    // looked for after the last ")". For "4242 (sh) Z 1", skipping ") " leaves "Z 1", a zombie.
    return line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
}

class ConnectionTestRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keys live in memory for the test, so neither the outcome nor the machine's keyring
        // depends on the other.
        platform::installSecretStore(std::make_shared<platform::MemorySecretStore>());
        ProducerTestRun::Options options;
        options.timeout = 4; // stands in for the two minutes
        // The key is read at once, so each test's agent has started when run() returns.
        options.readKey = [](std::function<void(std::optional<QString>)> done) {
            done(tokenStore::load(tokenStore::kimiAccount));
        };
        state = std::make_unique<ProducerTestRun>(options);
        // Each outcome is kept as "state|detail", so a success with no detail reads "connected|".
        state->saveConnection = [this](const QString& s, const QString& d) { saved << s + "|" + d; };
    }
    void TearDown() override { platform::installSecretStore(nullptr); }

    // Pumps the event loop until the run leaves "testing". Call it after run(), since any other
    // state ends the wait at once. The 15 seconds leave ample room for the 4-second limit to fire
    // first.
    bool settles(double seconds = 15)
    {
        return spinUntil(seconds, [&] { return state->state() != "testing"; });
    }

    std::unique_ptr<ProducerTestRun> state;
    QStringList saved;
};

TEST_F(ConnectionTestRun, AnAgentThatIsNotSignedIn)
{
    state->run(agent("not_logged_in_agent.sh"));
    ASSERT_TRUE(settles());
    EXPECT_EQ(state->state(), "failed");
    EXPECT_TRUE(state->needsLogin());
    EXPECT_EQ(state->detail(), "Claude Code isn't signed in on this computer — two steps below.");
    EXPECT_EQ(state->stderrLog(), "Error: Not Logged In\n");
    EXPECT_EQ(
        saved, QStringList({ "failed|Claude Code isn't signed in on this computer — two steps below." }));
}

// On a fresh install nothing has written the producer folder yet, and the agent command enters
// it first: the test still passes, with the folder made empty for it.
TEST_F(ConnectionTestRun, AFreshHomeGetsTheProducerFolderBeforeTheFirstTest)
{
    ASSERT_FALSE(QFileInfo::exists(homeFile("Larkspan Producer")));
    // The && chain writes "entered" only if the cd worked, so that file proves the folder was
    // there in time. The sleep keeps the agent alive while the test hands over its answer.
    state->run("cd \"$HOME/Larkspan Producer\" && pwd > \"$HOME/entered\" && sleep 2");
    ASSERT_TRUE(spinUntil(10, [] { return QFileInfo::exists(homeFile("entered")); }))
        << state->detail().toStdString();
    state->received("web:ok"); // the agent's answer, as the endpoint hands it over
    ASSERT_TRUE(settles());
    EXPECT_EQ(state->state(), "connected") << state->detail().toStdString();
    EXPECT_TRUE(QFileInfo(homeFile("Larkspan Producer")).isDir());
}

TEST_F(ConnectionTestRun, ACommandThatIsNotThereExitsWith127AndOneLine)
{
    state->run("no-such-agent-here -p");
    ASSERT_TRUE(settles());
    // 127 is the shell's status for a command it can't find. The detail takes the error line
    // without its line feed, while the log below keeps the output as printed.
    EXPECT_EQ(
        state->detail(), "Your agent exited with code 127 — zsh:1: command not found: no-such-agent-here");
    EXPECT_EQ(state->stderrLog(), "zsh:1: command not found: no-such-agent-here\n");
    EXPECT_FALSE(state->needsLogin());
}

TEST_F(ConnectionTestRun, TheLimitEndsAHungAgentWhileAnOlderTestsLateExitIsIgnored)
{
    // The first test is answered at once, but its agent lingers and fails later.
    state->run("sleep 0.5; echo late output; : > \"$HOME/first-done\"; exit 3");
    state->received("web:ok");
    ASSERT_TRUE(spinUntil(5, [&] { return state->state() == "connected"; }));
    state->run(agent("hung_agent.sh"));
    // The first agent makes this file just before it exits with 3, so its exit may still be on the
    // way when the file is seen.
    ASSERT_TRUE(spinUntil(10, [] { return QFileInfo::exists(homeFile("first-done")); }));
    // The condition never holds, so this simply runs the event loop for half a second and lets the
    // late exit arrive while the second test is under way.
    spinUntil(0.5, [] { return false; });
    EXPECT_EQ(state->state(), "testing");
    EXPECT_EQ(state->stderrLog(), "");

    // A file can exist before anything is written to it, so the wait is for content; an empty file
    // would parse as pid 0.
    ASSERT_TRUE(spinUntil(10, [] { return QFileInfo(homeFile("agent.pid")).size() > 0; }));
    QFile pidFile(homeFile("agent.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const qint64 pid = pidFile.readAll().trimmed().toLongLong();
    ASSERT_TRUE(settles());
    EXPECT_EQ(state->state(), "failed");
    // The sentence names two minutes even though this run's limit is 4 seconds: the wording does
    // not follow the option.
    EXPECT_EQ(state->detail(), "No reply after 2 minutes — Show details usually says why.");
    // Two entries for two tests: the first agent's exit with 3 added none after its "connected".
    EXPECT_EQ(saved,
        QStringList({ "connected|", "failed|No reply after 2 minutes — Show details usually says why." }));
    // Reporting the timeout isn't enough, the agent itself has to end. A zombie passes too, as it
    // no longer runs.
    EXPECT_TRUE(spinUntil(5, [&] { return processEnded(pid); }));
}

class PreflightRun : public ::testing::Test {
protected:
    void SetUp() override { platform::installSecretStore(std::make_shared<platform::MemorySecretStore>()); }
    void TearDown() override { platform::installSecretStore(nullptr); }

    // No runner or clock is set here, so real processes are started. A test names a shell only to
    // make the launch itself fail.
    std::unique_ptr<ProducerPreflight> preflightWith(const QString& shell = {})
    {
        ProducerPreflight::Options options;
        options.staging = &staging;
        options.shell = shell;
        return std::make_unique<ProducerPreflight>(options);
    }

    // The preflight gets a plain pointer to this. As a fixture member it outlives the preflight,
    // which is local to each test.
    StagingCenter staging;
};

TEST_F(PreflightRun, AFailingAgentBecomesABlockerCard)
{
    auto preflight = preflightWith();
    preflight->meetingStarted(true, agent("stderr_agent.sh"));
    ASSERT_TRUE(spinUntil(15, [&] { return !preflight->running(); }));
    // The agent's 200 letters fit the log whole, while the card's note below is cut to 160.
    EXPECT_EQ(testing::logLines("preflight"), QStringList({ "FAIL\t2\t" + QString(200, u'E') }));
    ASSERT_EQ(staging.staged().size(), 1);
    EXPECT_EQ(staging.staged()[0].kind, StagedKind::blocker);
    EXPECT_EQ(staging.staged()[0].note, QString(160, u'E'));
}

TEST_F(PreflightRun, AnAgentThatCannotStartIsOnlyLogged)
{
    auto preflight = preflightWith("/no/such/shell");
    // The shell is what's missing, so the command never runs and the logged reason is the system's
    // own error text.
    preflight->meetingStarted(true, "claude -p");
    ASSERT_TRUE(spinUntil(15, [&] { return !preflight->running(); }));
    EXPECT_EQ(testing::logLines("preflight"), QStringList({ "FAIL\t1\tNo such file or directory" }));
    // A card could still be waiting in the main queue, so it is emptied before the test claims
    // that none was staged.
    testing::drainMainQueue();
    EXPECT_TRUE(staging.staged().isEmpty());
}

} // namespace
} // namespace larkspan
