/*
 * Runs a real LocalAPI on a loopback port and checks what comes back on the socket against stored
 * replies or replies built by hand. The fixture wires the endpoint to a result store and a fake
 * backend but leaves it stopped, so a test can plug routes and set the access switch before
 * calling start(). Requests go out through exchange(), RawClient or curl, all of which block the
 * test thread, so answers have to come from threads of the endpoint. The later tests put a second
 * endpoint on a port already in use, stop an endpoint with a connection open, and use up the
 * process's descriptors. Those must give back what they take, since the tests share one process's
 * limits and ports.
 */
#include "endpoint/local_api.h"
#include "engine/event_log.h"
#include "local_api_fixture.h"
#include "platform/clock.h"
#include "spin_until.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <QNetworkInterface>
#include <QProcess>
#include <QTcpSocket>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace larkspan;
using namespace larkspan::testing;

namespace {

// Members are destroyed in reverse order, so api goes first, while the records it points to and
// the clock value they read still exist. Keep api last.
struct LocalApiTest : ::testing::Test {
    double now = 1741079730.5;
    // The clock returns the fixed value of now, which is why the expected bodies can spell out
    // "ts":1741079730.5.
    ResultRecords records { [this] { return now; } };
    // Shared with the endpoint by setBackend(), so a test can still change access through this
    // pointer while requests are being served.
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::unique_ptr<LocalAPI> api;

    void SetUp() override
    {
        // Port 0 lets the system pick a free port, so the real number is known only after start(),
        // through port(). The Host headers still name 49317, the port the guard expects whatever
        // port is bound.
        api = std::make_unique<LocalAPI>(LocalAPI::Options { 0, 10.0, &records });
        api->setBackend(backend);
    }
    void start()
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        api->start();
        ASSERT_TRUE(api->isListening());
    }
    quint16 port() const { return api->serverPort(); }

    QByteArray curl(const QStringList& arguments)
    {
        QProcess process;
        // With -i the headers are printed before the body, so the output can be compared with a
        // full raw reply. Curl gives up after 5 seconds, well inside the 10 seconds the process is
        // given, so a silent endpoint normally shows up as a wrong reply and not as "<curl hung>".
        process.start("curl", QStringList { "-s", "-i", "--max-time", "5" } + arguments);
        if (!process.waitForFinished(10000))
            return "<curl hung>";
        return process.readAllStandardOutput();
    }
    // The path is filled in last because it may hold percent escapes: the %20 of "welcome%20note"
    // would count as a place marker for any arg() call after it.
    QString url(const QString& path) const { return QString("http://127.0.0.1:%1%2").arg(port()).arg(path); }
};

} // namespace

