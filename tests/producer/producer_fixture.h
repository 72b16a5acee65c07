#pragma once

#include "platform/process_runner.h"
#include "spin_until.h"

#include <functional>
#include <memory>
#include <mutex>
#include <QString>
#include <QStringList>
#include <vector>

namespace larkspan::testing {

// Runs whatever the main queue holds now, timers due at once included.
void drainMainQueue();

// The activity log's lines for one id, as "RESULT\tcode\treason".
QStringList logLines(const QString& id);

// A runner that starts nothing: it records what it was asked to start and lets the test end
// the "child" when it likes.
class FakeProcessRunner : public platform::ProcessRunner {
public:
    struct Child : platform::RunningProcess {
        qint64 pid() const override { return 4242; }
        bool isRunning() const override { return running; }
        void terminate() override
        {
            ++terminations;
            running = false;
        }
        bool running = true;
        int terminations = 0;
    };
    struct Started {
        platform::ProcessSpec spec;
        ExitHandler onExit;
        std::shared_ptr<Child> child;
    };

    platform::Launch start(const platform::ProcessSpec& spec, ExitHandler onExit) override;

    // While set, every start fails with this description.
    QString launchError;
    std::vector<Started> started;

    // Ends child `index` with the status and output.
    void exit(size_t index, int status, const QByteArray& out = {}, const QByteArray& err = {});
    // The value of NAME in child `index`'s environment, or none.
    std::optional<QString> variable(size_t index, const QString& name) const;
};

} // namespace larkspan::testing
