/*
 * Checks the setup tab at two levels. producerTab::view turns settings, a test snapshot and a few
 * inputs into the state the tab draws, so the tables of cases can call it directly. Other tests
 * drive a ProducerTabModel from TabFixture, which queues shell jobs until runAllJobs or runJobs
 * runs them and records started processes, hotkey requests and clipboard writes. Saving a key or
 * finishing a connection test reports back through the main queue, so pumpMain comes before the
 * state is read.
 */
#include "producer/views/producer_tab_model.h"

#include "engine/preset_store.h"
#include "producer/producer_setup.h"
#include "producer/skill_catalog.h"
#include "producer/token_store.h"
#include "producer_views_fixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <thread>

namespace larkspan {
namespace {

using testing::TabFixture;

// A function: the template is built from texts of another file, ready only once the program runs.
QString claudeTemplate()
{
    return agentProviders::commandTemplate(QStringLiteral("claude"));
}

// Answers each command from a table; anything else fails.
agentRegistration::ShellRun shell(QHash<QString, LoginShellResult> answers, QStringList* ran = nullptr)
{
    // The table is copied into the lambda, so the lambda may outlive this call, but ran is a bare
    // pointer and its list must live as long as the jobs that use it.
    return [answers, ran](const QString& command) {
        if (ran)
            *ran << command;
        return answers.value(command, LoginShellResult { false, {} });
    };
}

const LoginShellResult yes { true, QStringLiteral("/usr/bin/claude") };

TEST(ProducerTabModel, StepOneShowsWhatTheKindAndCommandAllow)
{
    struct Case {
        const char* name;
        QString kind;
        QString command;
        bool access;
        bool testEnabled;
        bool runsLine;
        bool registrationRow;
        bool accessWarning;
    };
    // An empty command blocks the test only for a custom agent; claude has a template to fall back
    // on. In the last row access is off, which brings up the warning and turns the test off
    // although a command is set.
    const Case cases[] = {
        { "custom with no command", "custom", "", true, false, false, false, false },
        { "custom with a command", "custom", "my-agent", true, true, false, false, false },
        { "kimi", "kimi", agentProviders::commandTemplate("kimi"), true, true, false, false, false },
        { "claude", "claude", "", true, true, true, true, false },
        { "claude without access", "claude", claudeTemplate(), false, false, true, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabFixture f;
        f.setSettings([&](AppSettings& s) {
            s.agentKind = c.kind;
            s.agentCommand = c.command;
            s.agentAccess = c.access;
        });
        // Only detection gets a positive answer. Every other command fails, among them the
        // registration check, so claude counts as installed but not registered and its
        // registration row shows.
        auto model = f.makeModel(shell({ { agentRegistration::detectCommand, yes } }));
        model->detect();
        f.runAllJobs();
        const ProducerTabState v = model->state();
        EXPECT_EQ(v.testEnabled, c.testEnabled);
        EXPECT_EQ(v.showRunsLine, c.runsLine);
        EXPECT_EQ(v.showRegistration, c.registrationRow);
        EXPECT_EQ(v.showAccessWarning, c.accessWarning);
        // The agent row is there in its "installed" form whatever the kind.
        EXPECT_FALSE(v.agentMissing);
        EXPECT_EQ(v.agentMark, StatusMark::check);
        if (c.command.isEmpty() && c.kind == u"custom")
            EXPECT_TRUE(v.missingTools.isEmpty());
    }
}

TEST(ProducerTabModel, ChoosingAProviderStoresItsTemplateAndStartsUntested)
{
    TabFixture f;
    // Starts from a proven connection, since a reset to untested would not show from an untested
    // state.
    f.setSettings([](AppSettings& s) {
        s.agentConnState = QStringLiteral("connected");
        s.agentConnDetail = QStringLiteral("fine");
    });
    auto model = f.makeModel(shell({}));
    model->chooseKind(QStringLiteral("claude"));
    EXPECT_EQ(f.savedSettings().agentCommand, claudeTemplate());
    EXPECT_EQ(f.savedSettings().agentConnState, QStringLiteral("untested"));
    EXPECT_EQ(f.savedSettings().agentConnDetail, QString());

    // "custom" keeps what the previous kind stored, and the test runs exactly that.
    model->chooseKind(QStringLiteral("custom"));
    EXPECT_EQ(f.h.settings().agentCommand, claudeTemplate());
    EXPECT_EQ(producerTab::effectiveCommand(f.h.settings()), claudeTemplate());

    // Editing the command makes the kind "custom" and the connection unproven again.
    model->chooseKind(QStringLiteral("kimi"));
    // Put back to connected by hand, because choosing kimi has just reset it and the edit below
    // must be seen to do so again.
    f.setSettings([](AppSettings& s) { s.agentConnState = QStringLiteral("connected"); });
    model->editCustomCommand(QStringLiteral("my-agent --go"));
    EXPECT_EQ(f.savedSettings().agentKind, QStringLiteral("custom"));
    EXPECT_EQ(f.savedSettings().agentCommand, QStringLiteral("my-agent --go"));
    EXPECT_EQ(f.savedSettings().agentConnState, QStringLiteral("untested"));
}

TEST(ProducerTabModel, RepairAndTheAccessSwitchLeaveTheConnectionAlone)
{
    TabFixture f;
    f.setSettings([](AppSettings& s) {
        s.agentKind = QStringLiteral("custom");
        s.agentCommand = QStringLiteral("x");
        s.agentConnState = QStringLiteral("connected");
    });
    auto model = f.makeModel(shell({}));
    // Unlike chooseKind, repair() swaps in the claude kind and template without calling the
    // connection into question.
    model->repair();
    EXPECT_EQ(f.savedSettings().agentKind, QStringLiteral("claude"));
    EXPECT_EQ(f.savedSettings().agentCommand, claudeTemplate());

    model->setAgentAccess(true);
    EXPECT_TRUE(f.savedSettings().agentAccess);
    // Switching access on asks for the hotkeys once; the count would also catch repair() making a
    // request of its own.
    EXPECT_EQ(f.h.ui->hotkeyRequests.size(), 1);
    EXPECT_EQ(f.savedSettings().agentConnState, QStringLiteral("connected"));
}

TEST(ProducerTabModel, TestingAHandEditedClaudeCommandPutsTheTemplateBackFirst)
{
    TabFixture f;
    f.setSettings([](AppSettings& s) {
        s.agentAccess = true;
        s.agentKind = QStringLiteral("claude");
        s.agentCommand = QStringLiteral("claude -p 'hello'");
        s.agentConnState = QStringLiteral("connected");
    });
    auto model = f.makeModel(shell({}));
    // The template must be stored before the process starts, so that what is tested is also what
    // stays saved for later asks. The checks below compare both the saved command and the launched
    // one against it.
    model->testConnection();
    EXPECT_EQ(f.savedSettings().agentCommand, claudeTemplate());
    ASSERT_EQ(f.processes.started.size(), 1u);
    EXPECT_EQ(f.processes.command(0), claudeTemplate());
    // Read while the process is still running, since nothing has ended it: the button is blocked,
    // so a second test can't start beside the first.
    const ProducerTabState testing = model->state();
    EXPECT_EQ(testing.testButtonTitle, QStringLiteral("Testing…"));
    EXPECT_FALSE(testing.testEnabled);
    // A running test does not open the teaching steps; the saved state still does.
    EXPECT_TRUE(testing.teachingEnabled);
}

TEST(ProducerTabModel, AFailedTestOffersDetailsOnlyWithALog)
{
    for (const QByteArray& log : { QByteArray(), QByteArray("claude: permission denied") }) {
        TabFixture f;
        f.setSettings([](AppSettings& s) {
            s.agentAccess = true;
            s.agentKind = QStringLiteral("custom");
            s.agentCommand = QStringLiteral("my-agent");
        });
        auto model = f.makeModel(shell({}));
        model->testConnection();
        ASSERT_EQ(f.processes.started.size(), 1u);
        // Ends the first process as a failure. The two passes differ only in the log, so the
        // details button is the one thing that may differ between them.
        f.processes.exit(0, 1, {}, log);
        testing::pumpMain();
        const ProducerTabState v = model->state();
        EXPECT_EQ(v.testMark, StatusMark::cross);
        EXPECT_TRUE(v.headlineIsFailure);
        EXPECT_FALSE(v.testHeadline.isEmpty());
        EXPECT_EQ(v.showTestDetails, !log.isEmpty());
        EXPECT_EQ(f.savedSettings().agentConnState, QStringLiteral("failed"));
        EXPECT_FALSE(v.teachingEnabled);
    }
}

TEST(ProducerTabModel, TestRowFollowsTheTestAndTheSavedState)
{
    struct Case {
        const char* name;
        ProducerTestSnapshot test;
        QString savedState;
        StatusMark mark;
        QString headline;
        QString subline;
    };
    // webResearchOK has three states. Unset leaves the agent's own words in the subline, true
    // empties the subline, and false changes the headline and turns the subline into a warning.
    ProducerTestSnapshot replied;
    replied.state = "connected";
    replied.detail = "your producer staged a real draft";
    ProducerTestSnapshot researched = replied;
    researched.webResearchOK = true;
    ProducerTestSnapshot blind = replied;
    blind.webResearchOK = false;
    ProducerTestSnapshot testing;
    testing.state = "testing";
    // With an untested snapshot the saved state decides, giving either a circle or the remark
    // about an earlier test. Otherwise the live snapshot sets the mark and the headline.
    const Case cases[] = {
        { "untested, never proven", {}, "untested", StatusMark::circle, "Not tested yet", "" },
        { "untested, proven earlier", {}, "connected", StatusMark::check, "Connected (tested earlier)", "" },
        { "replied", replied, "connected", StatusMark::check, "Connected — ready for live asks",
            "Replied: “your producer staged a real draft”" },
        { "researched", researched, "connected", StatusMark::check, "Connected — ready for live asks", "" },
        { "testing", testing, "untested", StatusMark::spinner,
            "Waiting for your AI to reply… first run can take a minute.", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings s;
        s.agentConnState = c.savedState;
        // view is called with plain values, so no fixture or process is needed. Empty inputs mean
        // that the agent hasn't been looked for yet, which isn't treated as missing.
        const ProducerTabState v = producerTab::view(s, c.test, {}, "Ctrl+Alt+K");
        EXPECT_EQ(v.testMark, c.mark);
        EXPECT_EQ(v.testHeadline, c.headline);
        EXPECT_EQ(v.testSubline, c.subline);
    }
    AppSettings s;
    const ProducerTabState v = producerTab::view(s, blind, {}, "Ctrl+Alt+K");
    EXPECT_EQ(v.testHeadline, QStringLiteral("Connected — but it can't research"));
    EXPECT_TRUE(v.sublineIsWarning);
    EXPECT_TRUE(v.testSubline.startsWith("Your producer reached Larkspan but couldn't fetch a web page"));
}

// Without Claude Code on this computer, a connection that something else proved (a reply staged
// through the endpoint) is told as it is, and the test that could only fail is not offered; a
// command of the host's own needs no Claude Code.
TEST(ProducerTabModel, TestRowWithoutClaudeCode)
{
    struct Case {
        const char* name;
        QString kind;
        QString test;
        QString savedState;
        StatusMark mark;
        QString headline;
        QString subline;
        bool testEnabled;
        QString agentTitle;
    };
    const QString staged
        = "An agent staged a reply through the endpoint — no Claude Code found on this computer";
    const QString getIt = "Live asks run Claude Code: get it, then test the connection.";
    const QString noAgent = "No AI agent found on this computer.";
    // For claude and kimi, a saved connection gets a circle and the longer headline, whether the
    // proof came from this session or an earlier one; a connection never proven gets the plain
    // text. The custom row keeps its check mark and its test, and only the title about the absent
    // agent shows.
    const Case cases[] = {
        { "claude, a staged reply", "claude", "connected", "connected", StatusMark::circle, staged, getIt,
            false, noAgent },
        { "claude, proven earlier", "claude", "untested", "connected", StatusMark::circle, staged, getIt,
            false, noAgent },
        { "kimi, a staged reply", "kimi", "connected", "connected", StatusMark::circle, staged, getIt, false,
            noAgent },
        { "claude, never proven", "claude", "untested", "untested", StatusMark::circle, "Not tested yet",
            "The test runs Claude Code: get it first.", false, noAgent },
        { "custom, a staged reply", "custom", "connected", "connected", StatusMark::check,
            "Connected — ready for live asks", "Replied: “your producer staged a real draft”", true,
            "Claude Code isn't on this computer." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSettings s;
        s.agentAccess = true;
        s.agentKind = c.kind;
        // Kinds with a template get it here, so the test button is off because of the absent agent
        // and not because of an empty command.
        s.agentCommand
            = c.kind == u"custom" ? QStringLiteral("my-agent") : agentProviders::commandTemplate(c.kind);
        s.agentConnState = c.savedState;
        ProducerTestSnapshot test;
        test.state = c.test;
        if (c.test == u"connected")
            test.detail = "your producer staged a real draft";
        ProducerTabInputs inputs;
        // An explicit false, unlike the unset value, says that detection ran and found nothing.
        inputs.claudeInstalled = false;
        const ProducerTabState v = producerTab::view(s, test, inputs, "Ctrl+Alt+K");
        EXPECT_TRUE(v.agentMissing);
        EXPECT_EQ(v.agentMissingTitle, c.agentTitle);
        EXPECT_EQ(v.testMark, c.mark);
        EXPECT_EQ(v.testHeadline, c.headline);
        EXPECT_EQ(v.testSubline, c.subline);
        EXPECT_EQ(v.testEnabled, c.testEnabled);
    }
}

TEST(ProducerTabModel, ReadinessBanner)
{
    AppSettings s;
    // Access is the one step done, so row 0 is ticked and the count reads 1 of 5. A done row has
    // no detail, while the open row checked below carries one.
    s.agentAccess = true;
    ProducerTabState v = producerTab::view(s, {}, {}, "Ctrl+Alt+K");
    EXPECT_FALSE(v.ready);
    EXPECT_EQ(v.progress, QStringLiteral("1 of 5 steps done"));
    ASSERT_EQ(v.rows.size(), 5);
    EXPECT_TRUE(v.rows[0].done);
    EXPECT_EQ(v.rows[0].detail, QString());
    EXPECT_FALSE(v.rows[1].done);
    EXPECT_FALSE(v.rows[1].detail.isEmpty());

    // Fills in what the remaining steps look at. Once all are done the list of rows is empty and
    // the title and subtitle take its place.
    s.agentCommand = claudeTemplate();
    s.agentConnState = QStringLiteral("connected");
    s.producerSkills = skillCatalog::defaultConfigs();
    s.producerRehearsed = true;
    v = producerTab::view(s, {}, {}, "Ctrl+Alt+K");
    EXPECT_TRUE(v.ready);
    EXPECT_EQ(v.readyTitle, QStringLiteral("Ready for live asks"));
    EXPECT_EQ(v.readySubtitle, QStringLiteral("Press Ctrl+Alt+K during a meeting."));
    EXPECT_TRUE(v.rows.isEmpty());
}

TEST(ProducerTabModel, TheAskBarsCombinationIsNamedOnlyWhereTheDesktopBindsIt)
{
    // All steps are done from the start, because the subtitle compared below belongs to the ready
    // banner.
    AppSettings s;
    s.agentAccess = true;
    s.agentCommand = claudeTemplate();
    s.agentConnState = QStringLiteral("connected");
    s.producerSkills = skillCatalog::defaultConfigs();
    s.producerRehearsed = true;
    struct Case {
        bool hotkeys;
        QString readySubtitle;
        QString runsLabel;
    };
    const Case cases[] = {
        { true, "Press Ctrl+Alt+K during a meeting.", "Ctrl+Alt+K runs:" },
        { false,
            "Bind larkspan larkspan://ask to a key in your desktop's keyboard settings to ask during a "
            "meeting.",
            "An ask runs:" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hotkeys);
        ProducerTabInputs in;
        in.globalHotkeys = c.hotkeys;
        const ProducerTabState v = producerTab::view(s, {}, in, "Ctrl+Alt+K");
        ASSERT_TRUE(v.ready);
        EXPECT_EQ(v.readySubtitle, c.readySubtitle);
        EXPECT_EQ(v.runsLabel, c.runsLabel);
    }

    // The tab follows the desktop's answer, which can come after it opened.
    TabFixture f;
    f.setSettings([&](AppSettings& stored) { stored = s; });
    auto model = f.makeModel(shell({}));
    // Until the desktop has answered, the tab takes it that the combination works.
    EXPECT_EQ(model->state().readySubtitle, cases[0].readySubtitle);
    int changes = 0;
    QObject::connect(model.get(), &ProducerTabModel::changed, [&] { ++changes; });
    f.h.runner->rebuildHotkeys();
    ASSERT_FALSE(f.h.ui->hotkeyRequests.isEmpty());
    // Plays the desktop's answer to the latest request; after it the model drops the key from the
    // text. The number of signals is left open, since one answer may cause more than one change.
    f.h.ui->hotkeyRequests.last().settled({}, true);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(model->state().readySubtitle, cases[1].readySubtitle);
}

TEST(ProducerTabModel, MoonshotKey)
{
    TabFixture f;
    f.setSettings([](AppSettings& s) { s.agentConnState = QStringLiteral("connected"); });
    auto model = f.makeModel(shell({}));
    EXPECT_FALSE(model->state().keySaved);

    // Blank input can't be saved: the button judges the text without its outer blanks, while the
    // field keeps what was typed.
    model->setProviderKeyField(QStringLiteral(" \t "));
    EXPECT_FALSE(model->state().keySaveEnabled);
    model->setProviderKeyField(QStringLiteral("sk-abc\n"));
    EXPECT_TRUE(model->state().keySaveEnabled);

    // A keychain that refuses: nothing changes and nothing is said.
    f.secrets->setFailWrites(true);
    // The outcome arrives through the main queue. After a refusal the field keeps its text, so the
    // host can try again without pasting the key once more.
    model->saveKey();
    testing::pumpMain();
    EXPECT_EQ(model->inputs().providerKeyField, QStringLiteral("sk-abc\n"));
    EXPECT_FALSE(model->state().keySaved);
    EXPECT_EQ(f.h.settings().agentConnState, QStringLiteral("connected"));

    f.secrets->setFailWrites(false);
    model->saveKey();
    testing::pumpMain();
    EXPECT_EQ(model->inputs().providerKeyField, QString());
    EXPECT_TRUE(model->state().keySaved);
    // The stored key has lost the trailing line break of the field: "sk-abc\n" went in and sk-abc
    // is kept. A new key also makes the earlier proof stale, hence untested.
    EXPECT_EQ(tokenStore::load(tokenStore::kimiAccount), QStringLiteral("sk-abc"));
    EXPECT_EQ(f.savedSettings().agentConnState, QStringLiteral("untested"));

    // Removing it leaves the connection state as it is.
    f.setSettings([](AppSettings& s) { s.agentConnState = QStringLiteral("connected"); });
    model->removeKey();
    EXPECT_FALSE(model->state().keySaved);
    EXPECT_FALSE(tokenStore::load(tokenStore::kimiAccount).has_value());
    EXPECT_EQ(f.h.settings().agentConnState, QStringLiteral("connected"));

    // A key already in the keychain shows as saved in a new tab, never in the field.
    tokenStore::save(QStringLiteral("sk-zzz"), tokenStore::kimiAccount);
    auto again = f.makeModel(shell({}));
    EXPECT_TRUE(again->state().keySaved);
    EXPECT_EQ(again->inputs().providerKeyField, QString());
}

TEST(ProducerTabModel, LegacyTokenRowStaysWhileTheItemDoes)
{
    TabFixture f;
    f.secrets->write(tokenStore::service, QStringLiteral("claude-oauth-token"), "old");
    auto model = f.makeModel(shell({}));
    EXPECT_TRUE(model->state().showLegacyRow);
    model->removeLegacyToken();
    testing::pumpMain();
    EXPECT_FALSE(model->state().showLegacyRow);
}

// A keyring may wait for a person to answer its own dialog (a wallet to create or unlock): the
// tab asks it only off the main thread, which meanwhile goes on serving hotkeys and a quit.
TEST(ProducerTabModel, TheKeyringIsAskedOnlyOffTheMainThread)
{
    // Passes each call on to the memory store after counting it, and counts separately those made
    // on the main thread. The counters are atomic because a worker thread raises them and the test
    // reads them.
    struct WatchedStore : platform::MemorySecretStore {
        void check()
        {
            ++calls;
            if (dispatch::main().isCurrent())
                ++onMain;
        }
        bool write(const QString& s, const QString& a, const QByteArray& v) override
        {
            check();
            return MemorySecretStore::write(s, a, v);
        }
        std::optional<QByteArray> read(const QString& s, const QString& a) override
        {
            check();
            return MemorySecretStore::read(s, a);
        }
        void remove(const QString& s, const QString& a) override
        {
            check();
            MemorySecretStore::remove(s, a);
        }
        std::atomic<int> calls { 0 };
        std::atomic<int> onMain { 0 };
    };
    TabFixture f;
    auto store = std::make_shared<WatchedStore>();
    store->write(tokenStore::service, QStringLiteral("claude-oauth-token"), "old");
    // The setup write above ran on the main thread and was counted, so both counters go back to
    // zero before the model exists.
    store->calls = 0;
    store->onMain = 0;
    platform::installSecretStore(store);

    std::vector<dispatch::Work> asks;
    ProducerTabModel::Options options;
    options.run = shell({});
    // Shell jobs are thrown away here, and keyring work is held in asks until answer() runs it;
    // this lets the test look at the state in between.
    options.background = [](dispatch::Work) {};
    options.secrets = [&asks](dispatch::Work work) { asks.push_back(std::move(work)); };
    ProducerTabModel model(*f.h.runner, *f.test, options);
    // Runs the held work on a real second thread and joins it before clearing the list, so nothing
    // is still using it. The results then wait on the main queue, which pumpMain empties.
    const auto answer = [&asks] {
        std::thread worker([&asks] {
            for (auto& ask : asks)
                ask();
        });
        worker.join();
        asks.clear();
        testing::pumpMain();
    };

    // Shown: nothing known yet, nothing asked on this thread.
    EXPECT_FALSE(model.state().keySaved);
    EXPECT_FALSE(model.state().showLegacyRow);
    answer();
    EXPECT_TRUE(model.state().showLegacyRow);

    model.setProviderKeyField(QStringLiteral("sk-abc"));
    model.saveKey();
    EXPECT_FALSE(model.state().keySaveEnabled); // on its way
    answer();
    EXPECT_TRUE(model.state().keySaved);
    model.removeLegacyToken();
    model.removeKey();
    answer();
    EXPECT_FALSE(model.state().showLegacyRow);
    // Without this check the zero below would also hold for a model that never touched the store.
    EXPECT_GT(store->calls.load(), 0);
    EXPECT_EQ(store->onMain.load(), 0);
    // This read comes from the main thread and is counted too, so it has to follow the checks of
    // the counters.
    EXPECT_FALSE(store->read(tokenStore::service, tokenStore::kimiAccount));
    platform::installSecretStore(f.secrets);
}

TEST(ProducerTabModel, DetectionAndRegistration)
{
    TabFixture f;
    QStringList ran;
    auto model = f.makeModel(shell({}, &ran));
    model->detect();
    EXPECT_TRUE(model->state().agentChecking);
    f.runAllJobs();
    // No agent: the check of the registration never runs.
    EXPECT_EQ(ran, QStringList { agentRegistration::detectCommand });
    EXPECT_TRUE(model->state().agentMissing);
    EXPECT_FALSE(model->inputs().mcpRegistered.has_value());
    EXPECT_FALSE(model->state().showRegistration);

    // Two detections in flight: the one that finishes last wins, even when it started first.
    bool installed = false;
    // The lambda reads installed when the job runs, not when it was queued, so the order of
    // running decides each answer.
    auto changing = f.makeModel([&installed](const QString& command) {
        return LoginShellResult { command == agentRegistration::detectCommand && installed, {} };
    });
    changing->detect();
    changing->detect();
    EXPECT_FALSE(changing->inputs().claudeInstalled.has_value());
    installed = false;
    // Job 1, the second to start, finishes first and reports no agent; job 0 then reports one, and
    // its later answer stands.
    f.runJobs({ 1 });
    EXPECT_EQ(changing->inputs().claudeInstalled, false);
    installed = true;
    f.runJobs({ 0 });
    EXPECT_EQ(changing->inputs().claudeInstalled, true);
    f.jobs.clear();

    auto registering = f.makeModel(shell({ { agentRegistration::detectCommand, yes } }));
    registering->detect();
    f.runAllJobs();
    ProducerTabState v = registering->state();
    EXPECT_TRUE(v.showRegistration);
    EXPECT_TRUE(v.offerRegister);
    // The command isn't in the table, so it fails with empty output. The model has no text to
    // quote, says unknown error instead, and gives the button back for another try.
    registering->registerForMe();
    v = registering->state();
    EXPECT_EQ(v.registerTitle, QStringLiteral("Registering…"));
    EXPECT_FALSE(v.registerEnabled);
    f.runAllJobs();
    v = registering->state();
    EXPECT_FALSE(v.registerEnabled == false);
    EXPECT_EQ(v.registerMessage,
        QStringLiteral(
            "Couldn't register: unknown error. Copy the command and run it in a terminal instead."));
    EXPECT_TRUE(v.offerRegister);
}

TEST(ProducerTabModel, AnAnswerForAClosedTabIsDropped)
{
    TabFixture f;
    auto model = f.makeModel(shell({ { agentRegistration::detectCommand, yes } }));
    model->detect();
    // The queued job outlives its model here. There is nothing to compare afterwards: the test
    // passes if running the job doesn't crash.
    model.reset();
    f.runAllJobs(); // must not touch the gone model
    SUCCEED();
}

TEST(ProducerTabModel, ShowingFillsSkillsAndTheHostsFirstName)
{
    TabFixture f;
    auto model = f.makeModel(shell({}));
    model->onShown();
    EXPECT_EQ(model->configs(), skillCatalog::defaultConfigs());
    EXPECT_EQ(f.h.settings().hostName, QStringLiteral("Ada"));
    EXPECT_EQ(f.savedSettings().hostName, QString()); // published, not saved

    // Unsaved edits survive another showing; a saved name is never replaced.
    model->configs()[0].enabled = !model->configs()[0].enabled;
    // One switch has been flipped, so the list differs from the defaults and a refill on the next
    // showing would be noticed.
    const QList<SkillConfig> edited = model->configs();
    f.fullName = QStringLiteral("Grace Hopper");
    model->onShown();
    EXPECT_EQ(model->configs(), edited);
    EXPECT_EQ(f.h.settings().hostName, QStringLiteral("Ada"));

    // A single changed skill is saved. Showing takes the saved list as it is and doesn't add the
    // missing defaults back.
    SkillConfig mine = skillCatalog::defaultConfigs()[1];
    mine.title = QStringLiteral("Mine");
    f.setSettings([&](AppSettings& s) { s.producerSkills = { mine }; });
    auto fresh = f.makeModel(shell({}));
    fresh->onShown();
    EXPECT_EQ(fresh->configs(), QList<SkillConfig> { mine });
}

TEST(ProducerTabModel, FirstName)
{
    EXPECT_EQ(producerTab::firstName(QStringLiteral("  Ada  Lovelace ")), QStringLiteral("Ada"));
    EXPECT_EQ(producerTab::firstName(QStringLiteral("   ")), QString());
    EXPECT_EQ(producerTab::firstName(QString()), QString());
}

SkillConfig skill(const QString& id, const QString& title, bool enabled, const QStringList& triggers)
{
    SkillConfig c;
    c.id = id;
    c.title = title;
    c.enabled = enabled;
    c.triggers = triggers;
    c.customBody = QStringLiteral("Do it.");
    return c;
}

TEST(ProducerTabModel, SaveAndTeach)
{
    TabFixture f;
    auto model = f.makeModel(shell({}));
    // One skill for each outcome: slides is taught, poll is on but its only phrase is blank, so it
    // is skipped and named, and off is disabled and goes unmentioned. That makes the count 1.
    model->configs() = { skill("slides", "Find the slides", true, { "find the slides" }),
        skill("poll", "Run a poll", true, { "  " }), skill("off", "Off", false, { "off" }) };
    model->saveAndTeach();
    const QString taught = QStringLiteral("Taught 1 skills. Skipped Run a poll — no phrases yet.");
    EXPECT_EQ(model->state().saveResult, taught);
    // All three are saved, taught or not.
    EXPECT_EQ(f.savedSettings().producerSkills, model->configs());
    EXPECT_TRUE(QFile::exists(producerSetup::folderPath() + "/skills/slides.md"));
    // The notes files are not written again; the count stays.
    model->saveAndTeach();
    EXPECT_EQ(model->state().saveResult, taught);

    model->configs() = { skill("off", "Off", false, { "off" }) };
    model->saveAndTeach();
    EXPECT_EQ(model->state().saveResult, QStringLiteral("Taught 0 skills."));
}

TEST(ProducerTabModel, SaveAndTeachReportsAFolderItCannotWrite)
{
    TabFixture f;
    QDir().mkpath(producerSetup::folderPath());
    // A plain file takes the name of the directory that is needed, so creating skills fails
    // whatever the user's permissions, even for root.
    QFile blocker(producerSetup::folderPath() + "/skills");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto model = f.makeModel(shell({}));
    model->configs() = { skill("slides", "Find the slides", true, { "find the slides" }) };
    model->saveAndTeach();
    // Calls generate with the same skills to get the actual error text, as its wording may differ
    // between machines. It must fail here too, or there would be no error to compare.
    const producerSetup::GenerateResult expected
        = producerSetup::generate(model->configs(), QString(), QStringLiteral("workshop"), {});
    ASSERT_FALSE(expected.ok());
    EXPECT_EQ(model->state().saveResult, QStringLiteral("Couldn't write files: ") + expected.error);
    // The choice of skills is saved even though the files couldn't be written.
    EXPECT_EQ(f.savedSettings().producerSkills, model->configs());
}

TEST(ProducerTabModel, StepsTwoAndThreeOpenOnlyWhenConnected)
{
    AppSettings s;
    Asset blank;
    s.producerAssets = { blank };
    ProducerTabState v = producerTab::view(s, {}, {}, "Ctrl+Alt+K");
    EXPECT_FALSE(v.teachingEnabled);
    EXPECT_FALSE(v.practiceOpen);
    EXPECT_EQ(v.vaultLine,
        QStringLiteral("Nothing in it yet. What you save there wins over anything it finds on the web."));

    Asset link;
    link.title = QStringLiteral("Slides");
    link.body = QStringLiteral("https://example.com/slides");
    // Blank assets aren't counted, and equal ones aren't merged: blank, link and link make 2
    // saved.
    s.producerAssets = { blank, link, link };
    s.agentConnState = QStringLiteral("connected");
    v = producerTab::view(s, {}, {}, "Ctrl+Alt+K");
    EXPECT_TRUE(v.teachingEnabled);
    EXPECT_TRUE(v.practiceOpen);
    EXPECT_EQ(
        v.vaultLine, QStringLiteral("2 saved. What you save there wins over anything it finds on the web."));
}

TEST(ProducerTabModel, CopiesGoToThePersonsClipboard)
{
    TabFixture f;
    auto model = f.makeModel(shell({}));
    model->copyRegisterCommand();
    // The clipboard and the file manager belong to the fixture's session object, so the test reads
    // back what was sent without touching the real desktop.
    EXPECT_EQ(f.session->pasteboard().string(), producerSetup::mcpRegisterCommand());
    model->copyClaude();
    EXPECT_EQ(f.session->pasteboard().string(), QStringLiteral("claude"));
    model->openFolder();
    EXPECT_EQ(f.session->workspace().revealed(), QStringList { producerSetup::folderPath() });
}

} // namespace
} // namespace larkspan
