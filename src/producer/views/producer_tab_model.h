#pragma once

// The AI Producer tab apart from its widgets: the tab's own state, every action it offers, and
// one pure function that turns the settings, the connection test and that state into what the
// tab shows.

#include "engine/app_settings.h"
#include "engine/skill_config.h"
#include "platform/dispatch.h"
#include "producer/agent_registration.h"
#include "producer/producer_setup.h"

#include <functional>
#include <memory>
#include <optional>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace larkspan {

class ActionRunner;
class ProducerTestRun;

// What the tab's view-model observes; it lives as long as the tab's view.
struct ProducerTabInputs {
    QList<SkillConfig> configs;
    std::optional<bool> claudeInstalled;
    std::optional<bool> mcpRegistered;
    bool registering = false;
    QString registerMessage;
    QString saveResult;
    bool legacyTokenPresent = false;
    bool showTestDetails = false;
    bool showAdvanced = false;
    QString providerKeyField;
    bool providerKeySaved = false;
    bool savingKey = false; // a save is on its way to the keyring
    // The desktop gives Larkspan global hotkeys: only then do texts name the ask bar's combination.
    bool globalHotkeys = true;
};

// What the connection test publishes, as a copy.
struct ProducerTestSnapshot {
    QString state = QStringLiteral("untested");
    QString detail;
    QString stderrLog;
    bool needsLogin = false;
    std::optional<bool> webResearchOK;
};

enum class StatusMark { check, circle, cross, spinner };

struct ProducerTabState {
    // ---- readiness banner
    bool ready = false;
    QString readyTitle; // "Ready for live asks"
    QString readySubtitle; // "Press <combo> during a meeting.", or the command to bind
    QString progress; // "<done> of <steps> steps done"
    struct Row {
        QString title;
        QString detail; // only for a step not done
        bool done = false;
    };
    QList<Row> rows;

    // ---- step 1
    bool agentAccess = false;
    int kindIndex = -1; // position in the provider list; -1 when none has the stored id
    QString kindCaption;
    bool showKeyBox = false;
    bool keySaved = false;
    bool keySaveEnabled = false;
    bool agentMissing = false; // the "No AI agent found" form of the agent row
    QString agentMissingTitle; // its first line
    StatusMark agentMark = StatusMark::circle;
    bool agentChecking = false;
    bool showRegistration = false;
    StatusMark registrationMark = StatusMark::circle;
    bool registrationChecking = false;
    bool offerRegister = false;
    QString registerTitle; // "Register for me" or "Registering…"
    bool registerEnabled = true;
    QString registerMessage;
    QString serverPath;
    QString customCommand;
    bool showRunsLine = false;
    QString runsLabel; // "<combo> runs:", or "An ask runs:" without global hotkeys
    QString runsCommand;
    QStringList missingTools;
    StatusMark testMark = StatusMark::circle;
    QString testHeadline;
    bool headlineIsFailure = false;
    QString testSubline;
    bool sublineIsWarning = false;
    bool showTestDetails = false; // the "Show details" disclosure is offered
    QString stderrLog;
    QString testButtonTitle;
    bool testEnabled = false;
    bool showAccessWarning = false;
    bool showLoginHelp = false;
    bool showLegacyRow = false;

    // ---- steps 2 and 3
    bool teachingEnabled = false;
    QString hostName;
    QString vaultLine;
    QString saveResult;
    bool practiceOpen = false;
};

namespace producerTab {

// The command the test runs and the "runs:" line shows: the "claude" template, built afresh, for
// the "claude" kind, else the stored command.
QString effectiveCommand(const AppSettings& settings);

ProducerTabState view(const AppSettings& settings, const ProducerTestSnapshot& test,
    const ProducerTabInputs& state, const QString& barCombo);

// The first space-separated piece of a full name, empty when there is none.
QString firstName(const QString& fullName);

// The line after "Save & teach my producer".
QString teachResult(const producerSetup::GenerateResult& result);

inline const QString claudeCodeUrl
    = QStringLiteral("https://docs.anthropic.com/en/docs/claude-code/overview");

} // namespace producerTab

// The tab's state and actions. Settings changes go into the runner's store and are saved at
// once; detection and registration run their commands on a background queue and hand each
// answer back to the main thread as soon as its command ends.
class ProducerTabModel : public QObject {
    Q_OBJECT
public:
    struct Options {
        agentRegistration::ShellRun run; // empty: the login shell
        std::function<void(dispatch::Work)> background; // empty: the global queue
        std::function<QString()> fullName; // empty: the system's record of the user
        // Where the keyring is asked (it may wait for a person to answer its own dialog, so
        // never the main thread); empty: the global queue.
        std::function<void(dispatch::Work)> secrets;
    };

    ProducerTabModel(ActionRunner& runner, ProducerTestRun& test);
    ProducerTabModel(ActionRunner& runner, ProducerTestRun& test, Options options, QObject* parent = nullptr);
    ~ProducerTabModel() override;

    ProducerTabState state() const;
    const ProducerTabInputs& inputs() const { return inputs_; }
    ProducerTestSnapshot testSnapshot() const;
    ActionRunner& runner() const { return runner_; }

    // Each time the tab comes on screen.
    void onShown();
    void detect();
    void registerForMe();

    void setAgentAccess(bool on);
    void chooseKind(const QString& kind);
    void editCustomCommand(const QString& command);
    void repair();
    void resetConnState();

    void setProviderKeyField(const QString& text);
    void saveKey();
    void removeKey();
    void removeLegacyToken();

    void testConnection();
    void setShowTestDetails(bool open);
    void setShowAdvanced(bool open);

    void copyRegisterCommand();
    void copyServerPath();
    void copyClaude();
    void openTerminal();
    void getClaudeCode();

    // ---- steps 2 and 3
    QList<SkillConfig>& configs() { return inputs_.configs; }
    // A card edited its skill in place.
    void configEdited();
    void addCustomSkill(const SkillConfig& config);
    void setHostName(const QString& name);
    void saveAndTeach();
    void openFolder();
    void openVault();

Q_SIGNALS:
    void changed();
    // The list of skills changed in length (a card to add or the list reloaded).
    void configsReset();

private:
    template <typename Change> void changeSettings(Change change);
    // Runs on the main thread when the model still exists then.
    static void onMain(
        std::shared_ptr<bool> alive, ProducerTabModel* self, std::function<void(ProducerTabModel&)> work);

    ActionRunner& runner_;
    ProducerTestRun& test_;
    Options options_;
    ProducerTabInputs inputs_;
    // Cleared on the main thread when the model goes; answers arriving later are dropped.
    std::shared_ptr<bool> alive_;
};

} // namespace larkspan
