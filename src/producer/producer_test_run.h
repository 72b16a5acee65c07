#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QString>
#include <QVariant>

namespace larkspan::platform {
class ProcessRunner;
class RunningProcess;
} // namespace larkspan::platform

namespace larkspan {

// The AI Producer tab's connection test: runs the host's agent command with an instruction that
// asks it to fetch one public page and stage a reply marked "connection-test", which the local
// endpoint hands to received() instead of staging a card. Every property changes on the main
// thread only.
class ProducerTestRun : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(QString stderrLog READ stderrLog NOTIFY changed)
    Q_PROPERTY(bool needsLogin READ needsLogin NOTIFY changed)
    // Null while unknown, else a Boolean.
    Q_PROPERTY(QVariant webResearch READ webResearch NOTIFY changed)

public:
    struct Options {
        platform::ProcessRunner* runner = nullptr; // null: the system's
        QString shell; // empty: the login shell
        double timeout = 120; // seconds from the launch until a test without a reply fails
        // Runs work on the main queue after a delay; dispatch::main().after by default.
        std::function<void(double seconds, std::function<void()> work)> after;
        // Reads the provider key and hands it to `done` on the main thread. By default the read
        // runs on the shared pool: the keyring may wait for a person to answer its dialog.
        std::function<void(std::function<void(std::optional<QString> key)> done)> readKey;
    };

    static inline const QString noteMarker = QStringLiteral("connection-test");
    static inline const QString examplePage = QStringLiteral("https://example.com");
    static QString instruction();

    static ProducerTestRun& shared();

    ProducerTestRun();
    explicit ProducerTestRun(Options options, QObject* parent = nullptr);

    // Set once at start-up: writes agentConnState and agentConnDetail and saves the settings at
    // once. Runs on the main thread.
    std::function<void(const QString& connState, const QString& connDetail)> saveConnection
        = [](const QString&, const QString&) {};

    const QString& state() const { return state_; }
    const QString& detail() const { return detail_; }
    const QString& stderrLog() const { return stderrLog_; }
    bool needsLogin() const { return needsLogin_; }
    std::optional<bool> webResearchOK() const { return webResearchOK_; }
    QVariant webResearch() const { return webResearchOK_ ? QVariant(*webResearchOK_) : QVariant(); }

    // Main thread: the tab sets "untested" when the host changes the provider, command or key;
    // the staging center's arrival hook sets "connected" with its own detail.
    void setState(const QString& state);
    void setDetail(const QString& detail);

    // Main thread; not while a test runs. A command of spaces and tabs fails at once with
    // "No command set" and leaves the settings alone.
    void run(const QString& command);
    // Any thread: the agent's reply to the test.
    void received(const QString& text);

Q_SIGNALS:
    void changed();

private:
    // Any thread: records a failed test on the main queue.
    void fail(const QString& message);
    void applyFailure(const QString& message);
    void launch(quint64 test, const QString& command, const std::optional<QString>& key);
    void exitStep(quint64 test, int status, const QString& out, const QString& err);
    void timeoutStep(quint64 test);

    Options options_;
    QString state_ = QStringLiteral("untested");
    QString detail_;
    QString stderrLog_;
    bool needsLogin_ = false;
    std::optional<bool> webResearchOK_;

    // The child of the latest test, kept until the next one starts; `currentTest_` names that
    // test, so an older test's exit or time-out can never touch a newer one.
    std::shared_ptr<platform::RunningProcess> testProc_;
    quint64 currentTest_ = 0;
};

} // namespace larkspan
