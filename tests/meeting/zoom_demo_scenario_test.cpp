/*
 * Runs the real engine with the shipped selectors against the shipped demo scenario, so a change
 * to either file that breaks the demo shows up here. One test performs the offered host actions
 * one by one, the other posts a chat message and reads it back from the transcript. Both install
 * the simulated desktop before using the engine and remove it afterwards.
 */
#include "meeting/zoom_engine.h"
#include "platform/sim/scenario.h"

#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

using namespace larkspan;

// The shipped demo is the meeting a first-time user tries the host controls on: every action
// the Zoom engine offers must succeed there, each run on the scenario as the file describes it.
TEST(ZoomDemoScenario, EveryOfferedHostActionSucceeds)
{
    const QString scenario = QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/scenarios/demo-zoom.json");
    QFile file(QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/selectors.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto pack = selectorPack::decode(file.readAll());
    ASSERT_TRUE(pack);
    // Fixes the number of offered actions, so the loop can't pass by having nothing to run, and a
    // new action has to be noticed here.
    ASSERT_EQ(hostAction::offered().size(), 11);
    for (HostAction action : hostAction::offered()) {
        const auto loaded = sim::loadScenario(scenario);
        ASSERT_TRUE(loaded.desktop) << loaded.error.toStdString();
        platform::installDesktop(loaded.desktop);
        ZoomEngine engine(*pack, loaded.desktop);
        const auto result = engine.perform(action);
        // An expectation rather than an assertion: after a failure the loop still removes the
        // desktop and goes on to the remaining actions.
        EXPECT_TRUE(result.ok) << hostAction::rawValue(action).toStdString() << ": "
                               << result.message.toStdString();
        platform::installDesktop(nullptr);
    }
}

TEST(ZoomDemoScenario, AChatPostLandsInTheMeeting)
{
    const QString scenario = QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/scenarios/demo-zoom.json");
    QFile file(QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/selectors.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto pack = selectorPack::decode(file.readAll());
    ASSERT_TRUE(pack);
    // The scenario names its transcript relative to the working folder.
    const QString previous = QDir::currentPath();
    // Must come before the scenario is loaded and used, so that its relative transcript path leads
    // into the test's home and not the folder the tests were started from.
    QDir::setCurrent(larkspan::testing::currentHome().path());
    const auto loaded = sim::loadScenario(scenario);
    ASSERT_TRUE(loaded.desktop) << loaded.error.toStdString();
    platform::installDesktop(loaded.desktop);
    const auto result
        = ZoomEngine(*pack, loaded.desktop)
              .send(QStringLiteral("Welcome to the workshop!"), QStringLiteral("Everyone"), false);
    EXPECT_EQ(result, EngineResult::success(QStringLiteral("Sent to Zoom chat")));
    // Opened by the same relative name, which works only while the working folder is still the
    // test's home.
    QFile transcript(QStringLiteral("sim-transcript.txt"));
    EXPECT_TRUE(transcript.open(QIODevice::ReadOnly));
    // Compares the whole file, so a second post or a missing line end would fail as well.
    EXPECT_EQ(transcript.readAll(), QByteArray("Welcome to the workshop!\n"));
    platform::installDesktop(nullptr);
    // Restored last, after the transcript has been read, so that later tests start from the folder
    // they expect.
    QDir::setCurrent(previous);
}
