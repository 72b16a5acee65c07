/*
 * Measures the local API under load from a second process, which is the test binary run again. The
 * parent test starts the server, puts its port in an environment variable and launches its own
 * executable filtered to the child test. The child runs fifty lanes of one hundred requests and
 * prints a summary line, which the parent parses, so the printed text and the regular expression
 * must change together. Afterwards the parent waits for connections and socket descriptors to
 * return to where they started.
 */
#include "endpoint/local_api.h"
#include "local_api_fixture.h"
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <iostream>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

using namespace larkspan;
using namespace larkspan::testing;

namespace {

constexpr int connectionsAtOnce = 50;
constexpr int requestsInAll = 5000;

// The process's open sockets (pool threads come and go with descriptors of their own).
QStringList openSockets()
{
    QStringList open;
    const QDir dir("/proc/self/fd");
    // A descriptor's link points at a name such as socket:[123], which is no real file. Qt treats
    // that as a broken link and lists it only with the System flag.
    for (const QString& name : dir.entryList(QDir::NoDotAndDotDot | QDir::System)) {
        const QString target = QFileInfo(dir.filePath(name)).symLinkTarget();
        if (target.contains("socket:"))
            open << name + " -> " + target;
    }
    return open;
}

// One of the client's connections at a time: connect, ask, read until the server closes, check
// the reply byte for byte, and go again until its share is done.
class Lane : public QObject {
public:
    Lane(quint16 port, int requests, const QByteArray& expected, std::function<void(bool)> finished)
        : port_(port)
        , left_(requests)
        , expected_(expected)
        , finished_(std::move(finished))
    {
        // The first request starts inside the constructor, so the members must be set by now. With
        // a share of zero, the callback would also run from here.
        next();
    }
    int errors = 0;

private:
    void next()
    {
        // The test happens before the decrement: a share of 100 opens connections while the count
        // goes from 100 to 1, then 0 reports the end.
        if (left_-- == 0) {
            finished_(errors == 0);
            return;
        }
        got_.clear();
        auto* socket = new QTcpSocket(this);
        connect(socket, &QTcpSocket::connected, socket,
            [socket] { socket->write("GET /health HTTP/1.1\r\n\r\n"); });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { got_ += socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { done(socket); });
        // A refused connection never emits disconnected, so this handler is what moves the lane on
        // in that case.
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
            // The server closing after its reply is the normal end; anything else is a failure.
            if (error != QAbstractSocket::RemoteHostClosedError
                && socket->state() == QAbstractSocket::UnconnectedState)
                done(socket);
        });
        socket->connectToHost(QHostAddress::LocalHost, port_);
    }
    void done(QTcpSocket* socket)
    {
        // One socket can report both an error and a disconnect. Without this mark the request
        // would be counted twice and the lane would split into two chains sharing one buffer.
        if (socket->property("done").toBool())
            return;
        socket->setProperty("done", true);
        got_ += socket->readAll();
        if (got_ != expected_)
            ++errors;
        // This runs inside a signal of the socket itself, so deletion has to wait for the event
        // loop.
        socket->deleteLater();
        next();
    }

    quint16 port_;
    int left_;
    QByteArray expected_;
    QByteArray got_;
    std::function<void(bool)> finished_;
};

} // namespace

// Not a test on its own: the body of the client process below (it does nothing unless asked).
TEST(LocalApiLoadClientChildProcess, RunsWhenAsked)
{
    // An unset variable reads as 0, which is how an ordinary run of the whole binary skips this
    // test.
    const quint16 port = qEnvironmentVariableIntValue("LARKSPAN_LOAD_PORT");
    if (port == 0)
        GTEST_SKIP() << "runs only as the load client";
    const QByteArray expected = expectedReply("health.http");
    QEventLoop loop;
    int running = connectionsAtOnce;
    std::vector<std::unique_ptr<Lane>> lanes;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < connectionsAtOnce; ++i) {
        lanes.push_back(std::make_unique<Lane>(port, requestsInAll / connectionsAtOnce, expected, [&](bool) {
            if (--running == 0)
                loop.quit();
        }));
    }
    // The limit is shorter than the parent's 90 seconds, so a stalled run can still print its
    // summary.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    int errors = 0;
    for (const auto& lane : lanes)
        errors += lane->errors;
    const int completed = running == 0 ? requestsInAll : -1;
    std::cout << "load: requests=" << completed << " errors=" << errors << " seconds=" << seconds
              << std::endl;
    EXPECT_EQ(running, 0);
    EXPECT_EQ(errors, 0);
}

TEST(LocalApiLoad, FiveThousandHealthChecksOverFiftyConnectionsFromAnotherProcess)
{
    ResultRecords records;
    LocalAPI api(LocalAPI::Options { 0, 10.0, &records });
    api.start();
    ASSERT_TRUE(api.isListening());
    // Taken once the server is listening, so its own listening socket is in both lists.
    const QStringList socketsBefore = openSockets();

    QProcess client;
    QProcessEnvironment env = currentHome().environment();
    env.insert("LARKSPAN_LOAD_PORT", QString::number(api.serverPort()));
    env.insert("LARKSPAN_TEST_INHERIT_HOME", "1");
    client.setProcessEnvironment(env);
    client.start(
        QCoreApplication::applicationFilePath(), { "--gtest_filter=LocalApiLoadClientChildProcess.*" });
    ASSERT_TRUE(client.waitForFinished(90000));
    const QString output = QString::fromUtf8(client.readAllStandardOutput());
    EXPECT_EQ(client.exitCode(), 0) << output.toStdString();

    const auto match
        = QRegularExpression(R"(load: requests=(-?\d+) errors=(\d+) seconds=([\d.e+-]+))").match(output);
    ASSERT_TRUE(match.hasMatch()) << output.toStdString();
    EXPECT_EQ(match.captured(1).toInt(), requestsInAll);
    EXPECT_EQ(match.captured(2).toInt(), 0);
    // For example, 5000 requests in 2.5 seconds give 2000 per second. The rate is reported, with
    // no minimum required.
    const double perSecond = requestsInAll / match.captured(3).toDouble();
    std::cout << "load: " << qRound(perSecond) << " requests per second" << std::endl;
    ::testing::Test::RecordProperty("requests_per_second", qRound(perSecond));

    // Every connection closed, and no socket left behind.
    EXPECT_TRUE(waitUntil(steadyClock(), 5.0, 0.01, [&] { return api.openConnections() == 0; }));
    EXPECT_TRUE(waitUntil(steadyClock(), 5.0, 0.01, [&] { return openSockets() == socketsBefore; }))
        << openSockets().join(", ").toStdString() << "; before: " << socketsBefore.join(", ").toStdString();
}
