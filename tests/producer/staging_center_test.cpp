/*
 * Tests the staging center's rules without real processes: a fake runner records each start and
 * lets a test choose the exit, and a manual clock sets the ages. An ask goes from dispatch() to
 * the pending list, and stage() adds a reply that takes the oldest working ask with it; the reply
 * then waits until it is approved, dismissed or aged out. Asks that fail stay in the pending list
 * with a reason. List changes made by dispatch(), stage() and failInstruction() are queued for the
 * main thread, so tests drain that queue before they look. Log lines, by contrast, are written
 * during the stage() call.
 */
#include "producer/staging_center.h"

#include "engine/event_log.h"
#include "platform/secret_store.h"
#include "producer/token_store.h"
#include "producer_fixture.h"

#include <QFile>

#include <gtest/gtest.h>
#include <thread>

namespace larkspan {
namespace {

using testing::drainMainQueue;
using testing::logLines;

// Gives each test a fresh center with its own secret store, and records its callbacks and signals.
// The clock and the runner are declared before the center, so they are destroyed after it and the
// pointers it was given stay valid for its whole life.
class StagingCenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::installSecretStore(secrets);
        // Ages are measured with the manual clock, but the watchdog waits in real time. Its delay
        // of an hour keeps it from firing during a test, so asks time out here when a test calls
        // pruneNow().
        center = std::make_unique<StagingCenter>(StagingCenter::Options { &clock, &runner, "/bin/test-shell",
            /*watchdogDelay*/ 3600, /*askTimeout*/ 180, /*replyMaxAge*/ 600 });
        center->onApprove = [this](const StagedMessage& m) { approved.push_back(m); };
        center->onArrival = [this](const StagedMessage& m) {
            // Arrivals and calls for attention go into one list, so tests can check their order as
            // well as their number.
            events << "arrival";
            arrived.push_back(m);
        };
        center->onNeedsAttention
            = [this](bool practice) { events << (practice ? "attention:practice" : "attention"); };
        // Count how often the two lists are published, which shows whether a call that changed
        // nothing stayed quiet.
        QObject::connect(center.get(), &StagingCenter::stagedChanged, [this] { ++stagedPublished; });
        QObject::connect(center.get(), &StagingCenter::pendingChanged, [this] { ++pendingPublished; });
    }
    void TearDown() override { platform::installSecretStore(nullptr); }

    // Drains the queue after dispatching, so the ask is in the pending list when this returns.
    // Replies staged earlier but not yet delivered arrive through the same drain.
    void dispatchAsk(const QString& text, bool practice = false, QVariantMap context = {})
    {
        center->dispatch(text, "my-agent --go", context, practice);
        drainMainQueue();
    }

    ManualClock clock;
    testing::FakeProcessRunner runner;
    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    std::unique_ptr<StagingCenter> center;
    std::vector<StagedMessage> approved;
    std::vector<StagedMessage> arrived;
    QStringList events;
    int stagedPublished = 0;
    int pendingPublished = 0;
};

