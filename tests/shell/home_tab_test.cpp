/*
 * Checks what the Home tab makes of permission, meeting, producer setup and the age of the links
 * file. The first tests feed made-up inputs to the functions that choose tiles, cards and
 * checklist, with no window or model involved. The later ones build the model or the tab on the
 * runner harness, with a recording user session and fake services that note each request. Repeated
 * refreshes are scheduled on the harness clock, so they happen only when a test advances it.
 */
#include "engine/preset_store.h"
#include "manual_scheduler.h"
#include "platform/user_session_recording.h"
#include "producer/agent_presence.h"
#include "producer/skill_catalog.h"
#include "runner_fixture.h"
#include "shell/home_tab.h"
#include "shell/home_tab_model.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTabWidget>

namespace larkspan {
namespace {

// Readiness with the first `done` of its five steps done.
ProducerReadiness readiness(int done)
{
    ProducerReadiness r;
    const QStringList ids { "access", "command", "tested", "skills", "rehearsed" };
    // The steps are done from the front: with done at 3, the first three are finished and "skills"
    // is the first one still open.
    for (int i = 0; i < ids.size(); ++i)
        r.steps << ProducerReadiness::Step { ids[i], QStringLiteral("Step ") + ids[i], {}, i < done };
    return r;
}

// Only what the tests vary is a parameter. The meeting text is filled in even when no meeting is
// live, so a tile that showed it then would be caught.
HomeInputs inputs(bool trusted, int done, const QString& conn, bool stale, bool live = false)
{
    return { trusted, live, QStringLiteral("Zoom meeting detected"), conn, readiness(done), stale,
        QStringLiteral("Ctrl+Alt+Space") };
}

QStringList titles(const QList<HomeCard>& cards)
{
    QStringList t;
    for (const HomeCard& c : cards)
        t << c.title;
    return t;
}

TEST(HomeTiles, FollowPermissionMeetingAndProducer)
{
    struct Case {
        HomeInputs in;
        QStringList icons;
        QStringList details;
        QList<bool> actionable;
    };
    // One finished step still reads as not set up, while two give the count "2 of 5". Only the
    // first case lacks permission, and only there can the permission tile be pressed.
    const QList<Case> cases {
        { inputs(false, 1, "untested", false), { "xmark.circle.fill", "video", "person.wave.2" },
            { "Not granted — fix it", "No meeting right now", "Not set up — 2 minutes" },
            { true, false, true } },
        { inputs(true, 2, "untested", false, true),
            { "checkmark.circle.fill", "video.fill", "person.wave.2" },
            { "Controls Zoom & Meet", "Zoom meeting detected", "2 of 5 steps done" },
            { false, false, true } },
        { inputs(true, 5, "connected", false), { "checkmark.circle.fill", "video", "person.wave.2.fill" },
            { "Controls Zoom & Meet", "No meeting right now", "Ready for live asks" },
            { false, false, true } },
        // A failed connection needs attention even with every step done.
        { inputs(true, 5, "failed", false),
            { "checkmark.circle.fill", "video", "exclamationmark.triangle.fill" },
            { "Controls Zoom & Meet", "No meeting right now", "Needs attention" }, { false, false, true } },
    };
    for (const Case& c : cases) {
        const QList<HomeTile> tiles = homeTiles(c.in);
        QStringList icons, details;
        QList<bool> actionable;
        for (const HomeTile& t : tiles)
            icons << t.icon, details << t.detail, actionable << t.actionable;
        EXPECT_EQ(icons, c.icons);
        EXPECT_EQ(details, c.details);
        EXPECT_EQ(actionable, c.actionable);
    }
    // The missing permission is looked at more closely here: its tile must lead to onboarding, and
    // its spoken label must carry the detail, since colour and icon alone would not tell it.
    const HomeTile permission = homeTiles(inputs(false, 0, "untested", false))[0];
    EXPECT_EQ(permission.action, HomeAction::showOnboarding);
    EXPECT_EQ(permission.tint, HomeTint::red);
    EXPECT_EQ(permission.accessibleLabel(), QStringLiteral("Permission: Not granted — fix it"));
}

TEST(HomeCards, AtMostTwoInOrderAndTheChecklistOnlyWithoutCards)
{
    struct Case {
        const char* name;
        HomeInputs in;
        QStringList shown;
        bool checklist;
        bool linksRow;
    };
    // The cards come as access, then producer setup, then links. Stale links count only with a
    // connected producer: the last case has them without one and gets neither the card nor the
    // checklist's links row.
    const QList<Case> cases {
        { "everything pending", inputs(false, 1, "connected", true),
            { "Turn on accessibility access", "Set up your AI producer" }, false, false },
        { "two steps done", inputs(true, 2, "untested", false), { "Finish setting up your producer" }, false,
            false },
        { "only yesterday's links", inputs(true, 5, "connected", true), { "Update today's links" }, false,
            false },
        { "all done, links today", inputs(true, 5, "connected", false), {}, true, true },
        { "stale links but not connected", inputs(true, 5, "untested", true), {}, true, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titles(shownCards(c.in)), c.shown) << c.name;
        EXPECT_EQ(showsChecklist(c.in), c.checklist) << c.name;
        // The links row matters only while the checklist is on screen, so both conditions are
        // joined before comparing.
        EXPECT_EQ(showsChecklist(c.in) && checklistHasLinksRow(c.in), c.linksRow) << c.name;
    }
    // With all three conditions the links card is the one left out.
    EXPECT_EQ(homeCards(inputs(false, 1, "connected", true)).size(), 3);

    const HomeCard setup = homeCards(inputs(true, 1, "untested", false))[0];
    EXPECT_EQ(setup.body, QStringLiteral("Ask with Ctrl+Alt+Space, approve the staged draft with one tap."));
    EXPECT_EQ(setup.button, QStringLiteral("Start — about 2 min"));
    // With three steps done, the body names the first open one by its title, "Step skills",
    // followed by what stays off until it is finished.
    const HomeCard finish = homeCards(inputs(true, 3, "untested", false))[0];
    EXPECT_EQ(finish.body, QStringLiteral("Step skills — asks to your producer stay off until then."));
    // All five steps are done and the links are fresh, so the missing permission is the one thing
    // left to ask for.
    const HomeCard grant = homeCards(inputs(false, 5, "untested", false))[0];
    EXPECT_TRUE(grant.urgent);
    EXPECT_EQ(grant.button, QStringLiteral("Fix…"));
}

// The date to compare with is passed in, so both sides of midnight can be tried on one file
// without waiting or changing the system's clock.
TEST(LinksFile, StaleOnlyWhenItsDateIsBeforeToday)
{
    const QString folder = QDir(testing::currentHome().path()).filePath(QStringLiteral("Larkspan Producer"));
    const QDate today = QDate::currentDate();
    EXPECT_FALSE(linksFileStale(folder, today)); // missing: nothing to update

    QDir().mkpath(folder);
    QFile file(linksFilePath(folder));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("links");
    file.close();
    EXPECT_FALSE(linksFileStale(folder, today));
    // Qt sets a file's time only while it is open. ReadWrite keeps the content, where WriteOnly
    // alone would empty the file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // One minute before midnight is the latest time that still counts as yesterday to the minute.
    // Calendar days are compared, not a span of 24 hours.
    ASSERT_TRUE(
        file.setFileTime(QDateTime(today.addDays(-1), QTime(23, 59)), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_TRUE(linksFileStale(folder, today));
    // The same file judged as of yesterday is not stale: a date equal to the given day is still
    // current.
    EXPECT_FALSE(linksFileStale(folder, today.addDays(-1)));
}

class HomeTabTest : public ::testing::Test {
protected:
    // Files and folders are opened through the installed session, so the recording one notes them
    // and nothing opens on the desktop. It is removed after each test.
    void SetUp() override { platform::installUserSession(session); }
    void TearDown() override { platform::installUserSession(nullptr); }

    // Refreshes are only counted, and requests for other windows or tabs are written down in order
    // as text.
    HomeTabServices fakes()
    {
        HomeTabServices s;
        s.refresh = [this] { ++refreshes; };
        s.showOnboarding = [this] { actions << QStringLiteral("onboarding"); };
        s.selectTab
            = [this](SettingsTabTag tab) { actions << QStringLiteral("tab:") + settingsTabText(tab); };
        s.producerFolder = [] { return QStringLiteral("/home/host/Larkspan Producer"); };
        // Delayed work waits on the harness clock, so a test decides exactly when the next refresh
        // falls due.
        s.after = testing::manualScheduler(h.clock);
        return s;
    }

    std::shared_ptr<platform::RecordingUserSession> session
        = std::make_shared<platform::RecordingUserSession>();
    testing::RunnerHarness h;
    int refreshes = 0;
    QStringList actions;
};

TEST_F(HomeTabTest, TheTestCaptionShowsTestingThenTheFirstResult)
{
    HomeTabModel model(*h.runner, fakes());
    model.setChecklistOnScreen(true);
    EXPECT_EQ(model.testCaption(), QStringLiteral("Finds the meeting and the chat box — sends nothing."));

    model.runTest();
    EXPECT_EQ(model.checklistStatus(), QStringLiteral("Testing…"));
    h.settle();
    ASSERT_EQ(h.engines.zoom->sent().size(), 1);
    // The test run goes through the engine like a real message but marked as a dry run, and that
    // mark is what keeps it from being sent.
    EXPECT_TRUE(h.engines.zoom->sent()[0].dryRun);
    EXPECT_EQ(h.engines.zoom->sent()[0].text.trimmed(), QStringLiteral("Hi all 👋🏽"));
    EXPECT_EQ(model.checklistStatus(), h.runner->lastEngineResult()->message);

    // Another outcome later leaves the caption alone: only "Testing…" is replaced.
    const QString first = model.checklistStatus();
    // The later run fails on purpose, so its message differs from the first and a caption that
    // followed it would show.
    h.engines.zoom->setSendResult(
        EngineResult::failure(ResultCode::sendFailed, QStringLiteral("Chat box not found")));
    h.runner->sendPreset(QStringLiteral("break"), true);
    h.settle();
    EXPECT_EQ(h.runner->lastEngineResult()->message, QStringLiteral("Chat box not found"));
    EXPECT_EQ(model.checklistStatus(), first);
}

TEST_F(HomeTabTest, OnlyBlankMessagesAskForOneAndSendNothing)
{
    // Two spaces and a line break are not empty text but still count as blank, so no message is
    // left to try.
    h.store->setPresets({ { QStringLiteral("blank"), QStringLiteral("Blank"), QStringLiteral("  \n") } });
    HomeTabModel model(*h.runner, fakes());
    model.runTest();
    h.settle();
    EXPECT_EQ(model.checklistStatus(), QStringLiteral("Write a message first — Messages tab."));
    EXPECT_TRUE(h.engines.zoom->sent().isEmpty());
}

// A reply staged through the endpoint marks the agent connected, but with its Claude Code not on
// this computer Home counts the connection step open, as the AI Producer tab does.
TEST_F(HomeTabTest, AConnectionWithoutItsAgentIsNotCountedReady)
{
    // These settings make all five steps count as done, which the first tile check confirms before
    // the agent is taken away.
    h.changeSettings([](AppSettings& s) {
        s.agentAccess = true;
        s.agentKind = QStringLiteral("claude");
        s.agentCommand = QStringLiteral("claude -p \"$LARKSPAN_INSTRUCTION\"");
        s.agentConnState = QStringLiteral("connected");
        s.producerSkills = skillCatalog::defaultConfigs();
        s.producerRehearsed = true;
    });
    HomeTabModel model(*h.runner, fakes());
    EXPECT_EQ(homeTiles(model.inputs())[2].detail, QStringLiteral("Ready for live asks"));

    // The override is not tied to this model, so it is lifted as soon as the inputs are taken. The
    // checks after it use that snapshot, and a failing one cannot leave the override behind for
    // other tests.
    agentPresence::setClaudeFound(false);
    const HomeInputs in = model.inputs();
    agentPresence::setClaudeFound(std::nullopt);
    // Losing the agent reopens just one step, 5 - 1 = 4, even though the stored connection state
    // still says connected.
    EXPECT_EQ(homeTiles(in)[2].detail, QStringLiteral("4 of 5 steps done"));
    const QList<HomeCard> cards = shownCards(in);
    ASSERT_FALSE(cards.isEmpty());
    EXPECT_EQ(cards[0].title, QStringLiteral("Finish setting up your producer"));
}

TEST_F(HomeTabTest, ActionsOpenTheirTargets)
{
    HomeTabModel model(*h.runner, fakes());
    model.perform(HomeAction::showOnboarding);
    model.perform(HomeAction::producerTab);
    // An action of none must pass without a request, so the list below holds only the first two.
    model.perform(HomeAction::none);
    EXPECT_EQ(actions, QStringList({ "onboarding", "tab:producer" }));
    // The file is opened and the folder is revealed, two separate requests to the session. Neither
    // goes through the service functions, so actions does not grow.
    model.perform(HomeAction::openLinksFile);
    model.revealProducerFolder();
    ASSERT_EQ(session->workspace().opened().size(), 1);
    EXPECT_EQ(session->workspace().opened()[0].toLocalFile(),
        QStringLiteral("/home/host/Larkspan Producer/current-workshop.md"));
    EXPECT_EQ(session->workspace().revealed(), QStringList({ "/home/host/Larkspan Producer" }));
}

TEST_F(HomeTabTest, RefreshesEveryTwoSecondsOnlyWhileItsTabIsShown)
{
    QTabWidget tabs;
    // Made with new because the tab widget takes ownership of its pages and deletes them.
    auto* home = new HomeTab(*h.runner, fakes());
    tabs.addTab(home, QStringLiteral("Home"));
    tabs.addTab(new QWidget, QStringLiteral("Help"));
    // Building the tab and adding it must not refresh yet; the first refresh comes with being
    // shown.
    EXPECT_EQ(refreshes, 0);
    tabs.show();
    EXPECT_EQ(refreshes, 1); // when shown
    // Refreshes fall due at 2 s and 4 s, which takes the count from 1 to 3. The extra 0.1 s keeps
    // the second one clear of the edge.
    h.clock.advance(4.1);
    EXPECT_EQ(refreshes, 3);

    tabs.setCurrentIndex(1);
    // Long enough for three more refreshes if the timer still ran behind the other tab.
    h.clock.advance(6);
    EXPECT_EQ(refreshes, 3);

    tabs.setCurrentIndex(0);
    // Coming back refreshes at once, without waiting for the next two seconds to pass.
    EXPECT_EQ(refreshes, 4);
    home->model().applicationActivated();
    EXPECT_EQ(refreshes, 5);
    tabs.hide();
    // With the window hidden, neither an activation nor 4 s on the clock may add a refresh,
    // although Home is still the current tab.
    home->model().applicationActivated();
    h.clock.advance(4);
    EXPECT_EQ(refreshes, 5);
}

} // namespace
} // namespace larkspan
