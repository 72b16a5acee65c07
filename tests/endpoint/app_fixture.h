#pragma once

// The real `larkspan` started headless on a simulated desktop in the test's HOME, on a free
// loopback port, and reached with curl as the host's own scripts would.

#include "free_port.h"
#include "temp_home.h"

#include <optional>
#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace larkspan::testing {

// presets.json settings for a test: agent access and staging as given, the radar on, and both
// start-up downloads pointed at a closed loopback port so they fail at once.
QString presetsDocument(bool agentAccess, bool agentsMustStage);

class RunningApp {
public:
    // Writes presets.json (unless empty) and starts the program on the demo meeting, its
    // working folder the test's HOME (where the simulation writes what is posted).
    explicit RunningApp(
        const QString& presets, const QString& scenario = {}, std::optional<quint16> port = {});
    ~RunningApp(); // SIGTERM, then waits

    quint16 port() const { return port_; }
    QProcess& process() { return process_; }
    // True once "/health" answers (at most 20 s).
    bool waitUntilAnswering();

    // curl's output: the whole reply (head and body) with -i, else the body.
    QByteArray curl(const QStringList& arguments, bool withHead = false) const;
    // A trusted request as this machine's tools send it.
    QByteArray get(const QString& path) const;
    QByteArray post(const QString& path, const QByteArray& body) const;
    QString url(const QString& path) const;
    QString hostHeader() const;

    // Polls "/result?id=" until its "ts" is later than `after` (at most 20 s); the record.
    std::optional<QJsonObject> resultAfter(const QString& id, double after) const;

    // What the simulated meeting received, and the activity log.
    QString transcript() const;
    QString activityLog() const;

private:
    quint16 port_ = 0;
    QProcess process_;
};

double epochNow();

// A reply as the endpoint writes it, head and body.
QByteArray appReply(const QByteArray& body, bool open);

} // namespace larkspan::testing
