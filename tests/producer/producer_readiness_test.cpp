#include "producer/producer_readiness.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

SkillConfig skill(bool enabled, QStringList triggers)
{
    SkillConfig config;
    config.id = "find-link";
    config.title = "Find a link";
    config.enabled = enabled;
    config.triggers = std::move(triggers);
    return config;
}

const QList<SkillConfig> taught = { skill(true, { "find the link" }) };

TEST(ProducerReadiness, NothingSetUpPointsAtAgentAccess)
{
    const auto r = ProducerReadiness::evaluate(false, "", "untested", {}, false);
    ASSERT_EQ(r.steps.size(), 5);
    QStringList order;
    for (const auto& s : r.steps)
        order << s.id;
    EXPECT_EQ(order, QStringList({ "access", "command", "tested", "skills", "rehearsed" }));
    EXPECT_FALSE(r.ready());
    EXPECT_EQ(r.doneCount(), 0);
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
    EXPECT_FALSE(r.nextForRehearsal());

    const auto untested = ProducerReadiness::evaluate(true, "claude", "untested", taught, false);
    ASSERT_TRUE(untested.nextForRehearsal());
    EXPECT_EQ(untested.nextForRehearsal()->id, "tested");
    EXPECT_EQ(ProducerReadiness::refusal(*untested.nextForRehearsal()),
        "Not ready for live asks — pass the connection test. Proves the round trip and that research works. "
        "Step 1.");
}

} // namespace
} // namespace larkspan