TEST_F(StagingCenterTest, AReplyPairsWithTheOldestWorkingAskWhateverItsSource)
{
    dispatchAsk("A: find the essay");
    clock.advance(5);
    dispatchAsk("B: practice ask", /*practice*/ true);
    clock.advance(7.5);

    center->stage("The essay is at https://example.com/essay", "", "find-link", StagedKind::draft);
    drainMainQueue();

    ASSERT_EQ(center->staged().size(), 1);
    const StagedMessage& reply = center->staged().first();
    EXPECT_EQ(reply.instruction, QString("A: find the essay"));
    // Measured from ask A: 5 s until B was sent and 7.5 s more until the reply make 12.5. Pairing
    // with B would have given 7.5.
    EXPECT_DOUBLE_EQ(*reply.took, 12.5);
    // The practice mark comes from the ask the reply is paired with, so it stays false although a
    // practice ask is waiting too.
    EXPECT_FALSE(reply.practice);
    EXPECT_EQ(reply.skill, "find-link");
    ASSERT_EQ(center->pending().size(), 1);
    EXPECT_EQ(center->pending().first().text, "B: practice ask");
    EXPECT_TRUE(center->pending().first().isWorking());
    EXPECT_EQ(events, QStringList({ "arrival", "attention" }));

    // The next reply takes the practice ask; after that no ask works and replies stand alone.
    center->stage("Second reply with enough words", "", "", StagedKind::draft);
    center->stage("Third reply with enough words", "a note", "", StagedKind::draft);
    drainMainQueue();
    ASSERT_EQ(center->staged().size(), 3);
    EXPECT_TRUE(center->staged()[1].practice);
    EXPECT_EQ(center->staged()[1].instruction, QString("B: practice ask"));
    // No working ask is left for the third reply, so it has neither an instruction nor a time
    // taken and counts as live. Its call for attention is the plain one for the same reason.
    EXPECT_FALSE(center->staged()[2].instruction);
    EXPECT_FALSE(center->staged()[2].took);
    EXPECT_FALSE(center->staged()[2].practice);
    EXPECT_EQ(center->staged()[2].note, "a note");
    EXPECT_TRUE(center->pending().isEmpty());
    // Skips the first two events, which belong to the first reply and were checked above.
    EXPECT_EQ(events.mid(2), QStringList({ "arrival", "attention:practice", "arrival", "attention" }));
}

TEST_F(StagingCenterTest, StagingDecidesKindAndTextAndLogsBeforeTheListChanges)
{
    // The opener "Sure:" is cut off together with the outer spaces. Removing spaces alone logs the
    // same line, because the text changed. The last case is passed in as a draft but becomes a
    // blocker by its wording, and then keeps its opener and spaces.
    const struct {
        QString in;
        StagedKind kind;
        QString text;
        QStringList log;
    } cases[] = {
        { "  Sure: Here is the link to the essay.  ", StagedKind::draft, "Here is the link to the essay.",
            { "INFO\t0\ttrimmed an assistant opener", "OK\t0\tmessage staged for approval" } },
        { " only trimmed ", StagedKind::draft, "only trimmed",
            { "INFO\t0\ttrimmed an assistant opener", "OK\t0\tmessage staged for approval" } },
        { "Plain reply", StagedKind::draft, "Plain reply", { "OK\t0\tmessage staged for approval" } },
        { " Sure: I can't use web search here. ", StagedKind::blocker, " Sure: I can't use web search here. ",
            { "OK\t0\tproducer reported a blocker (not sendable)" } },
    };
    for (const auto& c : cases) {
        // Starts each case with no log, so the comparison sees that case's lines alone.
        QFile::remove(eventLog::path());
        center->stage(c.in, "", "", StagedKind::draft);
        // Read before the queue is drained: the log lines are already there while the list is
        // still empty.
        EXPECT_EQ(logLines("stage"), c.log) << c.in.toStdString();
        EXPECT_TRUE(center->staged().isEmpty()); // not before the main queue runs
        drainMainQueue();
        ASSERT_EQ(center->staged().size(), 1);
        EXPECT_EQ(center->staged().first().kind, c.kind);
        EXPECT_EQ(center->staged().first().text, c.text);
        // Takes effect at once, without a drain, so the next case again finds exactly one reply.
        center->dismiss(center->staged().first().id);
    }
    // A blocker the agent reported keeps its text untouched.
    center->stage("  Sure: nothing to tidy here  ", "", "", StagedKind::blocker);
    drainMainQueue();
    EXPECT_EQ(center->staged().first().text, "  Sure: nothing to tidy here  ");
}

