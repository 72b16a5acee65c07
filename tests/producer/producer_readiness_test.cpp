/*
 * Checks the setup checklist that decides whether live asks may run. Most tests pass plain values
 * to evaluate() and read the result through ready(), doneCount() and next(), which names the first
 * open step in a fixed order. The last test also goes through the settings, where the process-wide
 * knowledge of whether the agent's program was found joins in. Refusal sentences are compared word
 * for word, as the host reads them.
 */
#include "producer/producer_readiness.h"

#include "producer/agent_presence.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

// Id and title are the same for each skill, so a case can differ only in the switch and the
// phrases.
SkillConfig skill(bool enabled, QStringList triggers)
{
    SkillConfig config;
    config.id = "find-link";
    config.title = "Find a link";
    config.enabled = enabled;
    config.triggers = std::move(triggers);
    return config;
}

// The smallest list that closes the skills step: one enabled skill with one real phrase.
const QList<SkillConfig> taught = { skill(true, { "find the link" }) };

TEST(ProducerReadiness, NothingSetUpPointsAtAgentAccess)
{
    const auto r = ProducerReadiness::evaluate(false, "", "untested", {}, false);
    ASSERT_EQ(r.steps.size(), 5);
    QStringList order;
    for (const auto& s : r.steps)
        order << s.id;
    // The order is part of the contract, because next() goes by it when several steps are open.
    EXPECT_EQ(order, QStringList({ "access", "command", "tested", "skills", "rehearsed" }));
    EXPECT_FALSE(r.ready());
    EXPECT_EQ(r.doneCount(), 0);
    // Asserted, not just expected, because the lines below dereference it.
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.next()->title, "Turn on agent access");
    EXPECT_EQ(r.next()->detail, "Lets your AI reach Larkspan. Step 1.");
}

TEST(ProducerReadiness, EachStepHasItsOwnRule)
{
    const struct {
        const char* what;
        QString command;
        QString connState;
        QList<SkillConfig> skills;
        const char* openStep; // the one step left open, or "" when ready
    } cases[] = {
        { "all done", "claude -p", "connected", taught, "" },
        { "spaces and tabs only", " \t ", "connected", taught, "command" },
        { "a line feed counts", "\n", "connected", taught, "" },
        { "capital C", "claude", "Connected", taught, "tested" },
        { "failed test", "claude", "failed", taught, "tested" },
        { "all disabled", "claude", "connected", { skill(false, { "find" }) }, "skills" },
        { "blank triggers", "claude", "connected", { skill(true, { " ", "\t" }) }, "skills" },
        { "one real among blanks", "claude", "connected",
            { skill(false, { "x" }), skill(true, { "", "go" }) }, "" },
    };
    for (const auto& c : cases) {
        const auto r = ProducerReadiness::evaluate(true, c.command, c.connState, c.skills, true);
        // No open step becomes an empty string, which the table uses for "ready".
        const QString open = r.next() ? r.next()->id : QString();
        EXPECT_EQ(open, QString(c.openStep)) << c.what;
        EXPECT_EQ(r.ready(), open.isEmpty()) << c.what;
    }
}

TEST(ProducerReadiness, OnlyTheRehearsalOpen)
{
    const auto r = ProducerReadiness::evaluate(true, "claude", "connected", taught, false);
    EXPECT_FALSE(r.ready());
    EXPECT_EQ(r.doneCount(), 4);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.next()->id, ProducerReadiness::rehearsalStep);
    // The rehearsal can't be required before itself: with only that step open, nothing stands in
    // the way of rehearsing. An open connection test, below, still does.
    EXPECT_FALSE(r.nextForRehearsal());

    const auto untested = ProducerReadiness::evaluate(true, "claude", "untested", taught, false);
    ASSERT_TRUE(untested.nextForRehearsal());
    EXPECT_EQ(untested.nextForRehearsal()->id, "tested");
    EXPECT_EQ(ProducerReadiness::refusal(*untested.nextForRehearsal()),
        "Not ready for live asks — pass the connection test. Proves the round trip and that research works. "
        "Step 1.");
}

// A connection proven by a reply some tool staged does not pass the test while the agent's Claude
// Code is known to be missing: Home, the tray and the asks all read this checklist.
TEST(ProducerReadiness, AConnectionWithoutItsAgentLeavesTheTestOpen)
{
    // The last argument says the agent's program is missing. It reopens "tested" even though the
    // state is "connected" and all else is done.
    const auto r = ProducerReadiness::evaluate(true, "claude", "connected", taught, true, true);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.next()->id, "tested");
    EXPECT_EQ(ProducerReadiness::refusal(*r.next()),
        "Not ready for live asks — pass the connection test. Something reached Larkspan, but Claude Code "
        "isn't on this computer, so asks can't run. Step 1.");

    struct Case {
        const char* what;
        QString kind;
        std::optional<bool> found;
        bool ready;
    };
    // Only a definite "not found" blocks; not having looked yet does not. The custom kind passes
    // even then, because its command need not use that program.
    const Case cases[] = {
        { "claude, not looked for yet", "claude", std::nullopt, true },
        { "claude, found", "claude", true, true },
        { "claude, not found", "claude", false, false },
        { "kimi runs Claude Code too", "kimi", false, false },
        { "a command of the host's own", "custom", false, true },
    };
    for (const Case& c : cases) {
        AppSettings s;
        s.agentAccess = true;
        s.agentKind = c.kind;
        s.agentCommand = "some-agent";
        s.agentConnState = "connected";
        s.producerSkills = taught;
        s.producerRehearsed = true;
        // This is kept outside the settings and shared by the whole process, so it is set anew for
        // each case.
        agentPresence::setClaudeFound(c.found);
        EXPECT_EQ(producerReadiness(s).ready(), c.ready) << c.what;
    }
    // Back to "not looked for yet", or the last case's answer would leak into tests that run later
    // in this process.
    agentPresence::setClaudeFound(std::nullopt);
}

} // namespace
} // namespace larkspan
