/*
 * Runs the program as a child process in the test's HOME and talks to it over loopback HTTP
 * through the curl command. The constructor writes presets.json and sets the port in the
 * environment before it starts the process, so both are in place when the program begins. A test
 * then calls waitUntilAnswering before its requests, and takes epochNow before a request so that
 * resultAfter can tell a new record from an old one.
 */
#include "app_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QThread>

namespace larkspan::testing {

QString presetsDocument(bool agentAccess, bool agentsMustStage)
{
    const QJsonObject settings { { "agentAccess", agentAccess }, { "agentsMustStage", agentsMustStage },
        { "questionRadar", true }, { "selectorPackURL", "https://127.0.0.1:9/selectors.json" },
        { "appcastURL", "https://127.0.0.1:9/appcast.json" } };
    const QJsonArray presets { QJsonObject {
        { "id", "welcome" }, { "label", "Welcome" }, { "text", "Welcome, everyone!" } } };
    return QString::fromUtf8(
        QJsonDocument(QJsonObject { { "presets", presets }, { "settings", settings } }).toJson());
}

double epochNow()
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

// Tests compare whole replies with this, so the order and spelling of the header lines count.
// Content-Length is in bytes: a dash written as \xE2\x80\x94 adds three.
QByteArray appReply(const QByteArray& body, bool open)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n";
    if (open)
        head += "Access-Control-Allow-Origin: *\r\n";
    return head + "Cache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

// value_or evaluates its argument first, so freePort() runs even when a port is given and its
// result is then dropped.
RunningApp::RunningApp(const QString& presets, const QString& scenario, std::optional<quint16> port)
    : port_(port.value_or(freePort()))
{
    const QString folder = currentHome().dataHome() + "/Larkspan";
    QDir().mkpath(folder);
    if (!presets.isEmpty()) {
        QFile file(folder + "/presets.json");
        file.open(QIODevice::WriteOnly);
        file.write(presets.toUtf8());
    }
    QProcessEnvironment environment = currentHome().headlessEnvironment();
    environment.insert("LARKSPAN_DESKTOP",
        "sim:"
            + (scenario.isEmpty() ? QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/scenarios/demo-zoom.json")
                                  : scenario));
    environment.insert("LARKSPAN_ENDPOINT_PORT", QString::number(port_));
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(currentHome().path());
    process_.start(binaryPath("larkspan"), {});
    process_.waitForStarted();
}

RunningApp::~RunningApp()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished(5000);
    }
}

bool RunningApp::waitUntilAnswering()
{
    for (int i = 0; i < 200; ++i) {
        if (process_.state() == QProcess::NotRunning)
            return false;
        // curl() already passes "--max-time 20"; curl takes the last value given, so each try here
        // is cut off after 2 s.
        if (curl({ "-s", "--max-time", "2", url("/health") }) == R"({"app":"Larkspan","ok":true})")
            return true;
        QThread::msleep(100);
    }
    return false;
}

QString RunningApp::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

QString RunningApp::hostHeader() const
{
    return QStringLiteral("Host: 127.0.0.1:%1").arg(port_);
}

QByteArray RunningApp::curl(const QStringList& arguments, bool withHead) const
{
    QProcess curl;
    QStringList all { "-s", "--max-time", "20" };
    if (withHead)
        all << "-i";
    curl.start("curl", all + arguments);
    // Longer than curl's own 20 s limit, so curl normally ends by itself. Its exit code is not
    // looked at: a failed request shows as empty output.
    curl.waitForFinished(30000);
    return curl.readAllStandardOutput();
}

QByteArray RunningApp::get(const QString& path) const
{
    return curl({ "-H", hostHeader(), url(path) });
}

QByteArray RunningApp::post(const QString& path, const QByteArray& body) const
{
    // "--data-binary" makes the request a POST. curl reads a body that begins with "@" as a file
    // name.
    return curl({ "-H", hostHeader(), "--data-binary", QString::fromUtf8(body), url(path) });
}

std::optional<QJsonObject> RunningApp::resultAfter(const QString& id, double after) const
{
    for (int i = 0; i < 200; ++i) {
        const QJsonObject record = QJsonDocument::fromJson(curl({ url("/result?id=" + id) })).object();
        // A reply that does not parse gives an empty object whose "ts" reads as 0, so polling goes
        // on. With `after` at 100.25, a record stamped 100.25 is passed over and one stamped
        // 100.26 is returned.
        if (record.value("ts").toDouble() > after)
            return record;
        QThread::msleep(100);
    }
    return std::nullopt;
}

QString RunningApp::transcript() const
{
    QFile file(currentHome().path() + "/sim-transcript.txt");
    // A file that cannot be opened reads as empty, which is how a test sees that nothing was
    // posted.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString RunningApp::activityLog() const
{
    QFile file(currentHome().dataHome() + "/Larkspan/larkspan.log");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace larkspan::testing
