/*
 * Builds the runner around its services and carries each outcome back to whoever shows it.
 * Operations start on the main thread, mark their id as in flight and queue their work on the
 * engine's serial queue. That work ends in finish, which logs and records at once, then posts the
 * banner, the published state and the notification to the main thread as separate jobs. Those jobs
 * rely on posting order, so an id is marked before its work is queued. Published fields belong to
 * the main thread; the notification flag is atomic because the engine queue reads it too.
 */
#include "runner/action_runner.h"

#include "engine/duplicate_guard.h"
#include "engine/event_log.h"
#include "engine/preset_store.h"
#include "engine/result_records.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/user_defaults.h"
#include "zoomlink/zoom_link.h"

#include <condition_variable>
#include <mutex>
#include <QPointer>
#include <QTimer>

namespace larkspan {

namespace {

std::unique_ptr<ActionRunner>& sharedInstance()
{
    static std::unique_ptr<ActionRunner> instance;
    return instance;
}

ActionRunner::Services& installedServices()
{
    static ActionRunner::Services services;
    return services;
}

} // namespace

ActionRunner::ActionRunner()
    : ActionRunner(Services {})
{
}

ActionRunner::ActionRunner(Services services, QObject* parent)
    : QObject(parent)
{
    // The raw pointers used everywhere else are the same whether the service was handed in or made
    // here; only a service made here is owned. One handed in must outlive the runner.
    if (!services.store) {
        ownedStore_ = std::make_unique<PresetStore>();
        services.store = ownedStore_.get();
    }
    if (!services.defaults) {
        ownedDefaults_ = std::make_unique<SettingsUserDefaults>();
        services.defaults = ownedDefaults_.get();
    }
    store_ = services.store;
    defaults_ = services.defaults;
    guard_ = services.guard ? services.guard : &DuplicateGuard::shared();
    zoomLink_ = services.zoomLink ? services.zoomLink : &ZoomLink::shared();
    interface_ = services.interface ? services.interface : std::make_shared<NoInterfaceHooks>();
    producer_ = services.producer ? services.producer : std::make_shared<NoProducerHooks>();
    notifier_ = services.notifier ? services.notifier : platform::makeDesktopNotifier();
    records_ = services.records ? services.records : &ResultRecords::shared();
    clock_ = services.clock ? services.clock : &steadyClock();
    mainAfter_ = services.mainAfter;

    // Seeded before any operation can run, so the first finish sees the stored choice and not the
    // member's default of true.
    notificationsOn_.store(store_->settings().notifications);
    connect(store_, &PresetStore::settingsChanged, this,
        [this] { notificationsOn_.store(store_->settings().notifications); });
    followStore();

    showPanelWelcome_ = readWelcome(*defaults_);
    queue_ = std::make_unique<dispatch::SerialQueue>(QStringLiteral("larkspan.engine"));
}

void ActionRunner::followStore()
{
    // A failed save shows the failure banner once per spell, however many saves fail within it.
    auto followSaveProblem = [this] {
        const std::optional<QString>& problem = store_->saveProblem();
        // Problem, problem, none, problem gives two banners: the flag falls only when the store
        // reports no problem.
        if (problem && !saveFailureShown_)
            interface_->showFailure(saveFailureSentence(*problem));
        saveFailureShown_ = problem.has_value();
    };
    // The direct call after connecting catches a problem the store already had before the runner
    // listened.
    connect(store_, &PresetStore::saveProblemChanged, this, followSaveProblem);
    followSaveProblem();
    connect(store_, &PresetStore::notice, this, [this](const QString& message, bool failure) {
        if (failure)
            interface_->showFailure(message);
        else
            interface_->showWarning(message);
    });
    // Another program's messages may give other rows a hotkey; the menu, panel and tabs follow the
    // store's change signals themselves.
    connect(store_, &PresetStore::outsideChangeTaken, this, &ActionRunner::rebuildHotkeys);
}

ActionRunner::~ActionRunner()
{
    // Let queued operations end while every member they use still exists.
    queue_.reset();
}

ActionRunner& ActionRunner::shared()
{
    // Nothing locks this check, so first use belongs on the main thread. The services are copied
    // at that moment; installing others later leaves an existing runner as it is.
    auto& instance = sharedInstance();
    if (!instance)
        instance = std::make_unique<ActionRunner>(installedServices(), nullptr);
    return *instance;
}

void ActionRunner::installServices(Services services)
{
    installedServices() = std::move(services);
}

void ActionRunner::resetForTests()
{
    // The next shared() starts from empty services, and so from the application's own
    // collaborators, unless installServices is called first.
    sharedInstance().reset();
    installedServices() = {};
}

bool ActionRunner::readWelcome(UserDefaults& defaults)
{
    // Moves the flag to its present key once. With only the older key set to true, the new key
    // becomes true and the older one goes; when the new key exists, its value wins and the older
    // key is left alone.
    if (!defaults.contains(welcomeKey) && defaults.contains(olderWelcomeKey)) {
        defaults.setValue(welcomeKey, defaults.value(olderWelcomeKey).toBool());
        defaults.remove(olderWelcomeKey);
    }
    return defaults.value(welcomeKey).toBool();
}

// ---- published state

void ActionRunner::setLastStatus(const QString& value)
{
    if (lastStatus_ == value)
        return;
    lastStatus_ = value;
    Q_EMIT lastStatusChanged();
}

void ActionRunner::setLastResult(const std::optional<LastResult>& value)
{
    // Equality covers the time as well, so the same operation succeeding again later still counts
    // as a change.
    if (lastResult_ == value)
        return;
    lastResult_ = value;
    Q_EMIT lastResultChanged();
}

void ActionRunner::setShowPanelWelcome(bool value)
{
    // Written even when the value in memory already matches, so that the stored flag holds an
    // explicit choice; only the signal depends on a change.
    defaults_->setValue(welcomeKey, value);
    if (showPanelWelcome_ == value)
        return;
    showPanelWelcome_ = value;
    Q_EMIT showPanelWelcomeChanged();
}

void ActionRunner::dismissPanelWelcome()
{
    setShowPanelWelcome(false);
}

void ActionRunner::setAvailableUpdate(const QVariant& value)
{
    availableUpdate_ = value;
    Q_EMIT availableUpdateChanged();
}

// ---- queues

void ActionRunner::onMain(std::function<void()> work)
{
    // Queued even when called on the main thread, so work never runs inside the caller and keeps
    // its posting order. Qt drops jobs still pending when the runner is destroyed.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

dispatch::Cancellable ActionRunner::mainAfter(double seconds, dispatch::Work work)
{
    // A timer may outlive the runner. The check wraps the work before either scheduler gets it, so
    // an injected one is covered too.
    QPointer<ActionRunner> self(this);
    auto guarded = [self, work = std::move(work)] {
        if (self)
            work();
    };
    if (mainAfter_)
        return mainAfter_(seconds, std::move(guarded));
    return dispatch::main().after(seconds, std::move(guarded));
}

void ActionRunner::waitForEngineQueue()
{
    std::mutex mutex;
    std::condition_variable done;
    bool reached = false;
    // On a serial queue this marker runs after everything queued before it. Main-thread jobs
    // posted by those operations may still be pending when the wait ends.
    queue_->async([&] {
        // Notifying under the lock keeps the waiter from returning, and destroying these locals,
        // while notify_one still uses them.
        std::lock_guard lock(mutex);
        reached = true;
        done.notify_one();
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return reached; });
}

void ActionRunner::markInFlight(const QString& plain)
{
    // Always a hop, even from the main thread: the finish removes the id through the same
    // queue, so the insertion is applied first.
    onMain([this, plain] {
        if (inFlight_.contains(plain))
            return;
        inFlight_.insert(plain);
        Q_EMIT inFlightChanged();
    });
}

void ActionRunner::restampForStreamDeck(const QString& plain)
{
    // Runs behind the insertion posted by an earlier press, so the check below sees that press as
    // running.
    onMain([this, plain] {
        // A running operation records its own outcome.
        if (inFlight_.contains(plain))
            return;
        if (auto previous = records_->result(plain))
            records_->record(plain, previous->ok, previous->message);
        else
            records_->record(plain, true, QStringLiteral("Ignored repeat press"));
    });
}

// ---- the common finish

platform::Notification finishNotification(const EngineResult& result, const std::optional<QString>& label,
    bool notifyAsWarning, const QString& warningTitle)
{
    // Success is tested first, so the warning flag matters for failures only. A failure labelled
    // "Spotlight" reads "Spotlight didn't go through" and sounds; as a warning it takes the
    // warning title and stays silent.
    platform::Notification n;
    n.identifier = text::newUuid();
    if (result.ok)
        n.title = label ? QStringLiteral("✓ ") + *label : QStringLiteral("✓ Done");
    else if (notifyAsWarning)
        n.title = warningTitle;
    else
        n.title = label ? *label + QStringLiteral(" didn't go through")
                        : QStringLiteral("That didn't go through");
    n.body = result.message;
    n.category = result.ok ? QStringLiteral("ok") : QStringLiteral("failure");
    const bool loudFailure = !result.ok && !notifyAsWarning;
    n.sound = loudFailure;
    n.timeSensitive = loudFailure;
    return n;
}

void ActionRunner::finish(
    const QString& logId, const QString& plain, const EngineResult& result, const FinishOptions& options)
{
    eventLog::log(
        logId, result.ok ? QStringLiteral("OK") : QStringLiteral("FAIL"), result.code, result.message);
    records_->record(plain, result.ok, result.message);

    // A failure gets a banner unless it is a warning without alwaysBanner. An ordinary failure is
    // still held back below while the Quick Panel or onboarding is showing, which is looked up
    // when the job runs and not when the operation ended.
    if (!result.ok && !(options.notifyAsWarning && !options.alwaysBanner)) {
        onMain([this, message = result.message, warning = options.notifyAsWarning,
                   always = options.alwaysBanner] {
            if (!always
                && (interface_->isVisible(quickPanelWindowId) || interface_->isOpen(onboardingWindowId)))
                return;
            if (warning)
                interface_->showWarning(message);
            else
                interface_->showFailure(message);
        });
    }

    onMain([this, plain, result] { applyFinishedState(plain, result); });

    // Read now, not from the settings that travelled with the operation: turning
    // notifications on while a send runs makes that send notify.
    if (notificationsOn_.load()) {
        // The notification is built here, while the caller's result and options still exist; the
        // job carries its own copy.
        onMain([this,
                   n = finishNotification(result, options.label, options.notifyAsWarning,
                       options.warningTitle)] { notifier_->post(n); });
    }
}

void ActionRunner::applyFinishedState(const QString& plain, const EngineResult& result)
{
    // One reading serves both the status time and the last result, so the two agree.
    const QDateTime now = clock_->wallNow();
    lastStatus_ = result.message;
    // Each field is set just before its own signal. A directly connected slot here still reads the
    // previous time, engine result and in-flight set; lastResultChanged comes after all of them.
    // Unlike setLastStatus, this also signals for an unchanged text.
    Q_EMIT lastStatusChanged();
    lastStatusAt_ = now;
    Q_EMIT lastStatusAtChanged();
    lastEngineResult_ = result;
    Q_EMIT lastEngineResultChanged();
    // Input refused before it was queued was never marked, so nothing is removed and no signal
    // goes out.
    if (inFlight_.remove(plain))
        Q_EMIT inFlightChanged();
    lastResult_ = LastResult { plain, result.ok, now };
    Q_EMIT lastResultChanged();
    if (result.ok) {
        if (!justSucceeded_) {
            justSucceeded_ = true;
            Q_EMIT justSucceededChanged();
        }
        // Each success resets the flash 1.2 s after itself; a later one does not postpone it.
        mainAfter(1.2, [this] {
            // With successes at 0 s and 1.0 s, the first timer ends the flash at 1.2 s and the
            // second finds it off at 2.2 s. A further success at 1.5 s would light it again, and
            // that second timer would end it at 2.2 s, not 2.7 s.
            if (!justSucceeded_)
                return;
            justSucceeded_ = false;
            Q_EMIT justSucceededChanged();
        });
    }
}

} // namespace larkspan
