/*
 * Works out what the producer tab shows and carries out what the host does there. view() combines
 * the stored settings, a snapshot of the test run and the tab's own inputs_ into one
 * ProducerTabState. Actions change the store or inputs_, and changed() tells the tab to ask for
 * state() again. Slow work and keyring work go to queues that can be replaced through the options,
 * and results come back through onMain, which drops them once the model is gone. onShown has to
 * run before the skill list is filled.
 */
#include "producer/views/producer_tab_model.h"

#include "engine/preset_store.h"
#include "platform/system_settings.h"
#include "platform/text.h"
#include "platform/user_name.h"
#include "platform/user_session.h"
#include "producer/agent_presence.h"
#include "producer/producer_readiness.h"
#include "producer/producer_test_run.h"
#include "producer/skill_catalog.h"
#include "producer/token_store.h"
#include "runner/action_runner.h"
#include "ui/desktop_offers.h"
#include "ui/settings_nav.h"

#include <memory>
#include <QUrl>

namespace larkspan {

namespace producerTab {

namespace {

// These spellings are compared with values kept in the saved settings, so a changed one would no
// longer match what is already stored.
const QString claudeKind = QStringLiteral("claude");
const QString kimiKind = QStringLiteral("kimi");
const QString customKind = QStringLiteral("custom");
const QString connected = QStringLiteral("connected");

void fillReadiness(
    ProducerTabState& v, const AppSettings& settings, const QString& barCombo, bool globalHotkeys)
{
    const ProducerReadiness readiness = producerReadiness(settings);
    v.ready = readiness.ready();
    if (v.ready) {
        v.readyTitle = QStringLiteral("Ready for live asks");
        v.readySubtitle = globalHotkeys
            ? QStringLiteral("Press ") + barCombo + QStringLiteral(" during a meeting.")
            : QStringLiteral("Bind ") + desktopCommand::ask
                + QStringLiteral(" to a key in your desktop's keyboard settings to ask during a meeting.");
        // Leaves progress and rows empty, as the ready card uses neither.
        return;
    }
    v.progress = QStringLiteral("%1 of %2 steps done").arg(readiness.doneCount()).arg(readiness.steps.size());
    // A finished step gives up its detail, so its row is the title alone.
    for (const ProducerReadiness::Step& step : readiness.steps)
        v.rows.append({ step.title, step.done ? QString() : step.detail, step.done });
}

// The order of the branches is their priority: a missing Claude Code first, then the current run,
// then the result saved from earlier.
void fillTestRow(
    ProducerTabState& v, const AppSettings& settings, const ProducerTestSnapshot& test, bool agentMissing)
{
    // The saved result counts only while the current run is "untested". A run that is "testing" or
    // "failed" outranks an earlier "connected", so an old success does not hide a new failure.
    const bool shownConnected
        = test.state == connected || (test.state == u"untested" && settings.agentConnState == connected);
    if (agentMissing && shownConnected) {
        // A reply staged through the endpoint marks the agent connected, but with no Claude Code
        // here no live ask could run: say what happened and what is missing, never "ready".
        v.testMark = StatusMark::circle;
        v.testHeadline = QStringLiteral(
            "An agent staged a reply through the endpoint — no Claude Code found on this computer");
        v.testSubline = QStringLiteral("Live asks run Claude Code: get it, then test the connection.");
    } else if (test.state == connected) {
        v.testMark = StatusMark::check;
        // webResearchOK has three states. False gives the warning, true gives the plain headline,
        // and unset gives the headline with the agent's reply quoted below; an unset value does
        // not equal false, so it skips the warning.
        if (test.webResearchOK == false) {
            v.testHeadline = QStringLiteral("Connected — but it can't research");
            v.testSubline = QStringLiteral(
                "Your producer reached Larkspan but couldn't fetch a web page, so “find the article on…” "
                "asks will come back empty. Repair the command below, or check your Claude Code "
                "permissions.");
            v.sublineIsWarning = true;
        } else {
            v.testHeadline = QStringLiteral("Connected — ready for live asks");
            if (!test.webResearchOK && !test.detail.isEmpty())
                v.testSubline = QStringLiteral("Replied: “") + test.detail + QStringLiteral("”");
        }
    } else if (test.state == u"testing") {
        v.testMark = StatusMark::spinner;
        v.testHeadline = QStringLiteral("Waiting for your AI to reply… first run can take a minute.");
    } else if (test.state == u"failed") {
        v.testMark = StatusMark::cross;
        v.testHeadline = test.detail;
        v.headlineIsFailure = true;
        v.showTestDetails = !test.stderrLog.isEmpty();
        v.stderrLog = test.stderrLog;
    } else if (settings.agentConnState == connected) {
        v.testMark = StatusMark::check;
        v.testHeadline = QStringLiteral("Connected (tested earlier)");
    } else {
        v.testMark = StatusMark::circle;
        v.testHeadline = QStringLiteral("Not tested yet");
        if (agentMissing)
            v.testSubline = QStringLiteral("The test runs Claude Code: get it first.");
    }
}

} // namespace

// For the claude kind the built-in template wins over whatever command is stored; the other kinds
// run the stored one. testConnection writes the template into the settings, so that the stored
// command and the tested one agree.
QString effectiveCommand(const AppSettings& settings)
{
    if (settings.agentKind == claudeKind)
        return agentProviders::commandTemplate(claudeKind);
    return settings.agentCommand;
}

ProducerTabState view(const AppSettings& settings, const ProducerTestSnapshot& test,
    const ProducerTabInputs& state, const QString& barCombo)
{
    // Starts from a fresh state on each call, so a field that no branch sets keeps its default and
    // nothing is left over from the last refresh.
    ProducerTabState v;
    fillReadiness(v, settings, barCombo, state.globalHotkeys);

    const QString command = effectiveCommand(settings);
    v.agentAccess = settings.agentAccess;
    // The position in this list becomes the index in the combo box. A stored kind that is not in
    // the list leaves the index and the caption at their defaults.
    const QList<AgentProvider>& providers = agentProviders::providers();
    for (int i = 0; i < providers.size(); ++i) {
        if (providers[i].id == settings.agentKind) {
            v.kindIndex = i;
            v.kindCaption = providers[i].detail;
        }
    }
    v.showKeyBox = settings.agentKind == kimiKind;
    v.keySaved = state.providerKeySaved;
    // Spaces and tabs alone do not count as a key, and a save already under way blocks a second
    // one.
    v.keySaveEnabled = !state.savingKey && !text::trimSpacesTabs(state.providerKeyField).isEmpty();

    v.agentMissing = state.claudeInstalled == false;
    // Only Claude Code is looked for: "no AI agent" would be untrue of a command of the host's own.
    v.agentMissingTitle = settings.agentKind == customKind
        ? QStringLiteral("Claude Code isn't on this computer.")
        : QStringLiteral("No AI agent found on this computer.");
    // claudeInstalled is unset while the search runs. It then equals neither true nor false, so
    // the row shows the empty circle with its spinner and nothing is called missing.
    v.agentMark = state.claudeInstalled == true ? StatusMark::check : StatusMark::circle;
    v.agentChecking = !state.claudeInstalled.has_value();

    v.showRegistration = state.claudeInstalled == true && settings.agentKind == claudeKind;
    v.registrationMark = state.mcpRegistered == true ? StatusMark::check : StatusMark::circle;
    v.registrationChecking = !state.mcpRegistered.has_value();
    // Offered on a definite no; while the answer is still open, the checking line is shown
    // instead.
    v.offerRegister = state.mcpRegistered == false;
    v.registerTitle = state.registering ? QStringLiteral("Registering…") : QStringLiteral("Register for me");
    v.registerEnabled = !state.registering;
    v.registerMessage = state.registerMessage;

    v.serverPath = producerSetup::mcpServerPath();
    v.customCommand = settings.agentCommand;
    v.showRunsLine = settings.agentKind == claudeKind && state.claudeInstalled == true;
    v.runsLabel = state.globalHotkeys ? barCombo + QStringLiteral(" runs:") : QStringLiteral("An ask runs:");
    v.runsCommand = command;
    v.missingTools = agentProviders::missingTools(command);

    // The test would only end in "command not found" while the agent's Claude Code is missing.
    const bool agentMissing
        = state.claudeInstalled == false && agentPresence::kindRunsClaude(settings.agentKind);
    // The local agentMissing is narrower than v.agentMissing: it also asks whether the chosen kind
    // runs Claude Code. A kind that does not can still be tested on a computer without it.
    fillTestRow(v, settings, test, agentMissing);
    const bool testing = test.state == u"testing";
    v.testButtonTitle = testing ? QStringLiteral("Testing…") : QStringLiteral("Test connection");
    v.testEnabled = !testing && settings.agentAccess && !command.isEmpty() && !agentMissing;
    v.showAccessWarning = !settings.agentAccess;
    v.showLoginHelp = test.needsLogin;
    v.showLegacyRow = state.legacyTokenPresent;

    // Follows the saved state and not the current run. Teaching and practice therefore stay open
    // after a restart and during a new test, and close when resetConnState writes "untested".
    v.teachingEnabled = settings.agentConnState == connected;
    v.practiceOpen = v.teachingEnabled;
    v.hostName = settings.hostName;
    // Blank entries are left out, so a vault with three entries of which one is blank reads "2
    // saved."
    qsizetype saved = 0;
    for (const Asset& asset : settings.producerAssets) {
        if (!asset.isBlank())
            ++saved;
    }
    const QString wins = QStringLiteral("What you save there wins over anything it finds on the web.");
    v.vaultLine = saved > 0 ? QString::number(saved) + QStringLiteral(" saved. ") + wins
                            : QStringLiteral("Nothing in it yet. ") + wins;
    v.saveResult = state.saveResult;
    return v;
}

// Splits at plain spaces and skips empty pieces: "  one  two" gives "one", and a text of spaces
// alone gives an empty name.
QString firstName(const QString& fullName)
{
    const QStringList pieces = fullName.split(u' ', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.first();
}

QString teachResult(const producerSetup::GenerateResult& result)
{
    if (!result.ok())
        return QStringLiteral("Couldn't write files: ") + result.error;
    // Counts skill files and leaves out the notes and the other generated files: skills/a.md,
    // skills/a.teach.md and CLAUDE.md together count as 1.
    int taught = 0;
    for (const QString& name : result.written) {
        if (name.startsWith(u"skills/") && name.endsWith(u".md") && !name.endsWith(u".teach.md"))
            ++taught;
    }
    QString line = QStringLiteral("Taught %1 skills.").arg(taught);
    // Skills without phrases are named, so the host can see why the count is lower than the number
    // of cards.
    if (!result.skippedNoTriggers.isEmpty())
        line += QStringLiteral(" Skipped ") + result.skippedNoTriggers.join(QStringLiteral(", "))
            + QStringLiteral(" — no phrases yet.");
    return line;
}

} // namespace producerTab

// ---- the model

ProducerTabModel::ProducerTabModel(ActionRunner& runner, ProducerTestRun& test)
    : ProducerTabModel(runner, test, Options {})
{
}

ProducerTabModel::ProducerTabModel(
    ActionRunner& runner, ProducerTestRun& test, Options options, QObject* parent)
    : QObject(parent)
    , runner_(runner)
    , test_(test)
    , options_(std::move(options))
    , alive_(std::make_shared<bool>(true))
{
    // The defaults have to be in place before the first job goes out below, as calling an empty
    // std::function throws.
    if (!options_.background)
        options_.background = [](dispatch::Work work) { dispatch::global(std::move(work)); };
    if (!options_.fullName)
        options_.fullName = [] { return platform::userFullName(); };
    if (!options_.secrets)
        options_.secrets = [](dispatch::Work work) { dispatch::global(std::move(work)); };
    // Whether the items exist, asked without opening the keyring: the tab must not wake a
    // wallet's dialog by being shown.
    options_.secrets([alive = alive_, self = this] {
        const bool legacy = tokenStore::legacyClaudeTokenExists();
        const bool saved = tokenStore::isStored(tokenStore::kimiAccount);
        // The job reads into locals and leaves inputs_ to the main thread, which is the one that
        // draws from it.
        onMain(alive, self, [legacy, saved](ProducerTabModel& m) {
            m.inputs_.legacyTokenPresent = legacy;
            m.inputs_.providerKeySaved = saved;
            Q_EMIT m.changed();
        });
    });
    // Signals are joined to the model's own signal, so a change made elsewhere reaches the tab the
    // same way as one made here.
    connect(&runner_.store(), &PresetStore::settingsChanged, this, &ProducerTabModel::changed);
    connect(&test_, &ProducerTestRun::changed, this, &ProducerTabModel::changed);
    // The desktop's answer about global hotkeys can come after the tab opened.
    connect(&runner_, &ActionRunner::hotkeyConflictsChanged, this, &ProducerTabModel::changed);
}

// Queued jobs hold their own share of the flag, so it outlives the model and tells them to skip
// their work. It needs no lock as long as the model is destroyed on the main thread, where onMain
// reads it.
ProducerTabModel::~ProducerTabModel()
{
    *alive_ = false;
}

ProducerTabState ProducerTabModel::state() const
{
    // Works on a copy, so the hotkey answer is looked up at each call and inputs_ stays untouched
    // by a const method.
    ProducerTabInputs in = inputs_;
    in.globalHotkeys = DesktopOffers::of(runner_).globalHotkeys;
    return producerTab::view(runner_.store().settings(), testSnapshot(), in, runner_.barComboText());
}

ProducerTestSnapshot ProducerTabModel::testSnapshot() const
{
    // The values are matched by position, so their order must follow the fields of
    // ProducerTestSnapshot.
    return { test_.state(), test_.detail(), test_.stderrLog(), test_.needsLogin(), test_.webResearchOK() };
}

// The change is made on a copy and handed over whole, so no listener of the store sees half of it.
// Saving comes last and writes what was just published.
template <typename Change> void ProducerTabModel::changeSettings(Change change)
{
    PresetStore& store = runner_.store();
    AppSettings settings = store.settings();
    change(settings);
    store.setSettings(settings);
    store.save();
}

void ProducerTabModel::onMain(
    std::shared_ptr<bool> alive, ProducerTabModel* self, std::function<void(ProducerTabModel&)> work)
{
    // Called from a background queue: the model is only touched on the main thread, and only
    // while the tab still exists.
    dispatch::main().async([alive = std::move(alive), self, work = std::move(work)] {
        // Tested when the work runs and not when it is queued, since the tab can close in between.
        if (*alive)
            work(*self);
    });
}

void ProducerTabModel::onShown()
{
    // Filled on the first show only. Later shows find the list in place, so edits that are not
    // saved yet survive leaving the tab and coming back.
    if (inputs_.configs.isEmpty()) {
        const QList<SkillConfig> saved = runner_.store().settings().producerSkills;
        inputs_.configs = saved.isEmpty() ? skillCatalog::defaultConfigs() : saved;
        // Tells the tab to build its cards from the new list; changed() alone would refresh the
        // existing ones.
        Q_EMIT configsReset();
    }
    // A name the host has already given is not replaced by the account's.
    if (runner_.store().settings().hostName.isEmpty()) {
        const QString name = producerTab::firstName(options_.fullName());
        if (!name.isEmpty()) {
            // Published only; it reaches presets.json with the next save.
            AppSettings settings = runner_.store().settings();
            settings.hostName = name;
            runner_.store().setSettings(settings);
        }
    }
    detect();
}

void ProducerTabModel::detect()
{
    // Unset means "still looking", so both rows go back to their checking look until the new
    // answers arrive.
    inputs_.claudeInstalled.reset();
    inputs_.mcpRegistered.reset();
    Q_EMIT changed();
    options_.background([alive = alive_, self = this, run = options_.run] {
        // The two answers are passed on one at a time, so the installed row can settle before the
        // registration is known. The callbacks borrow alive and self from this job by reference,
        // so they must be called before detect returns.
        agentRegistration::detect(
            [&](bool installed) {
                // Home, the tray and the asks read the same answer.
                dispatch::main().async([installed] { agentPresence::setClaudeFound(installed); });
                onMain(alive, self, [installed](ProducerTabModel& m) {
                    m.inputs_.claudeInstalled = installed;
                    Q_EMIT m.changed();
                });
            },
            [&](bool registered) {
                onMain(alive, self, [registered](ProducerTabModel& m) {
                    m.inputs_.mcpRegistered = registered;
                    Q_EMIT m.changed();
                });
            },
            run);
    });
}

void ProducerTabModel::registerForMe()
{
    // A second press while the first is still running would start the registration twice.
    if (inputs_.registering)
        return;
    inputs_.registering = true;
    inputs_.registerMessage.clear();
    Q_EMIT changed();
    options_.background(
        [alive = alive_, self = this, run = options_.run, command = producerSetup::mcpRegisterCommand()] {
            const agentRegistration::Registration outcome = agentRegistration::registerServer(command, run);
            onMain(alive, self, [outcome](ProducerTabModel& m) {
                m.inputs_.registering = false;
                // Gives the three-state field a definite answer. After a failure the offer comes
                // back together with the message, and the host can try again.
                m.inputs_.mcpRegistered = outcome.registered;
                m.inputs_.registerMessage = outcome.message;
                Q_EMIT m.changed();
            });
        });
}

void ProducerTabModel::setAgentAccess(bool on)
{
    changeSettings([on](AppSettings& s) { s.agentAccess = on; });
    // Comes after the save, so the hotkeys are rebuilt with the new setting in place.
    runner_.rebuildHotkeys();
}

void ProducerTabModel::chooseKind(const QString& kind)
{
    changeSettings([&kind](AppSettings& s) {
        s.agentKind = kind;
        // Choosing custom keeps the current command as a starting point for editing; the other
        // kinds replace it with their template.
        if (kind != u"custom")
            s.agentCommand = agentProviders::commandTemplate(kind);
    });
    // A result from the previous agent says nothing about the new one, so it is dropped, and
    // teaching closes with it.
    resetConnState();
}

void ProducerTabModel::editCustomCommand(const QString& command)
{
    AppSettings settings = runner_.store().settings();
    settings.agentCommand = command;
    settings.agentKind = QStringLiteral("custom");
    runner_.store().setSettings(settings);
    // This also does the saving: it starts from the store's current settings, so the command
    // published just above is written along with the reset.
    resetConnState();
}

void ProducerTabModel::repair()
{
    changeSettings([](AppSettings& s) {
        // Set first, because the next line looks up the template by this kind.
        s.agentKind = QStringLiteral("claude");
        s.agentCommand = agentProviders::commandTemplate(s.agentKind);
    });
}

// Both places have to be reset. With only the saved state cleared, a run that ended "connected"
// would still be shown; with only the run cleared, the row would fall back to the saved
// "connected".
void ProducerTabModel::resetConnState()
{
    changeSettings([](AppSettings& s) {
        s.agentConnState = QStringLiteral("untested");
        s.agentConnDetail.clear();
    });
    test_.setState(QStringLiteral("untested"));
}

void ProducerTabModel::setProviderKeyField(const QString& text)
{
    inputs_.providerKeyField = text;
    Q_EMIT changed();
}

void ProducerTabModel::saveKey()
{
    // The same condition that disables the button, repeated here because the method can be called
    // without it.
    if (inputs_.savingKey || text::trimSpacesTabs(inputs_.providerKeyField).isEmpty())
        return;
    inputs_.savingKey = true;
    Q_EMIT changed();
    // The key is copied into the job, so the host can go on typing while it is being saved.
    options_.secrets([alive = alive_, self = this, typed = inputs_.providerKeyField] {
        const bool saved = tokenStore::save(typed, tokenStore::kimiAccount);
        onMain(alive, self, [saved, typed](ProducerTabModel& m) {
            m.inputs_.savingKey = false;
            // A refused write is silent: the typed key stays for another try.
            if (saved) {
                // Only what was saved leaves the field, not what was typed meanwhile.
                if (m.inputs_.providerKeyField == typed)
                    m.inputs_.providerKeyField.clear();
                m.inputs_.providerKeySaved = true;
                // An earlier test ran without this key, so its result no longer counts.
                m.resetConnState();
            }
            Q_EMIT m.changed();
        });
    });
}

void ProducerTabModel::removeKey()
{
    options_.secrets([] { tokenStore::remove(tokenStore::kimiAccount); });
    // Cleared at once, without waiting for the keyring job queued above.
    inputs_.providerKeySaved = false;
    Q_EMIT changed();
}

void ProducerTabModel::removeLegacyToken()
{
    options_.secrets([alive = alive_, self = this] {
        tokenStore::removeLegacyClaudeToken();
        // The row stays while the item does, as when it cannot be removed.
        const bool still = tokenStore::legacyClaudeTokenExists();
        onMain(alive, self, [still](ProducerTabModel& m) {
            m.inputs_.legacyTokenPresent = still;
            Q_EMIT m.changed();
        });
    });
}

void ProducerTabModel::testConnection()
{
    // Shares the rule with the button: no run while one is under way, without agent access, with
    // an empty command, or while the Claude Code it needs is missing.
    if (!state().testEnabled)
        return;
    const AppSettings& settings = runner_.store().settings();
    const QString claudeTemplate = agentProviders::commandTemplate(QStringLiteral("claude"));
    // Live asks run the stored command, so they must run the one that is tested.
    if (settings.agentKind == u"claude" && settings.agentCommand != claudeTemplate)
        changeSettings([&claudeTemplate](AppSettings& s) { s.agentCommand = claudeTemplate; });
    // Reads the store again, as the line above may just have changed the command.
    test_.run(producerTab::effectiveCommand(runner_.store().settings()));
}

void ProducerTabModel::setShowTestDetails(bool open)
{
    // Kept with the inputs and not in the settings, so the fold lasts as long as the model and is
    // not saved.
    inputs_.showTestDetails = open;
    Q_EMIT changed();
}

void ProducerTabModel::setShowAdvanced(bool open)
{
    inputs_.showAdvanced = open;
    Q_EMIT changed();
}

namespace {

void copyText(const QString& text)
{
    // Held in a local, so the session stays alive across both pasteboard calls.
    const std::shared_ptr<platform::UserSession> session = platform::currentUserSession();
    session->pasteboard().clearContents();
    session->pasteboard().setString(text);
}

} // namespace

void ProducerTabModel::copyRegisterCommand()
{
    copyText(producerSetup::mcpRegisterCommand());
}

void ProducerTabModel::copyServerPath()
{
    copyText(producerSetup::mcpServerPath());
}

void ProducerTabModel::copyClaude()
{
    copyText(QStringLiteral("claude"));
}

void ProducerTabModel::openTerminal()
{
    platform::SystemSettings::openTerminal();
}

void ProducerTabModel::getClaudeCode()
{
    platform::currentUserSession()->workspace().openUrl(QUrl(producerTab::claudeCodeUrl));
}

void ProducerTabModel::configEdited()
{
    Q_EMIT changed();
}

void ProducerTabModel::addCustomSkill(const SkillConfig& config)
{
    // The new skill is in memory only; saveAndTeach is what writes it to the settings. The cards
    // are rebuilt before changed() goes out, so the refresh meets the complete set.
    inputs_.configs.append(config);
    Q_EMIT configsReset();
    Q_EMIT changed();
}

void ProducerTabModel::setHostName(const QString& name)
{
    changeSettings([&name](AppSettings& s) { s.hostName = name; });
}

void ProducerTabModel::saveAndTeach()
{
    // One copy serves both steps, so the skills that are saved and the skills that are taught are
    // the same list.
    const QList<SkillConfig> configs = inputs_.configs;
    changeSettings([&configs](AppSettings& s) { s.producerSkills = configs; });
    const AppSettings& settings = runner_.store().settings();
    // Runs after the save, so a failure to write the files costs none of the host's edits; the
    // error appears in saveResult instead.
    const producerSetup::GenerateResult result = producerSetup::generate(
        configs, settings.hostName, QStringLiteral("workshop"), settings.producerAssets);
    inputs_.saveResult = producerTab::teachResult(result);
    Q_EMIT changed();
}

void ProducerTabModel::openFolder()
{
    platform::currentUserSession()->workspace().reveal(producerSetup::folderPath());
}

void ProducerTabModel::openVault()
{
    SettingsNav::shared().select(SettingsTabTag::vault);
}

} // namespace larkspan