TEST_F(LocalApiTest, FixedRepliesByteForByte)
{
    start();
    struct Case {
        QByteArray request;
        const char* fixture;
    };
    // The pairs show the order of the checks. "GET /nowhere" without a Host gets the web-page
    // refusal, and so does a bare "GET"; once the Host is right, the bare "GET" gets not_found. An
    // unknown route is therefore reported only to callers the guard lets through. Method and query
    // count in the match too: "GET /send" and "/health?x" are not found, while "/result?id=never"
    // is answered. The producer, short and vault refusals appear because access starts out false.
    const Case cases[] = {
        { "GET /health HTTP/1.1\r\n\r\n", "health.http" },
        { "GET /health HTTP/1.1\r\nOrigin: http://evil.example\r\nSec-Fetch-Site: cross-site\r\n\r\n",
            "health.http" },
        { "GET /actions HTTP/1.1\r\n\r\n", "actions.http" },
        { "GET /result?id=never HTTP/1.1\r\n\r\n", "result_unknown.http" },
        { "GET /nowhere HTTP/1.1\r\n\r\n", "web_page_refusal.http" },
        { "GET\r\n\r\n", "web_page_refusal.http" },
        { "GET\r\n" + trustedHost + "\r\n", "not_found.http" },
        { "GET /health?x HTTP/1.1\r\n" + trustedHost + "\r\n", "not_found.http" },
        { "OPTIONS /send HTTP/1.1\r\nOrigin: http://evil.example\r\n" + trustedHost + "\r\n",
            "web_page_refusal.http" },
        { "POST /send HTTP/1.1\r\n" + trustedHost + "Content-Length: 2\r\n\r\n{}", "producer_refusal.http" },
        { "POST /do HTTP/1.1\r\n" + trustedHost + "\r\n", "producer_refusal.http" },
        { "POST /stage HTTP/1.1\r\n" + trustedHost + "\r\n", "producer_refusal.http" },
        { "GET /status HTTP/1.1\r\n" + trustedHost + "\r\n", "short_refusal.http" },
        { "GET /questions HTTP/1.1\r\n" + trustedHost + "\r\n", "short_refusal.http" },
        { "GET /vault?q=zoom HTTP/1.1\r\n" + trustedHost + "\r\n", "vault_refusal.http" },
        { "POST /vault HTTP/1.1\r\n" + trustedHost + "\r\n", "vault_refusal.http" },
        { "POST /status HTTP/1.1\r\n" + trustedHost + "\r\n", "not_found.http" },
        { "GET /send HTTP/1.1\r\n" + trustedHost + "\r\n", "not_found.http" },
        // Empty lines before the request line are skipped.
        { "\r\nGET /health HTTP/1.1\r\n\r\n", "health.http" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(exchange(port(), c.request), expectedReply(c.fixture)) << c.request.toStdString();
}

TEST_F(LocalApiTest, GuardTableOnAGuardedRoute)
{
    start();
    // "/status" while agent access is off: a trusted caller gets the route's refusal, any other
    // the web-page refusal.
    const QByteArray trustedReply = expectedReply("short_refusal.http");
    const QByteArray refused = expectedReply("web_page_refusal.http");
    struct Case {
        QByteArray headers;
        bool trusted;
    };
    const Case cases[] = {
        { "", false },
        { "Host: 127.0.0.1:49317\r\n", true },
        { "Host: LOCALHOST:49317\r\n", true },
        { "Host: localhost:49317  \r\n", true },
        { "Host: 127.0.0.1:49317\r\nOrigin:\r\n", true },
        { "Host: 127.0.0.1:49317\r\nOrigin: http://127.0.0.1:8080\r\n", false },
        { "Host: 127.0.0.1:49317\r\nSec-Fetch-Site:\r\n", false },
        { "Host: 127.0.0.1:49317\r\nSec-Fetch-Site: same-site\r\n", false },
        { "Host: attacker.example:49317\r\n", false },
        { "Host: localhost\r\n", false },
        { "Host: 127.0.0.1:8080\r\n", false },
        { "Host: [::1]:49317\r\n", false },
        { "User-Agent: script\r\n", false },
    };
    for (const Case& c : cases) {
        // Each headers value carries its own line end, so the last "\r\n" is the empty line that
        // closes the header block. With "" it directly follows the request line.
        const QByteArray reply = exchange(port(), "GET /status HTTP/1.1\r\n" + c.headers + "\r\n");
        EXPECT_EQ(reply, c.trusted ? trustedReply : refused) << c.headers.toStdString();
    }
    // The four open routes answer a caller the guard would refuse.
    for (const char* path : { "/health", "/presets", "/actions", "/result?id=x" }) {
        const QByteArray reply
            = exchange(port(), QByteArray("GET ") + path + " HTTP/1.1\r\nOrigin: http://evil\r\n\r\n");
        // Only the header and the absence of the refusal text are checked, because the four bodies
        // differ.
        EXPECT_TRUE(reply.contains("\r\nAccess-Control-Allow-Origin: *\r\n")) << path;
        EXPECT_FALSE(reply.contains("only answers its own tools")) << path;
    }
}

TEST_F(LocalApiTest, CurlAsTheClient)
{
    records.record("welcome note", true, "Sent “welcome”.");
    start();
    EXPECT_EQ(curl({ url("/health") }), expectedReply("health.http"));
    // The id is decoded before the lookup: "welcome%20note" finds the record stored as "welcome
    // note". The true passed to replyWith() adds the Access-Control-Allow-Origin header that open
    // routes send.
    EXPECT_EQ(curl({ url("/result?id=welcome%20note") }),
        replyWith(R"j({"message":"Sent “welcome”.","ok":true,"ts":1741079730.5})j", true));
    // curl names the port it connects to; the guard wants the endpoint's own.
    EXPECT_EQ(curl({ url("/status") }), expectedReply("web_page_refusal.http"));
    // Overriding the Host makes the same URL pass the guard, and it then meets the access switch,
    // hence a different refusal.
    EXPECT_EQ(curl({ "-H", "Host: localhost:49317", url("/status") }), expectedReply("short_refusal.http"));
    // The --data option turns the request into a POST. The Origin is refused even though the Host
    // is right.
    EXPECT_EQ(curl({ "-H", "Host: localhost:49317", "-H", "Origin: http://evil.example", "--data",
                  "{\"text\":\"hi\"}", url("/send") }),
        expectedReply("web_page_refusal.http"));
    EXPECT_EQ(curl({ "-H", "Host: localhost:49317", "--data", "{\"text\":\"hi\"}", url("/nowhere") }),
        expectedReply("not_found.http"));
}

TEST_F(LocalApiTest, AResultRecordedLaterIsSeenByTheNextPoll)
{
    start();
    EXPECT_EQ(
        exchange(port(), "GET /result?id=agent HTTP/1.1\r\n\r\n"), expectedReply("result_unknown.http"));
    // Recording from another thread shows that the store takes results from outside the test
    // thread. The join makes sure the record is complete before the next poll, so no waiting is
    // needed.
    std::thread writer([this] { records.record("agent", false, "Zoom isn't running."); });
    writer.join();
    EXPECT_EQ(exchange(port(), "GET /result?id=agent HTTP/1.1\r\n\r\n"),
        replyWith(R"j({"message":"Zoom isn't running.","ok":false,"ts":1741079730.5})j", true));
}

TEST_F(LocalApiTest, ASlowRouteHoldsUpNoOtherRequest)
{
    // Without access the request would be refused before it reached the plugged handler, and
    // nothing would be held.
    backend->access = true;
    std::mutex mutex;
    std::condition_variable wake;
    bool release = false;
    // The handler uses locals of this test by reference, so it has to be finished before the test
    // returns; reading the slow reply to its end sees to that. The 10-second limit lets the
    // handler go even if release is never set.
    api->routes().plug("GET", "/status", [&](const RouteContext&) {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        return QByteArray(R"j({"live":false,"platform":"","detail":"slow"})j");
    });
    start();

    RawClient slow(port());
    ASSERT_TRUE(slow.send("GET /status HTTP/1.1\r\n" + trustedHost + "\r\n"));
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(exchange(port(), "GET /health HTTP/1.1\r\n\r\n"), expectedReply("health.http"));
    // Nothing has arrived and the connection is still open, so the twenty replies above really
    // came while the slow route was being held.
    EXPECT_TRUE(slow.quietFor(0.05));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    wake.notify_all();
    EXPECT_EQ(slow.readToEnd(), replyWith(R"j({"live":false,"platform":"","detail":"slow"})j", false));
}

TEST_F(LocalApiTest, BusyPoolsHoldUpNeitherCheapRoutesNorEachOther)
{
    backend->access = true;
    std::mutex mutex;
    std::condition_variable wake;
    bool release = false;
    // These count the handlers that have been entered. They are atomic because the handlers raise
    // them while the test thread polls them.
    std::atomic<int> searching { 0 };
    std::atomic<int> reading { 0 };
    const auto holdUntilReleased = [&](std::atomic<int>& running) {
        // Counted before the wait begins, so a handler that is being held is already visible to
        // the test.
        ++running;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
    };
    api->routes().plug("GET", "/vault", [&](const RouteContext&) {
        holdUntilReleased(searching);
        return QByteArray(R"j({"query":"x","hits":[]})j");
    });
    api->routes().plug("GET", "/status", [&](const RouteContext&) {
        holdUntilReleased(reading);
        return QByteArray(R"j({"live":false,"platform":"","detail":""})j");
    });
    api->routes().plug("GET", "/questions", [](const RouteContext&) { return QByteArray("[]"); });
    start();

    // More searches than their pool has threads: the other routes still answer.
    std::vector<std::unique_ptr<RawClient>> held;
    const auto hold = [&](const QByteArray& path) {
        held.push_back(std::make_unique<RawClient>(port()));
        ASSERT_TRUE(held.back()->send("GET " + path + " HTTP/1.1\r\n" + trustedHost + "\r\n"));
    };
    for (int i = 0; i < 12; ++i)
        hold("/vault?q=x");
    // Twelve searches were sent, but only two need to be inside the handler at once; the others
    // may be queued. Waiting for the count keeps the next request from slipping in before the pool
    // is busy.
    ASSERT_TRUE(waitUntil(steadyClock(), 5.0, 0.01, [&] { return searching >= 2; }));
    EXPECT_EQ(exchange(port(), "GET /questions HTTP/1.1\r\n" + trustedHost + "\r\n"), replyWith("[]", false));

    // Every route thread taken as well: fixed replies and refusals are answered all the same.
    for (int i = 0; i < 12; ++i)
        hold("/status");
    ASSERT_TRUE(waitUntil(steadyClock(), 5.0, 0.01, [&] { return reading >= 8; }));
    struct Case {
        QByteArray request;
        const char* fixture;
    };
    const Case cases[] = {
        { "GET /health HTTP/1.1\r\n\r\n", "health.http" },
        { "GET /actions HTTP/1.1\r\n\r\n", "actions.http" },
        { "GET /result?id=never HTTP/1.1\r\n\r\n", "result_unknown.http" },
        { "POST /send HTTP/1.1\r\nOrigin: http://evil.example\r\n" + trustedHost + "\r\n",
            "web_page_refusal.http" },
        { "GET /nowhere HTTP/1.1\r\n" + trustedHost + "\r\n", "not_found.http" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(exchange(port(), c.request), expectedReply(c.fixture)) << c.request.toStdString();
    // The switch is turned off with the status handlers still blocked, so a prompt refusal shows
    // that access is checked without needing a free route thread.
    backend->access = false;
    EXPECT_EQ(exchange(port(), "GET /status HTTP/1.1\r\n" + trustedHost + "\r\n"),
        expectedReply("short_refusal.http"));

    {
        std::lock_guard lock(mutex);
        release = true;
    }
    wake.notify_all();
    // All 24 held requests must succeed, including any still queued when access went off: the
    // switch is consulted before a request is queued, not when its handler runs.
    for (const auto& client : held)
        EXPECT_TRUE(client->readToEnd().startsWith("HTTP/1.1 200 OK\r\n"));
}

TEST_F(LocalApiTest, ListensOnTheIPv4LoopbackOnly)
{
    start();
    EXPECT_EQ(exchange(port(), "GET /health HTTP/1.1\r\n\r\n"), expectedReply("health.http"));
    // Counts the addresses tried, so that the test cannot pass by finding nothing to try.
    int tried = 0;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address == QHostAddress(QHostAddress::LocalHost))
            continue;
        QTcpSocket socket;
        socket.connectToHost(address, port());
        // A refused connection and one that times out both count as not listening.
        EXPECT_FALSE(socket.waitForConnected(2000)) << address.toString().toStdString();
        ++tried;
    }
    // The IPv6 loopback included.
    EXPECT_GE(tried, 1);
}

// The port may be held for a while by another socket (an outgoing connection is handed ports
// from the same range): the endpoint keeps trying, says so once, and answers soon after the port
// comes free.
TEST_F(LocalApiTest, ABusyPortIsTriedAgainUntilItComesFree)
{
    start();
    // Given the port the first endpoint already holds, so its bind has to fail. The small last
    // option shortens the pause between tries, so the short spin below covers several of them.
    LocalAPI second(LocalAPI::Options { port(), 10.0, &records, 0.02 });
    second.start();
    EXPECT_FALSE(second.isListening());
    const LocalAPI::Status waiting = second.status();
    EXPECT_EQ(waiting.state, LocalAPI::Status::State::waitingForPort);
    EXPECT_EQ(waiting.port, port());
    EXPECT_EQ(waiting.reason, "The bound address is already in use");
    EXPECT_EQ(waiting.sentence(),
        "Not listening — another program listens on 127.0.0.1:" + QString::number(port())
            + "; Larkspan tries again every few seconds");

    // Several tries go by; the log holds one line for all of them.
    spinUntil(0.2, [] { return false; });
    EXPECT_FALSE(second.isListening());
    QStringList lines = eventLog::tail(5);
    // Exactly one line also means that the first endpoint, which got its port at once, logged
    // nothing about it. Only a start that had to wait is followed by the INFO line checked at the
    // end.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(
        lines[0].contains("\tlocalapi\tWARN\t0\tcould not start local endpoint: another program listens on "
                          "127.0.0.1:"
            + QString::number(port()) + " — trying again every"))
        << lines[0].toStdString();

    // Starting the holder again changes nothing; once it lets go, the second one answers.
    const quint16 held = port();
    api->start();
    EXPECT_EQ(port(), held);
    api->stop();
    ASSERT_TRUE(spinUntil(5, [&] { return second.isListening(); }));
    EXPECT_EQ(second.status().state, LocalAPI::Status::State::listening);
    EXPECT_EQ(exchange(held, "GET /health HTTP/1.1\r\n\r\n"), expectedReply("health.http"));
    lines = eventLog::tail(5);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains("\tlocalapi\tINFO\t0\tlocal endpoint listening on 127.0.0.1:"))
        << lines[1].toStdString();
}

namespace {

// A loopback connection whose own port is `port` (taken from the range the system lends to
// outgoing connections, as an ordinary client's is), and the listener it went to.
struct OutgoingConnection {
    // A value of -1 means no descriptor; the close functions put it back so that the destructor
    // skips what is already closed.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int accepted = -1;
    quint16 port = 0;

    OutgoingConnection()
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address still has port 0, so the system chooses one. getsockname() then writes the
        // chosen port into the same structure, which connect() uses as its target.
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener, 1), 0);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        // Connecting before accept() on a single thread works because the system completes the
        // handshake for a listening socket by itself.
        EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        accepted = ::accept(listener, nullptr, nullptr);
        ::getsockname(client, reinterpret_cast<sockaddr*>(&address), &length);
        // The structure now holds the client's own end, not the listener's, and the port comes in
        // network byte order.
        port = ntohs(address.sin_port);
    }
    // The client closes first, so its port stays in TIME-WAIT.
    void closeFromTheClient()
    {
        ::close(std::exchange(client, -1));
        ::close(std::exchange(accepted, -1));
    }
    // The other end closes and the client's program does not: its port stays taken (CLOSE-WAIT)
    // for as long as the program keeps it open.
    void closeFromTheOtherEnd() { ::close(std::exchange(accepted, -1)); }
    ~OutgoingConnection()
    {
        for (int fd : { client, accepted, listener }) {
            if (fd >= 0)
                ::close(fd);
        }
    }
};

} // namespace