TEST_F(StagingCenterTest, AnAskRunsTheCommandThroughTheShellWithItsVariables)
{
    dispatchAsk("Find \"the\" essay", false,
        { { "meetingLive", true }, { "platform", "zoom" },
            { "unansweredQuestions", QVariantList { "Slides?" } } });
    ASSERT_EQ(runner.started.size(), 1u);
    const auto& spec = runner.started[0].spec;
    EXPECT_EQ(spec.program, "/bin/test-shell");
    // The command is passed to a login shell unchanged. The ask travels in an environment variable
    // and not in the command text, so its quotes need no escaping.
    EXPECT_EQ(spec.arguments, QStringList({ "-l", "-c", "my-agent --go" }));
    EXPECT_EQ(runner.variable(0, "LARKSPAN_INSTRUCTION"), QString("Find \"the\" essay"));
    // The JSON is compact and QJsonObject sorts its keys, so comparing it as a string is stable.
    EXPECT_EQ(runner.variable(0, "LARKSPAN_CONTEXT"),
        QString(R"({"meetingLive":true,"platform":"zoom","unansweredQuestions":["Slides?"]})"));
    EXPECT_FALSE(runner.variable(0, "LARKSPAN_PROVIDER_KEY"));
    EXPECT_EQ(secrets->readCount(), 0) << "with no key stored the ask never opens the keyring";
    EXPECT_TRUE(runner.variable(0, "HOME")); // the application's own environment as well
    EXPECT_EQ(logLines("dispatch"), QStringList({ "INFO\t0\tinstruction sent to agent" }));
    ASSERT_EQ(center->pending().size(), 1);
    EXPECT_TRUE(center->pending().first().isWorking());

    // Stored after the first ask and already present for the second, so the key is looked up at
    // each dispatch and not once when the center is made.
    ASSERT_TRUE(tokenStore::save("sk-kimi", tokenStore::kimiAccount));
    // A context holding a null QDateTime leaves the context variable unset, but the ask still
    // starts and gets its key.
    dispatchAsk("second", false, { { "bad", QVariant::fromValue(QDateTime()) } });
    EXPECT_EQ(runner.variable(1, "LARKSPAN_PROVIDER_KEY"), QString("sk-kimi"));
    EXPECT_FALSE(runner.variable(1, "LARKSPAN_CONTEXT"));
}

TEST_F(StagingCenterTest, ANonZeroExitFailsTheWorkingAskWithItsFirstOutputLine)
{
    const QString longLine = QString(200, u'e');
    // In order: blank lines are skipped and the first real line is trimmed; standard output goes
    // before standard error; no output means no dash after the code; invalid UTF-8 counts as no
    // output; and a line of 400 characters is cut to 160 for the row and 300 for the log.
    const struct {
        QByteArray out;
        QByteArray err;
        int status;
        QString row;
        QString logReason;
    } cases[] = {
        { "", ("\n  \t\n\t " + longLine + "  \nsecond\n").toUtf8(), 2,
            "Your agent exited with code 2 — " + longLine.left(160), longLine },
        { "from stdout\n", "from stderr\n", 1, "Your agent exited with code 1 — from stdout", "from stdout" },
        { "", "", 127, "Your agent exited with code 127", "" },
        { QByteArray("bad \xff utf-8"), "", 3, "Your agent exited with code 3", "" },
        { "", QString(400, u'x').toUtf8(), 4, "Your agent exited with code 4 — " + QString(160, u'x'),
            QString(300, u'x') },
    };
    int index = 0;
    for (const auto& c : cases) {
        QFile::remove(eventLog::path());
        events.clear();
        // Each case sends a new ask, with the odd ones as practice, so both forms of the call for
        // attention are covered. The index also names the run to end, because the runner keeps its
        // starts in the same order.
        dispatchAsk("ask", /*practice*/ index % 2 == 1);
        runner.exit(index, c.status, c.out, c.err);
        drainMainQueue();
        // Failed asks from the earlier cases are still in the list, so the current one is the
        // last.
        const auto& ask = center->pending().last();
        EXPECT_EQ(ask.failed, c.row) << index;
        EXPECT_EQ(logLines("dispatch").last(), "FAIL\t" + QString::number(c.status) + "\t" + c.logReason)
            << index;
        // A failed run calls for attention but is not an arrival, since no reply was staged.
        EXPECT_EQ(events, QStringList({ index % 2 == 1 ? "attention:practice" : "attention" })) << index;
        ++index;
    }
}

