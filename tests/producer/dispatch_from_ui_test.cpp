/*
 * Drives asks from the UI's entry point to the start of the agent's process, with fakes for the
 * runner, the chat feed and the meeting connection. An ask is first held against the setup steps:
 * a refused one becomes a pending row with its reason, an accepted one becomes a working row and
 * starts a process with the context in its environment. A refusal can be checked once the main
 * queue is drained, but an accepted ask has to be waited for with spinUntil. expectedStarts tells
 * contextOfAsk which start to read and TearDown how many to wait for.
 */
#include "producer/dispatch_from_ui.h"

#include "platform/secret_store.h"
#include "producer/agent_context.h"
#include "producer_fixture.h"
#include "runner_fixture.h"

#include <gtest/gtest.h>
#include <mutex>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace larkspan {
namespace {

using testing::spinUntil;

// The staging center starts the agent on the ask's worker thread while the test reads on the
// main thread: the fake runner is only touched under a lock.
class LockedRunner : public platform::ProcessRunner {
public:
    platform::Launch start(const platform::ProcessSpec& spec, ExitHandler onExit) override
    {
        std::lock_guard lock(mutex_);
        return fake_.start(spec, std::move(onExit));
    }
    size_t startedCount() const
    {
        std::lock_guard lock(mutex_);
        return fake_.started.size();
    }
    // Returned by value, so what the test goes on reading does not refer to the guarded fake once
    // the lock is released.
    std::optional<QString> variable(size_t index, const QString& name) const
    {
        std::lock_guard lock(mutex_);
        return fake_.variable(index, name);
    }
    QString command(size_t index) const
    {
        std::lock_guard lock(mutex_);
        // at() needs an index below startedCount(), so wait for the start first. value(2) gives an
        // empty string where there are fewer than three arguments.
        return fake_.started.at(index).spec.arguments.value(2);
    }

private:
    mutable std::mutex mutex_;
    testing::FakeProcessRunner fake_;
};

// A direct Zoom connection the test can put into a live meeting (the shipped one never is).
class LiveZoomLink : public ZoomLink {
public:
    // The order matters: with the two calls swapped, the snapshot would be published before the
    // meeting flag is set.
    void goLive()
    {
        // The state change is what publishes the snapshot other threads read.
        setInMeeting(true);
        setState(State::of(State::Kind::connected));
    }
};

class DispatchFromUITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installSecretStore(secrets);
        center = std::make_unique<StagingCenter>(
            StagingCenter::Options { &harness.clock, &processes, "/bin/test-shell", 3600, 180, 600 });
        radar.setAllowed(true);
        // Hands out a copy of the feed under feedMutex, the same lock chat() writes it under, so a
        // harvest sees either the old feed or the new one whole.
        radar.setHarvest([this] {
            std::lock_guard lock(feedMutex);
            return feed;
        });
        link.start();
        harness.engines.zoom->setAvailable(false);
        readyAllBut({});
    }
    void TearDown() override
    {
        // Nothing may still be preparing when the fakes go.
        spinUntil(5, [&] { return processes.startedCount() == expectedStarts; });
        platform::installSecretStore(nullptr);
    }

    // Every setup step done except the ones named.
    void readyAllBut(const QStringList& open)
    {
        // Each call sets all of these fields, so a step left open by an earlier call is done again
        // unless it is named once more. A name not tested for here leaves every step done.
        harness.changeSettings([&](AppSettings& s) {
            s.agentAccess = !open.contains("access");
            s.agentCommand = open.contains("command") ? QString() : QStringLiteral("my-agent --ask");
            s.agentConnState = open.contains("tested") ? "untested" : "connected";
            SkillConfig skill;
            skill.id = "find-link";
            skill.enabled = true;
            skill.triggers = { "find the link" };
            s.producerSkills = open.contains("skills") ? QList<SkillConfig> {} : QList<SkillConfig> { skill };
            s.producerRehearsed = !open.contains("rehearsed");
        });
    }

    void ask(const QString& text, bool practice = false)
    {
        dispatchFromUI(text, *harness.runner, practice, radar, link, *center);
    }

    // Asks, waits for the agent to be started, and answers the context it was given.
    QJsonObject contextOfAsk(const QString& text = "Find the slides")
    {
        // The starts expected so far are also the index of the next one: the third call takes
        // index 2 and waits until more than two have started.
        const size_t index = expectedStarts++;
        ask(text);
        EXPECT_TRUE(spinUntil(5, [&] { return processes.startedCount() > index; }));
        // The failed wait is already recorded, but the test goes on, as ASSERT cannot be used in a
        // function that returns a value. Leaving here keeps the index from being read past the
        // end.
        if (processes.startedCount() <= index)
            return {};
        const auto json = processes.variable(index, agentContext::variableName);
        EXPECT_TRUE(json.has_value());
        return QJsonDocument::fromJson(json.value_or("{}").toUtf8()).object();
    }

    void chat(const QList<RadarText>& texts)
    {
        {
            // The inner block releases the lock before the poll: the harvest takes the same mutex,
            // and std::mutex cannot be locked twice by one thread.
            std::lock_guard lock(feedMutex);
            feed = texts;
        }
        radar.pollNow();
        testing::drainMainQueue();
    }

    // Members are built in this order and destroyed in reverse. The center is given pointers to
    // the harness's clock and to processes, and the radar is built on that clock, so both must
    // come before their users.
    testing::RunnerHarness harness;
    LockedRunner processes;
    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    std::unique_ptr<StagingCenter> center;
    QuestionRadar radar { harness.clock };
    LiveZoomLink link;
    std::mutex feedMutex;
    QList<RadarText> feed;
    // contextOfAsk counts its own starts; a test that calls ask() directly sets this itself.
    // TearDown waits for exactly this number and does not check the outcome, so a wrong count
    // shows up as a wait that runs to its timeout.
    size_t expectedStarts = 0;
};

