#include "producer/producer_test_run.h"

#include "platform/secret_store.h"
#include "producer/token_store.h"
#include "producer_fixture.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

using testing::drainMainQueue;

class ProducerTestStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installSecretStore(secrets);
        ProducerTestRun::Options options;
        options.runner = &runner;
        options.shell = "/bin/test-shell";
        // The time-outs wait for the test to fire them.
        options.after = [this](double seconds, std::function<void()> work) {
            EXPECT_EQ(seconds, 120);
            timeouts.push_back(std::move(work));
        };
        // The key is read at once here; the application's read, off the main thread, is tested where
        // a keyring never answers (SecretServiceQuit).
        options.readKey = [](std::function<void(std::optional<QString>)> done) {
            done(tokenStore::load(tokenStore::kimiAccount));
        };
        state = std::make_unique<ProducerTestRun>(options);
        state->saveConnection = [this](const QString& s, const QString& d) { saved << s + "|" + d; };
    }
    void TearDown() override { platform::installSecretStore(nullptr); }

    void exits(size_t child, int status, const QByteArray& out = {}, const QByteArray& err = {})
    {
        runner.exit(child, status, out, err);
        drainMainQueue();
    }

    testing::FakeProcessRunner runner;
    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    std::unique_ptr<ProducerTestRun> state;
    std::vector<std::function<void()>> timeouts;
    QStringList saved;
};

TEST_F(ProducerTestStateTest, ABlankCommandFailsAtOnceAndLeavesTheSettings)
{
    state->run(" \t ");
    EXPECT_EQ(state->state(), "failed");
    EXPECT_EQ(state->detail(), "No command set");
    drainMainQueue();
    EXPECT_TRUE(runner.started.empty());
    EXPECT_TRUE(saved.isEmpty());
}

TEST_F(ProducerTestStateTest, TheChildGetsTheTestInstructionAndTheKeyOnly)
{
    ASSERT_TRUE(tokenStore::save("sk-moon", tokenStore::kimiAccount));
    state->run("  my-agent --go ");
    EXPECT_EQ(state->state(), "testing");
    ASSERT_EQ(runner.started.size(), 1u);
    EXPECT_EQ(runner.started[0].spec.arguments, QStringList({ "-l", "-c", "  my-agent --go " }));
    EXPECT_EQ(runner.variable(0, "LARKSPAN_INSTRUCTION"),
        "This is a Larkspan connection test. Do exactly two things, nothing else.\n"
        "1. Use WebFetch to fetch https://example.com and notice whether it worked.\n"
        "2. Call stage_message once with note \"connection-test\" and text \"web:ok\" if step 1 succeeded, "
        "or "
        "\"web:blocked\" if it was refused or failed.\n"
        "Do not report the blocker any other way; the test needs that exact text.");
    EXPECT_EQ(runner.variable(0, "LARKSPAN_PROVIDER_KEY"), "sk-moon");
    EXPECT_FALSE(runner.variable(0, "LARKSPAN_CONTEXT"));
    EXPECT_EQ(timeouts.size(), 1u);
}

TEST_F(ProducerTestStateTest, RepliesSetConnectedWithWhatTheyTellAboutWebResearch)
{
    struct Case {
        QString reply;
        QString detail;
        std::optional<bool> web;
    };
    const Case cases[] = {
        { "web:ok", "Connected — web research works", true },
        { "web:blocked, then web:ok", "Connected — web research works", true },
        { "web:blocked", "Connected, but web research is blocked", false },
        { "WEB:OK", "WEB:OK", std::nullopt },
        { "I fetched it fine", "I fetched it fine", std::nullopt },
    };
    for (const auto& c : cases) {
        state->run("agent");
        state->received(c.reply);
        EXPECT_EQ(state->state(), "testing") << "the reply is handled on the main queue";
        drainMainQueue();
        EXPECT_EQ(state->state(), "connected");
        EXPECT_EQ(state->detail(), c.detail);
        EXPECT_EQ(state->webResearchOK(), c.web);
        EXPECT_EQ(saved.last(), "connected|");
    }
}