TEST_F(StagingCenterTest, TheProviderKeyAnAgentPrintsNeverReachesTheRowOrTheLog)
{
    const QString key = "sk-live-0123456789abcdef";
    // Places the key across the row's limit of 160. With 155 characters in front, cutting first
    // would leave five characters of the key; hiding it first gives 155 + 3 bullets + " r", which
    // is exactly 160.
    const QString lead = QString(155, u'x');
    const struct {
        QString key;
        QString err;
        QString row;
        QString logReason;
    } cases[] = {
        { key, "auth failed with key " + key + " (tried " + key + ")", "auth failed with key ••• (tried •••)",
            "auth failed with key ••• (tried •••)" },
        // Hidden before the line is cut: a cut first would leave the key's start showing.
        { key, lead + key + " rejected", lead + "••• r", lead + "••• rejected" },
        // Too short to hide without hiding ordinary words.
        { "hunter2", "bad password hunter2", "bad password hunter2", "bad password hunter2" },
    };
    int index = 0;
    for (const auto& c : cases) {
        // Replaces the key stored by the previous case, so each run is checked against its own.
        ASSERT_TRUE(tokenStore::save(c.key, tokenStore::kimiAccount));
        QFile::remove(eventLog::path());
        dispatchAsk("ask");
        // The agent must still receive the real key: hiding applies to what comes back, not to
        // what is passed in.
        EXPECT_EQ(runner.variable(index, "LARKSPAN_PROVIDER_KEY"), c.key) << index;
        runner.exit(index, 1, "", c.err.toUtf8());
        drainMainQueue();
        EXPECT_EQ(center->pending().last().failed, "Your agent exited with code 1 — " + c.row) << index;
        EXPECT_EQ(logLines("dispatch").last(), "FAIL\t1\t" + c.logReason) << index;
        ++index;
    }
}

TEST_F(StagingCenterTest, ANewReplyPrunesRepliesPastTheirAgeWithoutAPanel)
{
    // All 300 replies are staged at the same clock time and none leaves, so the number of waiting
    // replies alone removes nothing.
    for (int i = 0; i < 300; ++i)
        center->stage(QString("Reply %1 that nobody reviewed").arg(i), "", "", StagedKind::draft);
    drainMainQueue();
    ASSERT_EQ(center->staged().size(), 300);
    clock.advance(599);
    center->stage("A reply just under the age limit", "", "", StagedKind::draft);
    drainMainQueue();
    // At 599 s the first 300 are still under the limit of 600, so the new reply makes 301.
    EXPECT_EQ(center->staged().size(), 301);

    // One second more brings the first 300 to exactly 600 s, and they leave: reaching the limit is
    // enough. The reply staged at 599 s is 1 s old and stays.
    clock.advance(1);
    center->stage("The newest reply", "", "", StagedKind::draft);
    drainMainQueue();
    ASSERT_EQ(center->staged().size(), 2);
    EXPECT_EQ(center->staged()[0].text, "A reply just under the age limit");
    EXPECT_EQ(center->staged()[1].text, "The newest reply");
}

