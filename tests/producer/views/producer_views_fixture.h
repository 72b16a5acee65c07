#pragma once

// Shared by the AI Producer tab's tests: a process runner that starts nothing, and a runner
// harness with an in-memory keychain and a connection test on that runner.

#include "platform/process_runner.h"
#include "platform/secret_store.h"
#include "platform/user_session_recording.h"
#include "producer/producer_test_run.h"
#include "producer/staging_center.h"
#include "producer/views/producer_tab_model.h"
#include "runner_fixture.h"

#include <functional>
#include <memory>
#include <vector>

namespace larkspan::testing {

// Records every start; the test ends a child when it likes.
class RecordingProcessRunner : public platform::ProcessRunner {
public:
    struct Child : platform::RunningProcess {
        qint64 pid() const override { return 4242; }
        bool isRunning() const override { return running; }
        void terminate() override { running = false; }
        bool running = true;
    };
    struct Started {
        platform::ProcessSpec spec;
        ExitHandler onExit;
        std::shared_ptr<Child> child;
    };

    platform::Launch start(const platform::ProcessSpec& spec, ExitHandler onExit) override;
    void exit(size_t index, int status, const QByteArray& out = {}, const QByteArray& err = {});
    // The command line the login shell was given ("-l" "-c" <command>).
    QString command(size_t index) const;

    std::vector<Started> started;
};

// Staging whose agent runs start on `processes`, under /bin/sh.
inline StagingCenter::Options stagingOn(RecordingProcessRunner& processes)
{
    StagingCenter::Options o;
    o.runner = &processes;
    o.shell = QStringLiteral("/bin/sh");
    return o;
}

// Runs what the main queue holds now.
void pumpMain();

// A tab on the harness's runner: in-memory keychain and clipboard, a connection test that starts
// nothing, and background jobs kept until the test runs them.
struct TabFixture {
    TabFixture();
    ~TabFixture();

    std::unique_ptr<ProducerTabModel> makeModel(agentRegistration::ShellRun run);
    // Runs the kept background jobs in the order given (indices into `jobs`), then the main queue.
    void runJobs(const std::vector<size_t>& order);
    void runAllJobs();
    void setSettings(const std::function<void(AppSettings&)>& change);
    // presets.json as saved on disk.
    AppSettings savedSettings() const;

    RunnerHarness h;
    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    std::shared_ptr<platform::RecordingUserSession> session
        = std::make_shared<platform::RecordingUserSession>();
    RecordingProcessRunner processes;
    std::unique_ptr<ProducerTestRun> test;
    std::vector<dispatch::Work> jobs;
    QString fullName = QStringLiteral("Ada  Lovelace");
};

} // namespace larkspan::testing