TEST_F(DispatchFromUITest, AnUnfinishedSetupRefusesTheAskWithTheBlockingStepAndStartsNothing)
{
    // Two steps are open, but the row names only agent access, the earlier one.
    readyAllBut({ "access", "tested" });
    ask("Find the slides");
    testing::drainMainQueue();

    ASSERT_EQ(center->pending().size(), 1);
    const PendingInstruction& row = center->pending().first();
    EXPECT_EQ(row.text, "Find the slides");
    EXPECT_EQ(row.failed,
        QString("Not ready for live asks — turn on agent access. Lets your AI reach Larkspan. Step 1."));
    EXPECT_FALSE(row.practice);
    EXPECT_EQ(processes.startedCount(), 0u);
}

TEST_F(DispatchFromUITest, OnlyThePracticeAskPassesBeforeTheRehearsal)
{
    readyAllBut({ "rehearsed" });
    ask("Live ask");
    testing::drainMainQueue();
    ASSERT_EQ(center->pending().size(), 1);
    EXPECT_EQ(center->pending().first().failed,
        QString("Not ready for live asks — rehearse one ask. Run a real ask off-air before you run one "
                "on-air. Step 3."));
    EXPECT_EQ(processes.startedCount(), 0u);

    expectedStarts = 1;
    ask("Practice ask", /*practice*/ true);
    // The row and the process start come about on different threads, so neither one shows that the
    // other has happened.
    ASSERT_TRUE(spinUntil(5, [&] { return center->pending().size() == 2 && processes.startedCount() == 1; }));
    const PendingInstruction& practice = center->pending().last();
    EXPECT_EQ(practice.text, "Practice ask");
    EXPECT_TRUE(practice.isWorking());
    EXPECT_TRUE(practice.practice);
    EXPECT_EQ(processes.variable(0, "LARKSPAN_INSTRUCTION"), QString("Practice ask"));
    EXPECT_EQ(processes.command(0), "my-agent --ask");

    // A practice ask is still held back by the steps before the rehearsal.
    readyAllBut({ "skills", "rehearsed" });
    ask("Another practice ask", true);
    testing::drainMainQueue();
    ASSERT_EQ(center->pending().size(), 3);
    EXPECT_TRUE(center->pending().last().practice);
    EXPECT_TRUE(center->pending().last().failed->contains("teach it your requests"));
}

