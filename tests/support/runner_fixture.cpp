/*
 * Implements the scriptable engines, the recording interface and the harness that joins them to an
 * ActionRunner. Tests set answers and read records on their own thread while the runner calls the
 * engines on its queue, so one mutex guards each engine's changing state. The harness installs the
 * fakes in the router, fills the store and then builds the runner. To see results, a test advances
 * the clock for delayed steps and settles the harness, which drains the engine queue and the
 * events posted to the main thread.
 */
#include "runner_fixture.h"

#include "engine/event_log.h"
#include "producer/agent_presence.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>

namespace larkspan::testing {

FakeEngine::FakeEngine(QString id, QString name, QList<HostAction> supported)
    : id_(std::move(id))
    , name_(std::move(name))
    , supported_(std::move(supported))
{
}

bool FakeEngine::isAvailable()
{
    std::lock_guard lock(mutex_);
    ++asks_;
    return available_;
}

// Returns at once unless held. While it waits, the mutex is free, so the test can still call
// waiting(), change the answer or release the engine.
void FakeEngine::waitIfHeld()
{
    std::unique_lock lock(mutex_);
    waiting_ = held_;
    released_.wait(lock, [this] { return !held_; });
    waiting_ = false;
}

EngineResult FakeEngine::send(const QString& text, const QString& recipient, bool dryRun)
{
    // The wait must come before the lock: it takes the same mutex, which is not recursive. The
    // answer is read afterwards, so a result set during a hold is the one returned.
    waitIfHeld();
    std::lock_guard lock(mutex_);
    sent_ << Sent { text, recipient, dryRun };
    return sendResult_;
}

EngineResult FakeEngine::perform(HostAction action)
{
    waitIfHeld();
    std::lock_guard lock(mutex_);
    performed_ << action;
    return performResult_;
}

void FakeEngine::setAvailable(bool value)
{
    std::lock_guard lock(mutex_);
    available_ = value;
}

void FakeEngine::setSendResult(const EngineResult& result)
{
    std::lock_guard lock(mutex_);
    sendResult_ = result;
}

void FakeEngine::setPerformResult(const EngineResult& result)
{
    std::lock_guard lock(mutex_);
    performResult_ = result;
}

void FakeEngine::hold()
{
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeEngine::release()
{
    {
        // The lock ends before the notification, so a woken call can take the mutex straight away.
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

bool FakeEngine::waiting() const
{
    std::lock_guard lock(mutex_);
    return waiting_;
}

QList<FakeEngine::Sent> FakeEngine::sent() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

QList<HostAction> FakeEngine::performed() const
{
    std::lock_guard lock(mutex_);
    return performed_;
}

int FakeEngine::availabilityAsks() const
{
    std::lock_guard lock(mutex_);
    return asks_;
}

std::shared_ptr<FakeEngine> makeFakeZoom()
{
    return std::make_shared<FakeEngine>(
        QStringLiteral("zoom"), QStringLiteral("Zoom"), hostAction::offered());
}

std::shared_ptr<FakeEngine> makeFakeMeet()
{
    // Supports no host actions, unlike the Zoom fake, which takes the whole offered list.
    return std::make_shared<FakeEngine>(
        QStringLiteral("meet"), QStringLiteral("Google Meet"), QList<HostAction> {});
}

FakeEngines::FakeEngines()
{
    platformRouter::EngineFactory f;
    // The factories hold shared copies and hand out the same engine each time, so what a test sets
    // on its fake is what the router sees.
    f.makeZoom = [z = zoom] { return z; };
    f.makeMeet = [m = meet] { return m; };
    f.meetDiagnose = [] { return QStringLiteral("browser: none\nin call: no"); };
    f.isTrusted = [t = trusted] { return t->load(); };
    platformRouter::installFactory(std::move(f));
}

FakeEngines::~FakeEngines()
{
    // The factory is global to the program; left installed, these fakes would serve the next test.
    platformRouter::resetForTests();
}

void RecordingInterface::showFailure(const QString& message)
{
    calls << QStringLiteral("red:") + message;
    // The status and the record are copied now, because the runner may change both after the
    // banner; either source may be unset.
    if (runner)
        lastStatusAtBanner = runner->lastStatus();
    recordAtBanner = records ? records->result(watchedResultId) : std::nullopt;
}

void RecordingInterface::showWarning(const QString& message)
{
    calls << QStringLiteral("orange:") + message;
    if (runner)
        lastStatusAtBanner = runner->lastStatus();
    recordAtBanner = records ? records->result(watchedResultId) : std::nullopt;
}

QStringList RecordingInterface::rebuildHotkeys(const HotkeyRequest& request)
{
    hotkeyRequests << request;
    return refusedHotkeys;
}

RunnerHarness::RunnerHarness(bool withPresets)
{
    link.start();
    store = std::make_unique<PresetStore>(clock, PresetStore::Locations::standard());
    if (withPresets) {
        // One text is padded with spaces and one is only whitespace, so trimming and empty
        // messages can be exercised.
        store->setPresets({
            { QStringLiteral("hello"), QStringLiteral("Hello"), QStringLiteral("  Hi all 👋🏽 ") },
            { QStringLiteral("blank"), QStringLiteral("Blank"), QStringLiteral(" \n ") },
            { QStringLiteral("break"), QStringLiteral("Break"), QStringLiteral("Ten minute break") },
        });
    }
    // Engines start unavailable, so by default only Zoom can be chosen; Meet needs a test to
    // switch it on.
    engines.zoom->setAvailable(true);
    makeRunner();
}

RunnerHarness::~RunnerHarness()
{
    // Held calls are let go first: settling waits for the engine queue, which a held call would
    // block for good.
    engines.zoom->release();
    engines.meet->release();
    // The work the test's windows started on the global pool (a look for the agent, the keyring)
    // ends here, and what it and the runner's queue handed to the main thread runs while the
    // runner still lives: delivered later, it would reach a runner that is gone, or the next test.
    if (!QThreadPool::globalInstance()->waitForDone(30000))
        ADD_FAILURE() << "work on the global pool still runs 30 s after the test";
    if (runner)
        settle();
    runner.reset();
    QCoreApplication::sendPostedEvents();
    // What those looks recorded for the whole program goes with the test.
    agentPresence::setClaudeFound(std::nullopt);
}

void RunnerHarness::makeRunner()
{
    // The old runner goes before the new one is built, so the two never share the store and the
    // link. The interface and notifier keep a stale pointer until they are rewired below.
    runner.reset();
    ActionRunner::Services s;
    s.store = store.get();
    s.guard = &guard;
    s.zoomLink = &link;
    s.interface = interface ? interface : std::shared_ptr<InterfaceHooks>(ui);
    s.producer = producer;
    s.notifier = notifier;
    s.defaults = &defaults;
    s.records = &records;
    s.clock = &clock;
    s.mainAfter = [this](double seconds, dispatch::Work work) {
        dispatch::Cancellable handle;
        // The work keeps a copy of the returned handle: cancelled before its time comes, it is
        // skipped when the clock gets there.
        clock.schedule(seconds, [handle, work = std::move(work)] {
            if (!handle.isCancelled())
                work();
        });
        return handle;
    };
    runner = std::make_unique<ActionRunner>(s, nullptr);
    ui->runner = runner.get();
    ui->records = &records;
    notifier->runner = runner.get();
}

void RunnerHarness::pumpMain()
{
    // Only delivers what is already posted; an engine call still running can post after the last
    // pass.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
}

void RunnerHarness::settle()
{
    // Posted work may queue engine operations, so it runs before the wait; the second pump
    // delivers their results. Needs a live runner.
    pumpMain();
    runner->waitForEngineQueue();
    pumpMain();
}

QStringList RunnerHarness::logLines() const
{
    QStringList lines;
    for (const QString& line : eventLog::tail(1000))
        lines << line.section(u'\t', 1);
    return lines;
}

void RunnerHarness::changeSettings(const std::function<void(AppSettings&)>& change)
{
    // Edits a copy and stores it whole, so the change goes through the store's own setter.
    AppSettings s = store->settings();
    change(s);
    store->setSettings(s);
}

} // namespace larkspan::testing
