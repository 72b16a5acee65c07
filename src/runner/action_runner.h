#pragma once

#include "engine/app_settings.h"
#include "engine/asset.h"
#include "engine/engine_result.h"
#include "engine/host_action.h"
#include "platform/dispatch.h"
#include "platform/notifier.h"
#include "runner/interface_hooks.h"
#include "zoomlink/person_match.h"
#include "zoomlink/zoom_person.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace larkspan {

class Clock;
class DuplicateGuard;
class PresetStore;
class ResultRecords;
class UserDefaults;
class ZoomLink;

// The outcome the panels flash: which operation, whether it worked, when.
struct LastResult {
    QString id;
    bool ok = false;
    QDateTime at;

    friend bool operator==(const LastResult&, const LastResult&) = default;
};

// The collaborators of the runner. Every empty one gets the application's own.
struct ActionRunnerServices {
    PresetStore* store = nullptr; // null: the runner makes and owns a new store
    DuplicateGuard* guard = nullptr;
    ZoomLink* zoomLink = nullptr;
    std::shared_ptr<InterfaceHooks> interface;
    std::shared_ptr<ProducerHooks> producer;
    std::shared_ptr<platform::Notifier> notifier;
    UserDefaults* defaults = nullptr;
    ResultRecords* records = nullptr; // the endpoint's shared result records when none
    Clock* clock = nullptr; // the wall time of published results
    // Runs work on the main thread after a delay: the success flash reset, the quit
    // deadline, the library write.
    std::function<dispatch::Cancellable(double seconds, dispatch::Work)> mainAfter;
};

// How the common finish words and shows one outcome.
struct FinishOptions {
    std::optional<QString> label;
    bool notifyAsWarning = false;
    bool alwaysBanner = false;
    QString warningTitle;

    static FinishOptions labelled(const QString& label) { return { label, false, false, {} }; }
};

// The one front through which every trigger reaches a meeting: saved messages, host controls,
// free text, vault items and person actions. Public operations are called on the main thread
// and return at once; engine work runs one operation at a time on the serial queue
// "larkspan.engine", and every outcome is reported the same way by the common finish (activity
// log, endpoint result record, failure banner, published state, notification).
class ActionRunner : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastStatus READ lastStatus WRITE setLastStatus NOTIFY lastStatusChanged)
    Q_PROPERTY(QString platformStatus READ platformStatus NOTIFY platformStatusChanged)
    Q_PROPERTY(bool meetingLive READ meetingLive NOTIFY meetingLiveChanged)
    Q_PROPERTY(bool axTrusted READ axTrusted NOTIFY axTrustedChanged)
    Q_PROPERTY(QSet<QString> inFlight READ inFlight NOTIFY inFlightChanged)
    Q_PROPERTY(std::optional<larkspan::LastResult> lastResult READ lastResult WRITE setLastResult NOTIFY
            lastResultChanged)
    Q_PROPERTY(std::optional<QDateTime> lastStatusAt READ lastStatusAt NOTIFY lastStatusAtChanged)
    Q_PROPERTY(bool justSucceeded READ justSucceeded NOTIFY justSucceededChanged)
    Q_PROPERTY(
        bool showPanelWelcome READ showPanelWelcome WRITE setShowPanelWelcome NOTIFY showPanelWelcomeChanged)
    Q_PROPERTY(
        QVariant availableUpdate READ availableUpdate WRITE setAvailableUpdate NOTIFY availableUpdateChanged)
    Q_PROPERTY(std::optional<larkspan::EngineResult> lastEngineResult READ lastEngineResult NOTIFY
            lastEngineResultChanged)
    Q_PROPERTY(QStringList hotkeyConflicts READ hotkeyConflicts NOTIFY hotkeyConflictsChanged)

