#pragma once

// Fakes shared by the router, runner and command-line tests: scriptable meeting engines, a
// recording interface and producer, in-memory user defaults, and a harness that wires an
// ActionRunner to them on a manual clock.

#include "engine/duplicate_guard.h"
#include "engine/meeting_platform.h"
#include "engine/platform_router.h"
#include "engine/preset_store.h"
#include "engine/result_records.h"
#include "platform/clock.h"
#include "platform/notifier_recording.h"
#include "platform/user_defaults.h"
#include "runner/action_runner.h"
#include "zoomlink/zoom_link.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <QHash>
#include <QSet>
#include <QStringList>

// Readable failures for the texts the tests compare.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace larkspan::testing {

// A meeting engine whose answers the test sets. Thread-safe: the runner calls it on the
// engine queue. With hold() set, send and perform wait until release().
class FakeEngine : public MeetingPlatform {
public:
    FakeEngine(QString id, QString name, QList<HostAction> supported);

    QString id() const override { return id_; }
    QString displayName() const override { return name_; }
    bool isAvailable() override;
    QList<HostAction> supportedActions() const override { return supported_; }
    EngineResult send(const QString& text, const QString& recipient, bool dryRun) override;
    EngineResult perform(HostAction action) override;
    bool stealsFocusOnSend() const override { return false; }

    struct Sent {
        QString text;
        QString recipient;
        bool dryRun = false;
        friend bool operator==(const Sent&, const Sent&) = default;
    };

    void setAvailable(bool value);
    void setSendResult(const EngineResult& result);
    void setPerformResult(const EngineResult& result);
    void hold();
    void release();
    // True once a held call has started and is waiting.
    bool waiting() const;

    QList<Sent> sent() const;
    QList<HostAction> performed() const;
    int availabilityAsks() const;

private:
    void waitIfHeld();

    const QString id_;
    const QString name_;
    const QList<HostAction> supported_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool available_ = false;
    bool held_ = false;
    bool waiting_ = false;
    EngineResult sendResult_ = EngineResult::success(QStringLiteral("Message sent"));
    EngineResult performResult_ = EngineResult::success(QStringLiteral("Done"));
    QList<Sent> sent_;
    QList<HostAction> performed_;
    int asks_ = 0;
};

std::shared_ptr<FakeEngine> makeFakeZoom();
std::shared_ptr<FakeEngine> makeFakeMeet();

// The two fakes as the router's engines, with a trust switch.
struct FakeEngines {
    std::shared_ptr<FakeEngine> zoom = makeFakeZoom();
    std::shared_ptr<FakeEngine> meet = makeFakeMeet();
    std::shared_ptr<std::atomic<bool>> trusted = std::make_shared<std::atomic<bool>>(true);

    FakeEngines();
    ~FakeEngines();
};

class RecordingInterface : public InterfaceHooks {
public:
    void showFailure(const QString& message) override;
    void showWarning(const QString& message) override;
    bool isVisible(const QString& windowId) override { return visible.contains(windowId); }
    bool isOpen(const QString& windowId) override { return open.contains(windowId); }
    void toggleQuickPanel(ActionRunner&) override { calls << QStringLiteral("toggleQuickPanel"); }
    void surfaceQuickPanel(ActionRunner&) override { calls << QStringLiteral("surfaceQuickPanel"); }
    void toggleCommandBar(ActionRunner&) override { calls << QStringLiteral("toggleCommandBar"); }
    void openPeopleFinder(const QString& query) override { calls << QStringLiteral("peopleFinder:") + query; }
    QStringList rebuildHotkeys(const HotkeyRequest& request) override;
    void replyToTerminate(bool quit) override { terminateReplies << quit; }

    QSet<QString> visible;
    QSet<QString> open;
    QStringList calls; // "red:<message>", "orange:<message>", …
    QList<HotkeyRequest> hotkeyRequests;
    QStringList refusedHotkeys;
    QList<bool> terminateReplies;
    // What the runner had published when the last banner went up (the finish order).
    QString lastStatusAtBanner;
    std::optional<ResultRecord> recordAtBanner;
    ActionRunner* runner = nullptr;
    ResultRecords* records = nullptr;
    QString watchedResultId;
};

class RecordingProducer : public ProducerHooks {
public:
    void meetingStarted(ActionRunner&) override { ++preflights; }
    std::optional<QString> writeLibrary(const QList<Asset>& assets) override
    {
        libraryWrites << assets;
        return libraryProblem;
    }
    int preflights = 0;
    QList<QList<Asset>> libraryWrites;
    std::optional<QString> libraryProblem; // what a library write answers
};

// Also notes the runner's last status at the moment of each post.
class OrderNotifier : public platform::RecordingNotifier {
public:
    void post(const platform::Notification& n) override
    {
        statusAtPost << (runner ? runner->lastStatus() : QString());
        RecordingNotifier::post(n);
    }
    ActionRunner* runner = nullptr;
    QStringList statusAtPost;
};

class MemoryUserDefaults : public UserDefaults {
public:
    QVariant value(const QString& key) const override { return values.value(key); }
    void setValue(const QString& key, const QVariant& value) override { values.insert(key, value); }
    void remove(const QString& key) override { values.remove(key); }
    QHash<QString, QVariant> values;
};

// A ZoomLink whose people the test sets (the shipped connection never has any).
class PeopleZoomLink : public ZoomLink {
public:
    void setParticipants(const QList<ZoomPerson>& people) { setPeople(people); }
    // The rest of what the connection publishes, for the views' tests.
    using ZoomLink::setInMeeting;
    using ZoomLink::setIsLinked;
    using ZoomLink::setPeople;
    using ZoomLink::setSpotlighted;
    using ZoomLink::setState;
    using ZoomLink::setWaiting;
};

// An ActionRunner on fakes: engines, interface, producer, notifier, user defaults, a manual
// clock for the guard, the records and every delayed main-thread step.
struct RunnerHarness {
    explicit RunnerHarness(bool withPresets = true);
    ~RunnerHarness();

    void makeRunner();
    // Lets every queued engine operation end and runs what they handed to the main thread.
    void settle();
    // Runs what is queued for the main thread now (without waiting for the engine queue).
    void pumpMain();
    QStringList logLines() const; // the activity log's lines, time stripped
    AppSettings settings() const { return store->settings(); }
    void changeSettings(const std::function<void(AppSettings&)>& change);

    ManualClock clock;
    DuplicateGuard guard { clock };
    ResultRecords records { [this] { return clock.wallNow().toMSecsSinceEpoch() / 1000.0; } };
    std::unique_ptr<PresetStore> store;
    PeopleZoomLink link;
    FakeEngines engines;
    std::shared_ptr<RecordingInterface> ui = std::make_shared<RecordingInterface>();
    // When set before makeRunner(), the runner talks to this interface instead of `ui` (a view
    // test hands it the real views' hooks).
    std::shared_ptr<InterfaceHooks> interface;
    std::shared_ptr<RecordingProducer> producer = std::make_shared<RecordingProducer>();
    std::shared_ptr<OrderNotifier> notifier = std::make_shared<OrderNotifier>();
    MemoryUserDefaults defaults;
    std::unique_ptr<ActionRunner> runner;
};

} // namespace larkspan::testing