// However many large drafts arrive, what waits for the host stays under the memory cap: the
// oldest leave as if aged out, with a line that says so.
TEST(StagingCenterCap, TheOldestRepliesLeaveWhenTheWaitingOnesWouldHoldTooMuch)
{
    ManualClock clock;
    testing::FakeProcessRunner runner;
    StagingCenter center(StagingCenter::Options { &clock, &runner, "/bin/test-shell", 3600, 180, 600,
        /*maxStagedBytes*/ 20'000 });
    // The sentence has 34 characters with its space, so 120 copies make 4,080 characters, or 8,160
    // bytes at two bytes each. Two replies fit under 20,000 bytes and three would need about
    // 24,480.
    const QString words = QString("Here is the answer you asked for. ").repeated(120); // 8,160 bytes
    for (int i = 0; i < 5; ++i)
        center.stage(QString::number(i) + words, "", "", StagedKind::draft);
    drainMainQueue();
    // From the third reply on, each one pushes the oldest out. Five replies therefore leave three
    // lines in the log and the last two replies in the list.
    ASSERT_EQ(center.staged().size(), 2);
    EXPECT_TRUE(center.staged()[0].text.startsWith(u'3'));
    EXPECT_TRUE(center.staged()[1].text.startsWith(u'4'));
    EXPECT_EQ(
        logLines("stage").count("INFO\t0\tthe oldest waiting reply left early: waiting replies may hold "
                                "at most 0.0191 MB"),
        3);

    // One reply larger than the cap on its own still waits for the host.
    center.stage(words.repeated(4), "", "", StagedKind::draft);
    // This reply takes about 32,640 bytes, more than the whole cap. The two older ones leave for
    // it, but the newest is kept whatever its size.
    drainMainQueue();
    ASSERT_EQ(center.staged().size(), 1);
    // Staging trims the trailing space, so the text is one character shorter than the four copies:
    // 16,319 instead of 16,320.
    EXPECT_EQ(center.staged()[0].text.size(), words.repeated(4).trimmed().size());
}

TEST_F(StagingCenterTest, ExitsThatChangeNothing)
{
    // Exit 0: the ask keeps working until a reply or the time-out.
    dispatchAsk("quiet agent");
    runner.exit(0, 0, "done\n");
    drainMainQueue();
    ASSERT_TRUE(center->pending().first().isWorking());
    center->stage("Here is the quiet agent's answer", "", "", StagedKind::draft);
    drainMainQueue();
    // The agent's process ended long before the reply came, yet the two are paired, because
    // pairing looks at the pending list and not at running processes.
    EXPECT_EQ(center->staged().first().instruction, QString("quiet agent"));

    // An ask already answered, or already failed, ignores its child's late failure.
    dispatchAsk("answered");
    center->stage("Here is your answer, friend", "", "", StagedKind::draft);
    // The drain in this call also delivers the reply staged just above. It takes "answered", the
    // older ask, and leaves "timed out" working.
    dispatchAsk("timed out");
    clock.advance(181);
    center->pruneNow();
    // Clears what the set-up wrote, so a log line or event found below could only come from the
    // two late exits.
    QFile::remove(eventLog::path());
    events.clear();
    // Run 1 belongs to the answered ask and run 2 to the one that timed out; run 0 has already
    // ended.
    runner.exit(1, 15, "", "Terminated");
    runner.exit(2, 1, "", "boom");
    drainMainQueue();
    EXPECT_TRUE(logLines("dispatch").isEmpty());
    EXPECT_TRUE(events.isEmpty());
    ASSERT_EQ(center->pending().size(), 1);
    // The reason stays the time-out from before: the late exit code 1 doesn't overwrite it.
    EXPECT_EQ(center->pending().first().failed, QString("No answer from your agent after 3 minutes"));
}

TEST_F(StagingCenterTest, ACommandThatCannotStartFailsItsAskQuietly)
{
    // Makes the fake runner refuse to start a process, so no exit will follow and the ask has to
    // be failed by the dispatch itself.
    runner.launchError = "No such file or directory";
    events.clear();
    dispatchAsk("ask");
    ASSERT_EQ(center->pending().size(), 1);
    EXPECT_EQ(center->pending().first().failed,
        QString("Couldn't run your agent command: No such file or directory"));
    EXPECT_TRUE(events.isEmpty());
    // The line about sending is logged although the start failed, and no FAIL line follows. The
    // reason appears in the pending row.
    EXPECT_EQ(logLines("dispatch"), QStringList({ "INFO\t0\tinstruction sent to agent" }));
}

TEST_F(StagingCenterTest, TheWatchdogFailsEveryOverdueAskAndEndsItsRunningChild)
{
    // Replaces the fixture's center, so the callbacks and signal counters set up there don't apply
    // in this test. The watchdog now fires after 0.05 s of real time, while ages still follow the
    // manual clock.
    center = std::make_unique<StagingCenter>(
        StagingCenter::Options { &clock, &runner, "/bin/test-shell", /*watchdogDelay*/ 0.05, 180, 600 });
    center->dispatch("older, its watchdog already ran", "agent", {}, false);
    center->dispatch("answered in time", "agent", {}, false);
    drainMainQueue();
    center->stage("Here is the answer in time", "", "", StagedKind::draft);
    drainMainQueue();
    // Puts the first ask past its 180 s by the manual clock. "young" is sent after this step, so
    // its age is 0 when its own watchdog fires.
    clock.advance(181);
    center->dispatch("young", "agent", {}, false);
    ASSERT_TRUE(testing::spinUntil(5, [&] { return runner.started[2].child->terminations > 0; }));

    // The answered ask's agent was still running: it is ended all the same.
    EXPECT_EQ(runner.started[1].child->terminations, 1);
    // The answered ask has left the list. The watchdog ended the child of "young", but that ask
    // isn't overdue by the clock and keeps working, while the same pass fails the older one.
    ASSERT_EQ(center->pending().size(), 2);
    EXPECT_EQ(center->pending()[0].failed, QString("No answer from your agent after 3 minutes"));
    EXPECT_TRUE(center->pending()[1].isWorking());
}

TEST_F(StagingCenterTest, ApprovingHandsDraftsOnAndOnlyRemovesBlockers)
{
    dispatchAsk("practice", /*practice*/ true);
    center->stage("Original draft text", "", "", StagedKind::draft);
    center->stage("Second draft text here", "", "", StagedKind::draft);
    center->stage("Third draft text here", "", "", StagedKind::draft);
    // Passed in as a draft, but its wording makes it a blocker, which is why approving it below
    // sends nothing.
    center->stage("I need web search access to do that.", "", "", StagedKind::draft);
    drainMainQueue();
    ASSERT_EQ(center->staged().size(), 4);
    // Copies, not references, because approving removes entries from the list while these are
    // still needed.
    const auto first = center->staged()[0];
    const auto second = center->staged()[1];
    const auto third = center->staged()[2];
    const auto blocker = center->staged()[3];
    ASSERT_TRUE(first.practice);

    center->approve(first.id, QString(" \n\t "));
    ASSERT_EQ(approved.size(), 1u);
    EXPECT_EQ(approved[0], first); // white space only: the reply's own text, as it was

    // An edited text is trimmed and replaces the draft's own, while the id stays the same.
    center->approve(second.id, QString("  Edited by the host \n"));
    ASSERT_EQ(approved.size(), 2u);
    EXPECT_EQ(approved[1].text, "Edited by the host");
    EXPECT_EQ(approved[1].id, second.id);

    // A blocker leaves the list without reaching onApprove, and an unknown id is ignored. The
    // reply left afterwards is the third draft.
    center->approve(blocker.id);
    center->approve("no-such-id");
    EXPECT_EQ(approved.size(), 2u);
    ASSERT_EQ(center->staged().size(), 1);

    // Removes the reply and logs it without calling onApprove. It does so here for a reply that
    // isn't marked as practice, so the choice of method decides and not the mark.
    center->approvePractice(third.id);
    EXPECT_EQ(approved.size(), 2u);
    EXPECT_TRUE(center->staged().isEmpty());
    EXPECT_EQ(logLines("rehearse"), QStringList({ "OK\t0\tdraft approved in practice — nothing sent" }));
}

TEST_F(StagingCenterTest, RefusedAsksDismissingAndPruning)
{
    // Puts an ask in the list that has already failed and was never given to the runner. Like
    // other changes to the lists, it waits for the main queue.
    center->failInstruction("refused ask", "Not ready for live asks — x. y", /*practice*/ true);
    EXPECT_TRUE(center->pending().isEmpty());
    drainMainQueue();
    ASSERT_EQ(center->pending().size(), 1);
    EXPECT_EQ(center->pending().first().failed, QString("Not ready for live asks — x. y"));
    EXPECT_EQ(events, QStringList({ "attention:practice" }));

    center->stage("An old reply for the host", "", "", StagedKind::draft);
    drainMainQueue();
    clock.advance(300);
    dispatchAsk("working ask");
    // Staged at 300 s, so it will be half as old as the first reply later on. A blocker pairs with
    // an ask too, which takes "working ask" off the pending list.
    center->stage("A newer reply for the host", "", "", StagedKind::blocker);
    drainMainQueue();

    // Nothing old enough: neither list is republished.
    stagedPublished = pendingPublished = 0;
    center->pruneNow();
    EXPECT_EQ(stagedPublished + pendingPublished, 0);

    clock.advance(300);
    // The first reply is now 600 s old and leaves; the newer one is 300 s old and stays. The
    // refused ask is also 600 s old, but pruning doesn't remove failed asks, so the pending list
    // isn't published.
    center->pruneNow();
    ASSERT_EQ(center->staged().size(), 1);
    EXPECT_EQ(center->staged().first().text, "A newer reply for the host");
    EXPECT_EQ(stagedPublished, 1);
    EXPECT_EQ(pendingPublished, 0);

    dispatchAsk("another ask");
    // Just past the limit of 180 s for the ask, while the remaining reply is 480.5 s old and stays
    // under its 600.
    clock.advance(180.5);
    pendingPublished = 0;
    center->pruneNow();
    EXPECT_EQ(pendingPublished, 1);
    EXPECT_EQ(center->pending().last().failed, QString("No answer from your agent after 3 minutes"));

    const QString refusedId = center->pending().first().id;
    // Ids that match nothing are ignored by both calls, so the refused ask and the timed-out one
    // are both still there.
    center->dismiss("unknown");
    center->dismissFailed("unknown");
    EXPECT_EQ(center->pending().size(), 2);
    center->dismissFailed(refusedId);
    center->dismiss(center->staged().first().id);
    EXPECT_EQ(center->pending().size(), 1);
    EXPECT_TRUE(center->staged().isEmpty());
}

TEST_F(StagingCenterTest, OtherThreadsOnlyQueueTheirListChanges)
{
    std::thread endpoint([this] {
        center->stage("A reply from the endpoint's queue", "", "", StagedKind::draft);
        center->failInstruction("refused", "Not ready", false);
    });
    // Joining first means that both calls have returned before the checks. The main queue hasn't
    // run in the meantime, so the lists must still be empty.
    endpoint.join();
    EXPECT_EQ(logLines("stage"), QStringList({ "OK\t0\tmessage staged for approval" }));
    EXPECT_TRUE(center->staged().isEmpty());
    EXPECT_TRUE(center->pending().isEmpty());
    drainMainQueue();
    EXPECT_EQ(center->staged().size(), 1);
    EXPECT_EQ(center->pending().size(), 1);
    // The first two events come from the reply and the third from the refused ask, in the order
    // the other thread queued them.
    EXPECT_EQ(events, QStringList({ "arrival", "attention", "attention" }));
}

TEST_F(StagingCenterTest, PanelShowsAllIsPublished)
{
    int changes = 0;
    QObject::connect(center.get(), &StagingCenter::panelShowsAllChanged, [&] { ++changes; });
    center->setPanelShowsAll(true);
    // Setting the value it already has publishes nothing, so two calls give one change.
    center->setPanelShowsAll(true);
    EXPECT_TRUE(center->panelShowsAll());
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace larkspan