public:
    using Services = ActionRunnerServices;

    static inline const QString welcomeKey = QStringLiteral("larkspan.showPanelWelcome");
    static inline const QString olderWelcomeKey = QStringLiteral("vl.showPanelWelcome");

    ActionRunner();
    explicit ActionRunner(Services services, QObject* parent = nullptr);
    ~ActionRunner() override;

    // The application's one runner, made on first use on the main thread with the services
    // installed beforehand.
    static ActionRunner& shared();
    static void installServices(Services services);
    static void resetForTests();

    PresetStore& store() const { return *store_; }
    // The interface the runner reports to; views reach the Quick Panel and the window registry
    // through it as well.
    InterfaceHooks& interfaceHooks() const { return *interface_; }

    // ---- published state (main thread)
    QString lastStatus() const { return lastStatus_; }
    void setLastStatus(const QString& value);
    QString platformStatus() const { return platformStatus_; }
    bool meetingLive() const { return meetingLive_; }
    bool axTrusted() const { return axTrusted_; }
    QSet<QString> inFlight() const { return inFlight_; }
    std::optional<LastResult> lastResult() const { return lastResult_; }
    void setLastResult(const std::optional<LastResult>& value);
    std::optional<QDateTime> lastStatusAt() const { return lastStatusAt_; }
    bool justSucceeded() const { return justSucceeded_; }
    bool showPanelWelcome() const { return showPanelWelcome_; }
    // Also writes the user-defaults flag (the first-run window's end sets it true).
    void setShowPanelWelcome(bool value);
    QVariant availableUpdate() const { return availableUpdate_; }
    void setAvailableUpdate(const QVariant& value);
    std::optional<EngineResult> lastEngineResult() const { return lastEngineResult_; }
    QStringList hotkeyConflicts() const { return hotkeyConflicts_; }
    // The desktop offers no global hotkeys at all (changes with hotkeyConflictsChanged).
    bool hotkeysUnavailable() const { return hotkeysUnavailable_; }
    bool terminateReplied() const { return terminateReplied_; }
    bool refreshInFlight() const { return refreshInFlight_; }

    QString panelComboText() const;
    QString barComboText() const;

    // ---- operations (main thread; each returns at once)
    void sendPreset(const QString& id, bool dryRun = false, bool force = false);
    void run(HostAction action);
    // What a Quick Panel row or its hotkey does: sends its preset or runs its host action; a row
    // that names neither does nothing.
    void fire(const QuickItem& item);
    void sendFreeText(const QString& text);
    void sendVault(const Asset& asset);

    static QString personKey(const ZoomPerson& person);
    void admit(const ZoomPerson& person);
    void turnAway(const ZoomPerson& person);
    void spotlight(const ZoomPerson& person);
    void unspotlight(const ZoomPerson& person);
    personMatch::Resolution spotlight(const QString& named);

    void refreshPlatformStatus();
    void rebuildHotkeys();
    // Stores the vault and saves it; answers why presets.json does not hold it (a failed write,
    // in the system's words), or none when it does.
    std::optional<QString> commitVault(const QList<Asset>& assets);
    // The same for an editor that writes on every keystroke: the file follows a moment later,
    // written off the main thread (PresetStore::saveSoon).
    void commitVaultEdit(const QList<Asset>& assets);
    void drainThenReply();
    void dismissPanelWelcome();

    // Waits until every operation queued so far on the engine queue has finished (tests and
    // the quit path only; never from the engine queue itself).
    void waitForEngineQueue();

Q_SIGNALS:
    void lastStatusChanged();
    void platformStatusChanged();
    void meetingLiveChanged();
    void axTrustedChanged();
    void inFlightChanged();
    void lastResultChanged();
    void lastStatusAtChanged();
    void justSucceededChanged();
    void showPanelWelcomeChanged();
    void availableUpdateChanged();
    void lastEngineResultChanged();
    void hotkeyConflictsChanged();

private:
    void followStore();
    void storeVault(const QList<Asset>& assets);
    struct Delivery {
        EngineResult result;
        std::optional<QString> route;
    };

    Delivery deliver(const QString& text, const AppSettings& settings, bool dryRun) const;
    void finish(
        const QString& logId, const QString& plain, const EngineResult& result, const FinishOptions& options);
    void markInFlight(const QString& plain);
    void restampForStreamDeck(const QString& plain);
    void act(const ZoomPerson& person, const QString& verb, const QString& label,
        EngineResult (ZoomLink::*call)(const ZoomPerson&) const);
    void applyFinishedState(const QString& plain, const EngineResult& result);
    void applyProbe(const QString& status, bool live, bool trusted);
    void replyToTerminate();
    // Queued work on the main thread, dropped should the runner be gone by then.
    void onMain(std::function<void()> work);
    dispatch::Cancellable mainAfter(double seconds, dispatch::Work work);
    static bool readWelcome(UserDefaults& defaults);

    std::unique_ptr<PresetStore> ownedStore_;
    std::unique_ptr<UserDefaults> ownedDefaults_;
    PresetStore* store_ = nullptr;
    DuplicateGuard* guard_ = nullptr;
    ZoomLink* zoomLink_ = nullptr;
    std::shared_ptr<InterfaceHooks> interface_;
    std::shared_ptr<ProducerHooks> producer_;
    std::shared_ptr<platform::Notifier> notifier_;
    UserDefaults* defaults_ = nullptr;
    ResultRecords* records_ = nullptr;
    Clock* clock_ = nullptr;
    std::function<dispatch::Cancellable(double, dispatch::Work)> mainAfter_;

    // Mirrors the stored "notifications" flag for the finish, which runs on the engine queue;
    // the main thread updates it on every settings change.
    std::atomic<bool> notificationsOn_ { true };

    QString lastStatus_;
    QString platformStatus_ = QStringLiteral("Checking for meetings…");
    bool meetingLive_ = false;
    bool axTrusted_ = true;
    QSet<QString> inFlight_;
    std::optional<LastResult> lastResult_;
    std::optional<QDateTime> lastStatusAt_;
    bool justSucceeded_ = false;
    bool showPanelWelcome_ = false;
    QVariant availableUpdate_;
    std::optional<EngineResult> lastEngineResult_;
    bool terminateReplied_ = false;
    QStringList hotkeyConflicts_;
    bool hotkeysUnavailable_ = false;
    bool refreshInFlight_ = false;
    bool saveFailureShown_ = false;
    std::unique_ptr<dispatch::SerialQueue> queue_;
    std::optional<dispatch::Cancellable> libraryWrite_;
};

// The notification a finished operation posts: title from the label (or the warning title),
// the message as body, "ok"/"failure", and sound and urgency for failures that are no warning.
platform::Notification finishNotification(const EngineResult& result, const std::optional<QString>& label,
    bool notifyAsWarning, const QString& warningTitle);

} // namespace larkspan
