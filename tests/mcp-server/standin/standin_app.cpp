// A stand-in for the Larkspan application in the tool server's launch tests. It is copied beside
// a copy of larkspan-mcp under the name "larkspan" and behaves as the environment says:
//   LARKSPAN_ENDPOINT_PORT  the port to answer on
//   STANDIN_DELAY_MS        wait this long before listening (an application that starts slowly)
//   STANDIN_LISTEN=0        never listen at all
//   STANDIN_PID_FILE        write the process id here at start
//   STANDIN_LIFETIME_MS     exit after this long (default 20 s), so nothing lingers after a test
// It writes noise to its standard output and error on purpose: a launch that let it inherit the
// server's streams would corrupt the protocol.
#include <cstdio>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <unistd.h>

namespace {

void noise(const char* what)
{
    std::fprintf(stdout, "stand-in larkspan: %s\n", what);
    std::fflush(stdout);
    std::fprintf(stderr, "stand-in larkspan: %s\n", what);
    std::fflush(stderr);
}

QByteArray replyFor(const QByteArray& path)
{
    if (path == "/health")
        return R"({"app":"Larkspan","ok":true})";
    if (path == "/presets")
        return R"([{"id":"welcome","label":"Welcome everyone"}])";
    return R"({"error":"not found"})";
}

void serve(QTcpSocket& socket)
{
    QByteArray raw;
    QDeadlineTimer deadline(3000);
    while (!raw.contains("\r\n\r\n") && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        raw += socket.readAll();
    }
    const QList<QByteArray> requestLine = raw.left(raw.indexOf("\r\n")).split(' ');
    noise("answering a request");
    const QByteArray body = replyFor(requestLine.value(1));
    socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket.waitForBytesWritten(3000);
    socket.disconnectFromHost();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    noise("started");

    const QString pidFile = environment.value("STANDIN_PID_FILE");
    if (!pidFile.isEmpty()) {
        QFile file(pidFile);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::number(::getpid()));
    }

    const QDeadlineTimer lifetime(environment.value("STANDIN_LIFETIME_MS", "20000").toLongLong());
    QThread::msleep(environment.value("STANDIN_DELAY_MS", "0").toULong());
    if (environment.value("STANDIN_LISTEN") == "0") {
        while (!lifetime.hasExpired())
            QThread::msleep(50);
        return 0;
    }

    QTcpServer server;
    if (!server.listen(
            QHostAddress(QHostAddress::LocalHost), environment.value("LARKSPAN_ENDPOINT_PORT").toUShort()))
        return 1;
    while (!lifetime.hasExpired()) {
        if (!server.waitForNewConnection(50))
            continue;
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            serve(*socket);
            delete socket;
        }
    }
    return 0;
}
