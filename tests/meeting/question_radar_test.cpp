/*
 * Drives the radar that collects questions from meeting chat, partly with a simulated Zoom meeting
 * and partly with hand-made texts under a manual clock. A poll harvests texts and hands what it
 * found to the main queue, so the tests call pollNow(), drain that queue and only then read
 * questions(). They cover repeats, the memory of what was seen, the limit on the list, starting
 * and stopping through sync(), and the wiring that reads the selector data. One test waits for the
 * real timer instead of polling by hand.
 */
#include "meeting/question_radar.h"
#include "meeting/question_radar_wiring.h"
#include "meeting/selector_store.h"
#include "platform/files.h"

#include "engine/event_log.h"
#include "temp_home.h"
#include "zoom_sim_fixture.h"

#include <gtest/gtest.h>
#include <mutex>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

using namespace larkspan;
using larkspan::testing::ZoomSim;

namespace {

// Runs what polls handed to the main queue.
void drainMainQueue()
{
    // One pass may run a handler that posts further work, so a few passes are made instead of one.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QStringList texts(const QList<ChatQuestion>& questions)
{
    QStringList list;
    for (const auto& q : questions)
        list.append(q.sender + QLatin1Char(':') + q.text);
    return list;
}

int radarLogLines()
{
    // Counts starts within the last 100 log lines only. The tests compare absolute numbers, so
    // they rely on a log that holds no such lines when they begin.
    int n = 0;
    for (const QString& line : eventLog::tail(100))
        n += line.contains(QStringLiteral("\tradar\tINFO\t0\truvodedi veduv on")) ? 1 : 0;
    return n;
}

// Texts a test hands to the radar, changed between polls.
struct Feed {
    std::function<QList<RadarText>()> harvest()
    {
        // The returned function keeps a pointer to this Feed, so the Feed must outlive the radar
        // that calls it. The tests declare it before the radar, and locals are destroyed in
        // reverse order. The lock covers the copy made for the caller, so set() can be called
        // while a poll on another thread is reading.
        return [this] {
            std::lock_guard lock(mutex);
            return texts;
        };
    }
    void set(QList<RadarText> t)
    {
        std::lock_guard lock(mutex);
        texts = std::move(t);
    }
    std::mutex mutex;
    QList<RadarText> texts;
};

// Gives a chat message the two-part shape the radar parses: a static text naming the sender, then
// the body one level deeper. The order matters, because a body is credited to the header before
// it.
QList<RadarText> message(const QString& sender, const QString& body)
{
    return { { QStringLiteral("AXStaticText"), 20, sender + QStringLiteral(" to Everyone") },
        { QStringLiteral("AXTextArea"), 21, body } };
}

} // namespace

TEST(QuestionRadar, ListsQuestionsFromTheSimulatedMeetingChatOnce)
{
    sim::ZoomMeetingOptions options;
    options.chatOpen = true;
    options.messages
        = { { QStringLiteral("Alice"), QStringLiteral("Everyone"), QStringLiteral("  What time is it?  ") },
              { QStringLiteral("Bo"), QStringLiteral("Everyone"), QStringLiteral("Hello all") } };
    // The harvest must reach the messages, which sit below the chat box's depth.
    ZoomSim sim(larkspan::testing::fixturePath(QStringLiteral("sim/selectors.json")), options,
        [](SelectorPack& p) { p.radar.maxDepth = p.depths.composerMax + 4; });
    // The functions given to the radar below capture pack and desktop by reference, so both are
    // declared before it and live longer.
    const SelectorPack pack = sim.pack();
    auto desktop = sim.desktopHandle();

    QuestionRadar radar(sim.clock());
    radar.setHarvest([&] { return ZoomEngine(pack, desktop).chatTextsIfOpen(); });
    radar.setComposerMaxDepth([&] { return pack.depths.composerMax; });
    radar.setHeaderContains([&] { return pack.radar.headerContains; });
    radar.setAllowed(true);

    radar.pollNow();
    drainMainQueue();
    ASSERT_EQ(texts(radar.questions()), QStringList { QStringLiteral("Alice:What time is it?") });
    // Nothing has moved the simulated clock since the poll, so the times can be compared for
    // equality.
    EXPECT_EQ(radar.questions()[0].at, sim.clock().wallNow());

    // The same message again, and the same words from someone else.
    sim.zoom().receive(
        { QStringLiteral("Alice"), QStringLiteral("Everyone"), QStringLiteral("What time is it?") });
    sim.zoom().receive(
        { QStringLiteral("Cy"), QStringLiteral("Everyone"), QStringLiteral("What time is it?") });
    // This one ends in the full-width question mark, which counts like the ASCII one.
    sim.zoom().receive({ QStringLiteral("Cy"), QStringLiteral("Everyone"), QStringLiteral("Recorded？") });
    radar.pollNow();
    drainMainQueue();
    // Alice's repeat came without the spaces around it but is still the same question, because
    // texts are trimmed before they are compared. Cy's identical words are new, because the sender
    // is part of the comparison.
    EXPECT_EQ(texts(radar.questions()),
        (QStringList { QStringLiteral("Alice:What time is it?"), QStringLiteral("Cy:What time is it?"),
            QStringLiteral("Cy:Recorded？") }));
    EXPECT_EQ(texts(radar.unanswered()).size(), 3);

    radar.markAnswered(radar.questions()[1].id);
    // An id that is not in the list changes nothing.
    radar.markAnswered(QUuid::createUuid());
    EXPECT_EQ(texts(radar.unanswered()),
        (QStringList { QStringLiteral("Alice:What time is it?"), QStringLiteral("Cy:Recorded？") }));
    radar.clearAll();
    EXPECT_TRUE(radar.unanswered().isEmpty());
    EXPECT_EQ(radar.questions().size(), 3) << "answering removes nothing";
}

TEST(QuestionRadar, ForgetsWhatItSawOnlyAfterMoreThan180SecondsWithoutChat)
{
    ManualClock clock;
    Feed feed;
    QuestionRadar radar(clock);
    radar.setHarvest(feed.harvest());
    radar.setAllowed(true);

    feed.set(message(QStringLiteral("Ann"), QStringLiteral("Slides?")));
    radar.pollNow();
    feed.set({});
    clock.advance(180);
    radar.pollNow(); // exactly 180 s: remembered
    // Seeing the message here, at 180 s, also restarts the count, so the next gap is measured from
    // this poll and not from the first one.
    feed.set(message(QStringLiteral("Ann"), QStringLiteral("Slides?")));
    radar.pollNow();
    drainMainQueue();
    EXPECT_EQ(radar.questions().size(), 1);

    feed.set({});
    clock.advance(180.5);
    radar.pollNow(); // more than 180 s after chat was last seen: forgotten
    feed.set(message(QStringLiteral("Ann"), QStringLiteral("Slides?")));
    radar.pollNow();
    drainMainQueue();
    // Only the memory of seen messages is dropped, not the list, so the same question now stands
    // in it twice.
    EXPECT_EQ(texts(radar.questions()),
        (QStringList { QStringLiteral("Ann:Slides?"), QStringLiteral("Ann:Slides?") }));
}

TEST(QuestionRadar, KeepsTheNewest200)
{
    ManualClock clock;
    Feed feed;
    QuestionRadar radar(clock);
    radar.setHarvest(feed.harvest());
    radar.setAllowed(true);
    // The number in each text keeps the questions distinct; equal ones from one sender would be
    // taken in once.
    auto questions = [](int from, int count) {
        QList<RadarText> list;
        for (int i = from; i < from + count; ++i)
            list += message(QStringLiteral("P"), QStringLiteral("Q%1?").arg(i));
        return list;
    };
    feed.set(questions(0, 198));
    radar.pollNow();
    drainMainQueue();
    radar.markAnswered(radar.questions()[0].id); // answered ones count as well
    // 198 and 5 make 203 questions, so the three oldest, Q0 to Q2, have to go and Q3 to Q202
    // remain. Q0 was answered, yet it took up a place like the others.
    feed.set(questions(198, 5));
    radar.pollNow();
    drainMainQueue();
    ASSERT_EQ(radar.questions().size(), 200);
    EXPECT_EQ(radar.questions().front().text, QStringLiteral("Q3?"));
    EXPECT_EQ(radar.questions().back().text, QStringLiteral("Q202?"));
}

TEST(QuestionRadar, StartsAndStopsWithTheSetting)
{
    ManualClock clock;
    int harvests = 0;
    QuestionRadar radar(clock);
    radar.setHarvest([&] {
        ++harvests;
        return QList<RadarText>();
    });

    // Without a setAllowed(true) beforehand, sync() starts nothing and logs nothing.
    radar.sync();
    EXPECT_FALSE(radar.isRunning());
    EXPECT_EQ(radarLogLines(), 0);

    radar.setAllowed(true);
    radar.sync();
    // The second call finds the timer running and must leave it alone.
    radar.sync();
    EXPECT_TRUE(radar.isRunning());
    EXPECT_EQ(radarLogLines(), 1) << "one timer, one line";

    radar.setAllowed(false);
    radar.sync();
    EXPECT_FALSE(radar.isRunning());

    // Switched off without a sync(): the next poll stops the timer and reads nothing.
    radar.setAllowed(true);
    radar.sync();
    EXPECT_EQ(radarLogLines(), 2);
    radar.setAllowed(false);
    // The poll sees that it is no longer allowed and returns without harvesting. It only queues
    // the stop, which is why the radar still counts as running until the queue is drained.
    radar.pollNow();
    EXPECT_TRUE(radar.isRunning()) << "stopped from the main queue";
    drainMainQueue();
    EXPECT_FALSE(radar.isRunning());
    EXPECT_EQ(harvests, 0);

    // A stop handed over by a poll does not undo a start that came after it.
    radar.setAllowed(true);
    radar.sync();
    radar.setAllowed(false);
    // This queues a stop. The sync() after it asks for the radar to run again before the queue is
    // drained, so the stop is out of date by the time it is handled.
    radar.pollNow();
    radar.setAllowed(true);
    radar.sync();
    drainMainQueue();
    EXPECT_TRUE(radar.isRunning());
}

TEST(QuestionRadar, TheTimerPollsOnItsOwn)
{
    // The one test in real time: the first tick comes a second after the start.
    ManualClock clock;
    Feed feed;
    feed.set(message(QStringLiteral("Ann"), QStringLiteral("Timer?")));
    QuestionRadar radar(clock);
    radar.setHarvest(feed.harvest());
    radar.setAllowed(true);
    radar.sync();
    QElapsedTimer waited;
    waited.start();
    // The queue has to be worked through in the loop, since the timer's findings arrive there too.
    // The 5 s limit turns a timer that never fires into a failed test instead of a hang.
    while (radar.questions().isEmpty() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    EXPECT_EQ(texts(radar.questions()), QStringList { QStringLiteral("Ann:Timer?") });
    // A little under the full second, to allow for timers that fire slightly early.
    EXPECT_GE(waited.elapsed(), 900);
}

TEST(QuestionRadar, WiredToZoomReadsTheCompatibilityDataAfreshOnEveryPoll)
{
    sim::ZoomMeetingOptions options;
    options.chatOpen = true;
    options.messages = { { QStringLiteral("Tomás Ortega"), QStringLiteral("Everyone"),
        QStringLiteral("Will the slides be shared afterwards?") } };
    ZoomSim sim(larkspan::testing::fixturePath(QStringLiteral("sim/selectors.json")), options);
    QuestionRadar radar(sim.clock());
    // No setHarvest() call here: the wiring supplies the harvest itself.
    wireQuestionRadarToZoom(radar);
    radar.setAllowed(true);

    // A downloaded copy whose harvest reaches the messages (they sit below the chat box).
    QFile shipped(*SelectorStore::bundledURL());
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(shipped.readAll()).object();
    root[QStringLiteral("packVersion")] = 99;
    QJsonObject radarLimits = root[QStringLiteral("radar")].toObject();
    radarLimits[QStringLiteral("maxDepth")] = 30;
    root[QStringLiteral("radar")] = radarLimits;
    // Written after the wiring but before the first poll. Limits read once at wiring time would
    // miss this file, and the message would not be found.
    ASSERT_TRUE(files::writeAtomically(SelectorStore::overrideURL(), QJsonDocument(root).toJson()));

    radar.pollNow();
    drainMainQueue();
    EXPECT_EQ(texts(radar.questions()),
        QStringList { QStringLiteral("Tomás Ortega:Will the slides be shared afterwards?") });
}