TEST_F(DispatchFromUITest, TheContextSaysWhetherAndWhereAMeetingIsLive)
{
    // The whole object is compared, so an additional key would fail here too.
    EXPECT_EQ(contextOfAsk(),
        QJsonObject(
            { { "meetingLive", false }, { "platform", "" }, { "unansweredQuestions", QJsonArray() } }))
        << "no meeting anywhere";

    harness.engines.zoom->setAvailable(true);
    QJsonObject context = contextOfAsk();
    EXPECT_EQ(context["meetingLive"], true);
    EXPECT_EQ(context["platform"], "Zoom");

    // The platform setting is honoured; a value that names no platform counts as "auto".
    harness.engines.meet->setAvailable(true);
    harness.changeSettings([](AppSettings& s) { s.platform = "meet"; });
    EXPECT_EQ(contextOfAsk()["platform"], "Google Meet");
    // Both engines can be used at this point, so the answer also shows that "auto" takes Zoom
    // ahead of Meet.
    harness.changeSettings([](AppSettings& s) { s.platform = "Teams"; });
    EXPECT_EQ(contextOfAsk()["platform"], "Zoom");

    // No engine can be used, but the direct connection sees a live meeting.
    harness.engines.zoom->setAvailable(false);
    harness.engines.meet->setAvailable(false);
    // The setting still reads "Teams" and both engines are off, so the platform can come only from
    // the link.
    link.goLive();
    context = contextOfAsk();
    EXPECT_EQ(context["meetingLive"], true);
    EXPECT_EQ(context["platform"], "Zoom");
}

TEST_F(DispatchFromUITest, TheContextCarriesEveryOpenQuestionOldestFirst)
{
    const auto header = [](const QString& sender) {
        return RadarText { "AXStaticText", 20, sender + " to Everyone" };
    };
    const auto body = [](const QString& text) { return RadarText { "AXTextArea", 21, text }; };
    // The first question comes before any sender line: it has no sender.
    chat({ body("Is this recorded?"), header("Ann"), body("Where are the slides?"), header("Bo"),
        body("Can you repeat that?") });
    harness.clock.advance(3);
    // This replaces the feed, and the first three questions are no longer in it. The seven
    // expected below are 3 + 4: a question stays open after its text has left the feed.
    chat({ header("Cy"), body("What tool is that?"), header("Di"), body("Any homework?"), header("Ed"),
        body("Is there a break?"), header("Flo"), body("Will you share the link?") });
    ASSERT_EQ(radar.unanswered().size(), 7);

    const QJsonArray questions = contextOfAsk()["unansweredQuestions"].toArray();
    QStringList seen;
    for (const auto& value : questions) {
        const QJsonObject q = value.toObject();
        // A missing key reads as an empty string, so the question without a sender becomes ": Is
        // this recorded?" whether its sender is absent or empty.
        seen << q["sender"].toString() + ": " + q["text"].toString();
    }
    EXPECT_EQ(seen,
        QStringList({ ": Is this recorded?", "Ann: Where are the slides?", "Bo: Can you repeat that?",
            "Cy: What tool is that?", "Di: Any homework?", "Ed: Is there a break?",
            "Flo: Will you share the link?" }));
}

TEST_F(DispatchFromUITest, QuickAsksEachBecomeTheirOwnPendingRow)
{
    expectedStarts = 3;
    ask("First");
    ask("Second");
    ask("Third");
    ASSERT_TRUE(spinUntil(5, [&] { return center->pending().size() == 3 && processes.startedCount() == 3; }));
    QStringList texts;
    for (const auto& p : center->pending()) {
        texts << p.text;
        EXPECT_TRUE(p.isWorking());
    }
    // Sorted because the order of the rows is not part of what is checked; what counts is that no
    // ask replaced or swallowed another.
    texts.sort();
    EXPECT_EQ(texts, QStringList({ "First", "Second", "Third" }));
}

} // namespace
} // namespace larkspan