TEST_F(ProducerTestStateTest, NonZeroExitsFailWithTheSignInCheckFirst)
{
    struct Case {
        int status;
        QByteArray out;
        QByteArray err;
        QString detail;
        bool needsLogin;
        QString log;
    };
    const Case cases[] = {
        { 1, "Error: Not Logged In\n", "", "Claude Code isn't signed in on this computer — two steps below.",
            true, "Error: Not Logged In\n" },
        { 1, "", "Invalid API key · Please run /login\n",
            "Claude Code isn't signed in on this computer — two steps below.", true,
            "Invalid API key · Please run /login\n" },
        { 127, "", "zsh:1: command not found: claude\n",
            "Your agent exited with code 127 — zsh:1: command not found: claude", false,
            "zsh:1: command not found: claude\n" },
        { 2, "\n\n  spaced out  \n", "boom\n", "Your agent exited with code 2 —   spaced out  ", false,
            "\n\n  spaced out  \n\n---\nboom\n" },
        { 9, "", "", "Your agent exited with code 9", false, "" },
        { 4, "\xc3\x28", "bad bytes above", "Your agent exited with code 4 — bad bytes above", false,
            "bad bytes above" },
    };
    size_t child = 0;
    for (const auto& c : cases) {
        state->run("agent");
        exits(child++, c.status, c.out, c.err);
        EXPECT_EQ(state->state(), "failed");
        EXPECT_EQ(state->detail(), c.detail);
        EXPECT_EQ(state->needsLogin(), c.needsLogin);
        EXPECT_EQ(state->stderrLog(), c.log);
        EXPECT_EQ(saved.last(), "failed|" + c.detail);
    }
}

TEST_F(ProducerTestStateTest, TheKeyAnAgentEchoesIsHiddenInTheDetailsAndTheSavedSetting)
{
    const QString key = "sk-kimi-9f8e7d6c5b4a";
    ASSERT_TRUE(tokenStore::save(key, tokenStore::kimiAccount));
    state->run("agent");
    exits(0, 1, ("using " + key + "\n").toUtf8(), ("auth failed with key " + key + "\n").toUtf8());
    EXPECT_EQ(state->detail(), "Your agent exited with code 1 — using •••");
    EXPECT_EQ(state->stderrLog(), "using •••\n\n---\nauth failed with key •••\n");
    EXPECT_EQ(saved, QStringList({ "failed|Your agent exited with code 1 — using •••" }));
}

TEST_F(ProducerTestStateTest, AnExitWithoutReplyWaitsForTheTimeOut)
{
    state->run("agent");
    exits(0, 0, "all done\n");
    EXPECT_EQ(state->state(), "testing");
    EXPECT_EQ(state->stderrLog(), "all done\n");
    timeouts[0]();
    EXPECT_EQ(state->state(), "failed");
    EXPECT_EQ(state->detail(), "No reply after 2 minutes — Show details usually says why.");
    EXPECT_EQ(saved, QStringList({ "failed|No reply after 2 minutes — Show details usually says why." }));
    EXPECT_EQ(runner.started[0].child->terminations, 0) << "an exited child is not signalled";
}

TEST_F(ProducerTestStateTest, TheTimeOutEndsAStuckChildWhoseExitThenOnlyRefreshesTheLog)
{
    state->run("agent");
    timeouts[0]();
    EXPECT_EQ(state->state(), "failed");
    EXPECT_EQ(runner.started[0].child->terminations, 1);
    exits(0, 15, "", "Terminated\n");
    EXPECT_EQ(state->detail(), "No reply after 2 minutes — Show details usually says why.");
    EXPECT_EQ(state->stderrLog(), "Terminated\n");
    EXPECT_EQ(saved.size(), 1);

    // A reply after the failure still counts.
    state->received("web:ok");
    drainMainQueue();
    EXPECT_EQ(state->state(), "connected");
    EXPECT_EQ(saved.last(), "connected|");
}

TEST_F(ProducerTestStateTest, AnOlderTestsExitAndTimeOutNeverTouchANewerOne)
{
    state->run("agent");
    state->received("web:ok");
    drainMainQueue();
    state->run("agent");
    ASSERT_EQ(timeouts.size(), 2u);

    exits(0, 3, "late output\n", "");
    timeouts[0]();
    EXPECT_EQ(state->state(), "testing");
    EXPECT_EQ(state->stderrLog(), "");
    EXPECT_EQ(runner.started[0].child->terminations, 0);
    EXPECT_EQ(runner.started[1].child->terminations, 0);

    timeouts[1]();
    EXPECT_EQ(state->state(), "failed");
    EXPECT_EQ(runner.started[1].child->terminations, 1);
}

TEST_F(ProducerTestStateTest, AChildThatCannotStartFails)
{
    runner.launchError = "Permission denied";
    state->run("agent");
    drainMainQueue();
    EXPECT_EQ(state->state(), "failed");
    EXPECT_EQ(state->detail(), "Couldn't run the command: Permission denied");
    EXPECT_EQ(saved, QStringList({ "failed|Couldn't run the command: Permission denied" }));
    EXPECT_TRUE(timeouts.empty());
}

} // namespace
} // namespace larkspan