// The port may be taken by no program at all: an outgoing connection of this computer's has it,
// or had it and the system keeps it for a minute after, or the program that has it has not closed
// it yet although its other end has. The diagnostics say which, and promise the minute only where
// the system keeps the port.
TEST_F(LocalApiTest, APortHeldByAConnectionIsNotBlamedOnAnotherProgram)
{
    enum class Close { none, fromTheClient, fromTheOtherEnd };
    const struct {
        Close close;
        const char* holder;
    } cases[] = {
        { Close::none,
            "an outgoing connection from this computer uses port %1 for now (Linux lends ports in this range "
            "to outgoing connections)" },
        { Close::fromTheClient, "a connection that just closed holds port %1 for up to a minute more" },
        { Close::fromTheOtherEnd,
            "a connection another program has not closed yet holds port %1 until that program closes it" },
    };
    for (const auto& c : cases) {
        // A new connection for each case gives each its own port and state. It is set up before
        // the endpoint starts, so the port is already taken at the first try, and it outlives the
        // endpoint, which is destroyed first.
        OutgoingConnection connection;
        if (c.close == Close::fromTheClient)
            connection.closeFromTheClient();
        else if (c.close == Close::fromTheOtherEnd)
            connection.closeFromTheOtherEnd();
        LocalAPI endpoint(LocalAPI::Options { connection.port, 10.0, &records, 3600 });
        endpoint.start();
        ASSERT_FALSE(endpoint.isListening()) << c.holder;
        const LocalAPI::Status status = endpoint.status();
        EXPECT_EQ(status.state, LocalAPI::Status::State::waitingForPort);
        EXPECT_EQ(status.sentence(),
            "Not listening — " + QString::fromLatin1(c.holder).arg(connection.port)
                + "; Larkspan tries again every few seconds");
        endpoint.stop();
    }
}

