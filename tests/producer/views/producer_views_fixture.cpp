/*
 * Lets producer tab tests run without real processes, threads or keyrings. Started processes are
 * recorded and ended by hand, background jobs wait in a list until a test runs them, and secrets
 * and session go to in-memory doubles installed for the fixture's lifetime. Finished tests write
 * their connection state through the settings to the store, where savedSettings can read it back.
 */
#include "producer_views_fixture.h"

#include "engine/preset_store.h"
#include "producer/agent_presence.h"
#include "producer/token_store.h"

#include <QCoreApplication>

namespace larkspan::testing {

// Nothing is launched: the exit handler is kept until exit is called for this entry's index, in
// order of starting.
platform::Launch RecordingProcessRunner::start(const platform::ProcessSpec& spec, ExitHandler onExit)
{
    auto child = std::make_shared<Child>();
    started.push_back({ spec, std::move(onExit), child });
    return { child, {} };
}

void RecordingProcessRunner::exit(size_t index, int status, const QByteArray& out, const QByteArray& err)
{
    Started& entry = started.at(index);
    // Cleared before the handler runs, so the handler already sees the child as ended.
    entry.child->running = false;
    entry.onExit({ status, false, out, err });
}

QString RecordingProcessRunner::command(size_t index) const
{
    // The third argument holds the command text; value gives an empty string if there are fewer.
    return started.at(index).spec.arguments.value(2);
}

// Delivers posted events only, so no timer fires and nothing waits.
void pumpMain()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
}

TabFixture::TabFixture()
{
    // Each tab starts from the defaults, whatever an earlier fixture of the same test saved.
    h.changeSettings([](AppSettings& s) { s = AppSettings(); });
    agentPresence::setClaudeFound(std::nullopt);
    platform::installSecretStore(secrets);
    platform::installUserSession(session);
    ProducerTestRun::Options options;
    options.runner = &processes;
    options.shell = QStringLiteral("/bin/sh");
    // Drops delayed callbacks, so a test run never times out by itself.
    options.after = [](double, std::function<void()>) {};
    options.readKey = [](std::function<void(std::optional<QString>)> done) {
        done(tokenStore::load(tokenStore::kimiAccount));
    };
    test = std::make_unique<ProducerTestRun>(options);
    test->saveConnection = [this](const QString& state, const QString& detail) {
        setSettings([&](AppSettings& s) {
            s.agentConnState = state;
            s.agentConnDetail = detail;
        });
        h.store->save();
    };
}

TabFixture::~TabFixture()
{
    // Resets the process-wide state, leaving no pointer to this fixture's members.
    agentPresence::setClaudeFound(std::nullopt);
    platform::installSecretStore(nullptr);
    platform::installUserSession(nullptr);
}

std::unique_ptr<ProducerTabModel> TabFixture::makeModel(agentRegistration::ShellRun run)
{
    ProducerTabModel::Options options;
    options.run = std::move(run);
    options.background = [this](dispatch::Work work) { jobs.push_back(std::move(work)); };
    options.fullName = [this] { return fullName; };
    options.secrets = [](dispatch::Work work) { work(); };
    auto model = std::make_unique<ProducerTabModel>(*h.runner, *test, std::move(options));
    pumpMain(); // what the keyring answered
    return model;
}

// Runs jobs in a chosen order to imitate late answers. They stay in the list, so indexes remain
// valid.
void TabFixture::runJobs(const std::vector<size_t>& order)
{
    for (size_t i : order) {
        jobs.at(i)();
        pumpMain();
    }
}

void TabFixture::runAllJobs()
{
    while (!jobs.empty()) {
        // Taken out before it runs, because a job may queue more; the loop runs those too.
        dispatch::Work work = std::move(jobs.front());
        jobs.erase(jobs.begin());
        work();
        pumpMain();
    }
}

void TabFixture::setSettings(const std::function<void(AppSettings&)>& change)
{
    h.changeSettings(change);
}

AppSettings TabFixture::savedSettings() const
{
    // A fresh store sees what was written out, not changes still in memory.
    PresetStore reread(const_cast<ManualClock&>(h.clock), PresetStore::Locations::standard());
    return reread.settings();
}

} // namespace larkspan::testing
