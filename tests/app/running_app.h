#pragma once

// The real application and the real MCP server as an agent and a host meet them: started in the
// test's HOME on the demo meeting, asked over the loopback endpoint and over MCP lines.

#include "app_process.h"
#include "temp_home.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <optional>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <sys/socket.h>
#include <unistd.h>

namespace larkspan::testing {

// One request, written whole, on a fresh loopback connection and read until the server closes;
// what came back, empty when the connection failed or nothing came back within ten seconds.
inline QByteArray exchange(quint16 port, const QByteArray& request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval limit { 10, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray got;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        qsizetype sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(fd, request.constData() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        char buffer[16384];
        for (ssize_t n; sent == request.size() && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            got.append(buffer, n);
    }
    ::close(fd);
    return got;
}

// One HTTP request on a fresh loopback connection; the reply's body, none when no reply came
// within ten seconds or it was not a success.
inline std::optional<QByteArray> httpCall(
    quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray& body = {})
{
    const QByteArray got = exchange(port,
        method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
            + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\n\r\n" + body);
    const qsizetype at = got.indexOf("\r\n\r\n");
    if (!got.startsWith("HTTP/1.1 200") || at < 0)
        return std::nullopt;
    return got.mid(at + 4);
}

// presets.json in the test's HOME: one message, agents allowed in without staging, nothing
// fetched from the network at start-up, the first run done.
inline void seedPresets(bool surfaceOnArrival)
{
    const QString folder = currentHome().dataHome() + "/Larkspan";
    QDir().mkpath(folder);
    QFile presets(folder + "/presets.json");
    ASSERT_TRUE(presets.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QJsonObject settings { { "agentAccess", true }, { "agentsMustStage", false }, { "onboarded", true },
        { "surfaceOnArrival", surfaceOnArrival }, { "selectorPackURL", "https://127.0.0.1:9/selectors.json" },
        { "appcastURL", "https://127.0.0.1:9/appcast.json" } };
    const QJsonArray messages { QJsonObject {
        { "id", "welcome" }, { "label", "Welcome" }, { "text", "Welcome, everyone!" } } };
    presets.write(QJsonDocument(QJsonObject { { "settings", settings }, { "presets", messages } }).toJson());
}

// The environment without a display, or with the test's X server when `onX`; on the demo
// meeting, the endpoint on a free port.
inline QProcessEnvironment appEnvironment(bool onX)
{
    return onDemoMeeting(onX ? currentHome().environment() : currentHome().headlessEnvironment());
}

// `larkspan` started with no arguments; its standard output and error are kept.
class RunningApp {
public:
    explicit RunningApp(const QProcessEnvironment& environment)
        : port_(quint16(environment.value("LARKSPAN_ENDPOINT_PORT").toUInt()))
    {
        process_.setProcessEnvironment(environment);
        process_.setWorkingDirectory(currentHome().path());
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(binaryPath("larkspan"), {});
        process_.waitForStarted();
    }
    ~RunningApp()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    quint16 port() const { return port_; }
    QProcess& process() { return process_; }
    bool healthy() { return httpCall(port_, "GET", "/health").value_or("").contains("\"ok\":true"); }
    // Up and answering within `ms`.
    bool answers(int ms = 30000)
    {
        return pollUntil([this] { return running() && healthy(); }, ms);
    }
    // No event loop runs here: the process's end is noticed by asking.
    bool running()
    {
        if (process_.state() == QProcess::Running)
            process_.waitForFinished(0);
        return process_.state() == QProcess::Running;
    }
    // All it has written so far.
    QByteArray output()
    {
        if (process_.state() == QProcess::Running)
            process_.waitForReadyRead(50);
        output_ += process_.readAll();
        return output_;
    }

private:
    quint16 port_;
    QProcess process_;
    QByteArray output_;
};

// larkspan-mcp as an agent runs it: one JSON-RPC line in, one line out.
class McpSession {
public:
    explicit McpSession(const QProcessEnvironment& environment)
    {
        process_.setProcessEnvironment(environment);
        process_.setWorkingDirectory(currentHome().path());
        process_.start(binaryPath("larkspan-mcp"), {});
        process_.waitForStarted();
    }
    ~McpSession()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }

    // The reply to one request, none when none came within `ms`.
    std::optional<QJsonObject> request(const QString& method, const QJsonObject& params, int ms = 45000)
    {
        const int id = ++lastId_;
        const QJsonObject message { { "jsonrpc", "2.0" }, { "id", id }, { "method", method },
            { "params", params } };
        process_.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        process_.waitForBytesWritten(5000);
        std::optional<QJsonObject> reply;
        pollUntil(
            [&] {
                process_.waitForReadyRead(20);
                while (process_.canReadLine()) {
                    const QJsonObject line = QJsonDocument::fromJson(process_.readLine()).object();
                    if (line.value("id").toInt() == id)
                        reply = line;
                }
                return reply.has_value();
            },
            ms);
        return reply;
    }

    // initialize, then the tools it lists.
    QJsonArray start()
    {
        request("initialize",
            { { "protocolVersion", "2025-06-18" }, { "capabilities", QJsonObject() },
                { "clientInfo", QJsonObject { { "name", "test" }, { "version", "1" } } } });
        process_.write(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                       "\n");
        return request("tools/list", {})
            .value_or(QJsonObject())
            .value("result")
            .toObject()
            .value("tools")
            .toArray();
    }

    // A tool call's text; none when there was no reply.
    std::optional<QString> call(const QString& tool, const QJsonObject& arguments)
    {
        const auto reply = request("tools/call", { { "name", tool }, { "arguments", arguments } });
        if (!reply)
            return std::nullopt;
        return reply->value("result")
            .toObject()
            .value("content")
            .toArray()
            .at(0)
            .toObject()
            .value("text")
            .toString();
    }

private:
    QProcess process_;
    int lastId_ = 0;
};

} // namespace larkspan::testing