// A stop while waiting for the port ends the waiting: nothing listens later.
TEST_F(LocalApiTest, StoppingWhileWaitingForThePortEndsTheTries)
{
    start();
    const quint16 held = port();
    LocalAPI second(LocalAPI::Options { held, 10.0, &records, 0.02 });
    second.start();
    // The order matters: the second endpoint stops waiting while the port is still taken, and only
    // then is the port freed. The spin that follows gives a leftover try time to bind and be
    // noticed.
    second.stop();
    api->stop();
    spinUntil(0.2, [] { return false; });
    EXPECT_FALSE(second.isListening());
    EXPECT_EQ(second.status().state, LocalAPI::Status::State::stopped);
}

TEST_F(LocalApiTest, StopClosesOpenConnectionsAndFreesThePort)
{
    start();
    const quint16 was = port();
    RawClient waiting(was);
    // The empty line that ends the headers is left out, so the endpoint keeps waiting for the rest
    // and the connection stays open.
    ASSERT_TRUE(waiting.send("GET /health HTTP/1.1\r\n"));
    // Connecting succeeds before the endpoint has accepted, so without this wait stop() could run
    // with no open connection to close.
    ASSERT_TRUE(waitUntil(steadyClock(), 2.0, 0.01, [&] { return api->openConnections() == 1; }));
    api->stop();
    EXPECT_FALSE(api->isListening());
    EXPECT_EQ(waiting.readToEnd(2), QByteArray());
    // An empty result alone would also come from a timeout; this tells a closed connection from
    // one left hanging.
    EXPECT_FALSE(waiting.timedOut());
    EXPECT_FALSE(RawClient(was).connected());

    // The same port must be available again at once, although a connection on it was closed only a
    // moment ago.
    LocalAPI again(LocalAPI::Options { was, 10.0, &records });
    again.start();
    EXPECT_TRUE(again.isListening());
}

TEST_F(LocalApiTest, RunningOutOfDescriptorsOnlyDelaysAnAnswer)
{
    start();
    // Use up every descriptor but one: the client's socket takes it, so the endpoint cannot
    // accept the connection until some are given back.
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // At most 512, and never above the present limit, so that few descriptors are needed to reach
    // it. Only the soft limit changes, which is why it can be raised back afterwards.
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    // dup() fails once the limit is reached, and that ends the loop.
    for (int fd; (fd = ::dup(0)) >= 0;)
        fillers.push_back(fd);
    ::close(fillers.back());
    // The client's socket will get the number just closed. Left in the list, it would be closed by
    // the loop below, cutting off the client in place of a filler.
    fillers.pop_back();
    RawClient client(port());
    // The system completes the connection and buffers the request without an accept(), so both
    // succeed while the endpoint has no descriptor to spare. The results are only stored here: a
    // failed ASSERT would leave the test with the descriptors used up and the limit still low.
    const bool connected = client.connected() && client.send("GET /health HTTP/1.1\r\n\r\n");
    const bool quiet = client.quietFor(0.4);
    for (int fd : fillers)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_TRUE(connected);
    EXPECT_TRUE(quiet);
    // The first request is answered on its original connection, without being sent again.
    EXPECT_EQ(client.readToEnd(), expectedReply("health.http"));
    EXPECT_EQ(exchange(port(), "GET /health HTTP/1.1\r\n\r\n"), expectedReply("health.http"));
    // The shortage leaves no line in the event log.
    EXPECT_TRUE(eventLog::tail(5).isEmpty());
}
