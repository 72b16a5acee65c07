// A load driver for the local endpoint (run by hand, not by ctest): how long "/health" takes,
// connect to close, with 1, 50 and 200 clients asking at once, and with 50 while 16 agents
// search the vault through the endpoint. The "/health" clients are non-blocking connections
// driven by a few threads; each searching agent is a thread with a blocking socket.
//
//   build/bin/bench_endpoint_load [--requests N]            an endpoint in this process
//   build/bin/bench_endpoint_load --port P [--requests N]   a running application on port P
//   build/bin/bench_endpoint_load --rate P[,Q…] [--pids A[,B+C…]] [--path /presets] [--rounds R]
//       requests per second with 50 clients, taking turns between the servers each round, and
//       the processor time each server's processes spent per request
//   build/bin/bench_endpoint_load --write-presets FILE
//       a presets.json with agent access on, 20 saved messages and a 5,000-item vault
//
// tests/endpoint/load/against_app.sh runs the application and nginx pinned to cores of their
// own and drives them from others. Each row prints the machine's load average beside it.
//
// It also prints how many connections the kernel dropped from a full listen queue meanwhile
// (ListenOverflows), which shows up as one-second retries in the p99.

#include "endpoint/app_routes.h"
#include "endpoint/endpoint_backend.h"
#include "endpoint/local_api.h"
#include "engine/asset.h"
#include "engine/result_records.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <random>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace larkspan;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int vaultSize = 5000;

// `count` vault items of ordinary words: a third links, the rest canned answers.
QList<Asset> makeVault(int count)
{
    QList<Asset> items;
    static const char* const words[] = { "zoom", "link", "breakout", "room", "refund", "policy", "pricing",
        "page", "onboarding", "checklist", "webinar", "replay", "video", "survey", "captions", "guide",
        "certificate", "workshop", "agenda", "slides", "feedback", "form", "welcome", "note", "break",
        "timer", "poll", "question", "answer", "host", "speaker", "recording", "chat", "reminder" };
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, std::size(words) - 1);
    const auto phrase = [&](int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << QString::fromLatin1(words[pick(random)]);
        return out.join(u' ');
    };
    for (int i = 0; i < count; ++i) {
        const bool link = i % 3 == 0;
        items.append(Asset { QString::number(i), phrase(3),
            link ? "https://example.com/" + phrase(2).replace(u' ', u'-') : phrase(25), phrase(2),
            phrase(5) });
    }
    return items;
}

// The application as far as "/vault" reaches it: agent access on and a vault of `count` items.
class VaultBackend : public EndpointBackend {
public:
    explicit VaultBackend(int count)
        : items_(makeVault(count))
    {
    }

    bool agentAccess() override { return true; }
    bool agentsMustStage() override { return false; }
    QList<Preset> presets() override { return {}; }
    std::optional<Preset> preset(const QString&) override { return std::nullopt; }
    void sendPreset(const QString&) override { }
    void sendFreeText(const QString&) override { }
    void run(HostAction) override { }
    void stage(const QString&, const QString&, const QString&, const QString&) override { }
    void connectionTestReceived(const QString&) override { }
    MeetingStatus meetingStatus() override { return {}; }
    QList<Question> questions() override { return {}; }
    QList<Asset> vaultItems() override { return items_; }
    VaultMerge mergeVault(const QList<Asset>&, bool) override { return {}; }

private:
    QList<Asset> items_;
};

// One request on a fresh connection, read until the server closes; milliseconds, or a negative
// number when it failed or the reply was not `expected` (when given).
double ask(quint16 port, const QByteArray& request, const QByteArray& expected = {})
{
    const auto start = Clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0
        && ::send(fd, request.constData(), request.size(), MSG_NOSIGNAL) == request.size();
    QByteArray got;
    char buffer[16384];
    while (ok) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    ::close(fd);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!ok || got.isEmpty() || (!expected.isEmpty() && got != expected))
        return -1;
    return ms;
}

// The kernel's count of connections dropped because a listen queue was full.
qint64 listenOverflows()
{
    QFile file("/proc/net/netstat");
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const QList<QByteArray> names = lines[i].simplified().split(' ');
        const QList<QByteArray> values = lines[i + 1].simplified().split(' ');
        const qsizetype at = names.indexOf("ListenOverflows");
        if (at >= 0 && at < values.size())
            return values[at].toLongLong();
    }
    return -1;
}

// A whole reply (beginning "HTTP/") must be exactly that; anything else is the body a reply
// must end with, whatever head another server writes; nothing expected takes any reply.
bool matches(const QByteArray& reply, const QByteArray& expected)
{
    if (expected.isEmpty())
        return true;
    return expected.startsWith("HTTP/") ? reply == expected : reply.endsWith("\r\n\r\n" + expected);
}

// The machine's load average over the last minute, as the kernel reports it.
QByteArray loadAverage()
{
    QFile file("/proc/loadavg");
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0) : QByteArray("?");
}

struct Row {
    std::vector<double> ms;
    int failures = 0;
};

// One thread keeping `connections` requests in flight until each has asked `each` times: a new
// connection the moment one closes.
Row drive(quint16 port, int connections, int each, const QByteArray& request, const QByteArray& expected)
{
    struct Flight {
        int fd = -1;
        int left = 0;
        bool sent = false;
        Clock::time_point start;
        QByteArray got;
    };
    Row row;
    const int poll = ::epoll_create1(EPOLL_CLOEXEC);
    std::vector<Flight> flights(connections);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int active = 0;
    auto open = [&](int i) {
        Flight& f = flights[i];
        f.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        f.sent = false;
        f.got.clear();
        f.start = Clock::now();
        ::connect(f.fd, reinterpret_cast<sockaddr*>(&to), sizeof to); // EINPROGRESS
        epoll_event event {};
        event.events = EPOLLOUT | EPOLLIN;
        event.data.u32 = std::uint32_t(i);
        ::epoll_ctl(poll, EPOLL_CTL_ADD, f.fd, &event);
        ++active;
    };
    auto finish = [&](int i, bool ok) {
        Flight& f = flights[i];
        ::epoll_ctl(poll, EPOLL_CTL_DEL, f.fd, nullptr);
        ::close(f.fd);
        --active;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - f.start).count();
        if (ok && !f.got.isEmpty() && matches(f.got, expected))
            row.ms.push_back(ms);
        else
            ++row.failures;
        if (--f.left > 0)
            open(i);
    };
    for (int i = 0; i < connections; ++i) {
        flights[i].left = each;
        open(i);
    }
    std::vector<epoll_event> events(std::size_t(std::max(connections, 1)));
    char buffer[16384];
    while (active > 0) {
        const int n = ::epoll_wait(poll, events.data(), int(events.size()), 10000);
        if (n <= 0)
            break;
        for (int e = 0; e < n; ++e) {
            const int i = int(events[e].data.u32);
            Flight& f = flights[i];
            if (!f.sent && (events[e].events & EPOLLOUT)) {
                f.sent = ::send(f.fd, request.constData(), request.size(), MSG_NOSIGNAL) == request.size();
                if (!f.sent) {
                    finish(i, false);
                    continue;
                }
                epoll_event event {};
                event.events = EPOLLIN;
                event.data.u32 = std::uint32_t(i);
                ::epoll_ctl(poll, EPOLL_CTL_MOD, f.fd, &event);
            }
            if (events[e].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
                for (;;) {
                    const ssize_t got = ::recv(f.fd, buffer, sizeof buffer, 0);
                    if (got > 0) {
                        f.got.append(buffer, got);
                        continue;
                    }
                    if (got < 0 && errno == EAGAIN)
                        break;
                    finish(i, got == 0 && f.sent);
                    break;
                }
            }
        }
    }
    row.failures += active;
    ::close(poll);
    return row;
}

// `clients` connections at once, each asking `each` times in a row: non-blocking sockets driven
// by a few threads, so the times are the endpoint's rather than the scheduling of hundreds of
// client threads on a few cores.
Row measure(quint16 port, int clients, int each, const QByteArray& request, const QByteArray& expected)
{
    const int drivers = std::min(clients, 4);
    std::vector<Row> perDriver(drivers);
    std::vector<std::thread> threads;
    for (int d = 0; d < drivers; ++d) {
        const int mine = clients / drivers + (d < clients % drivers ? 1 : 0);
        threads.emplace_back([&, d, mine] { perDriver[d] = drive(port, mine, each, request, expected); });
    }
    for (std::thread& thread : threads)
        thread.join();
    Row all;
    for (const Row& row : perDriver) {
        all.ms.insert(all.ms.end(), row.ms.begin(), row.ms.end());
        all.failures += row.failures;
    }
    std::sort(all.ms.begin(), all.ms.end());
    return all;
}

Row measureHealth(quint16 port, int clients, int each)
{
    static const QByteArray expected = [] {
        QFile file(LARKSPAN_FIXTURES_DIR "/endpoint/health.http");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return measure(port, clients, each, "GET /health HTTP/1.1\r\n\r\n", expected);
}

double percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    const auto at = static_cast<size_t>(p * (sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

void print(const char* label, const Row& row, qint64 overflows)
{
    std::printf("%-34s %7zu requests  p50 %8.3f ms  p99 %8.3f ms  max %8.1f ms  failed %d  "
                "listen overflows %lld  load %s\n",
        label, row.ms.size(), percentile(row.ms, 0.50), percentile(row.ms, 0.99),
        row.ms.empty() ? 0.0 : row.ms.back(), row.failures, static_cast<long long>(overflows),
        loadAverage().constData());
    std::fflush(stdout);
}

// The /health rows, then 50 health checks while 16 agents search the vault without a pause,
// each search building its index afresh as the route does.
void run(quint16 port, int requests)
{
    measureHealth(port, 8, 50); // warm up
    for (const int clients : { 1, 50, 200 }) {
        const qint64 before = listenOverflows();
        const Row row = measureHealth(port, clients, std::max(1, requests / clients));
        const QByteArray label = "/health, " + QByteArray::number(clients) + " at once";
        print(label.constData(), row, listenOverflows() - before);
    }

    std::atomic<bool> searching { true };
    std::atomic<int> searches { 0 };
    std::atomic<int> searchFailures { 0 };
    std::vector<double> searchMs[16];
    std::vector<std::thread> searchers;
    const char* const queries[] = { "zoom", "refund policy", "onboarding checklist", "webinar replay video" };
    for (int s = 0; s < 16; ++s) {
        searchers.emplace_back([&, s] {
            const QByteArray request = QByteArray("GET /vault?q=")
                + QByteArray(queries[s % 4]).replace(' ', "%20")
                + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n";
            while (searching) {
                const double ms = ask(port, request);
                if (ms < 0) {
                    ++searchFailures;
                } else {
                    searchMs[s].push_back(ms);
                    ++searches;
                }
            }
        });
    }
    while (searches < 16)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const qint64 before = listenOverflows();
    const Row row = measureHealth(port, 50, std::max(1, requests / 50));
    print("/health, 50 at once, 16 searching", row, listenOverflows() - before);
    searching = false;
    for (std::thread& thread : searchers)
        thread.join();
    std::vector<double> allSearches;
    for (const auto& list : searchMs)
        allSearches.insert(allSearches.end(), list.begin(), list.end());
    std::sort(allSearches.begin(), allSearches.end());
    std::printf("%-34s %7zu searches  p50 %8.3f ms  p99 %8.3f ms  failed %d\n", "/vault?q= alongside",
        allSearches.size(), percentile(allSearches, 0.50), percentile(allSearches, 0.99),
        searchFailures.load());
}

// Requests per second with 50 clients on each server in turn, `rounds` times, each reply checked
// against the first server's body: the same bytes from every server.
// The processor time the processes have used so far, in seconds: user and system, all their
// threads. Unlike requests per second, its share per request hardly moves with the machine's
// other load.
double cpuSeconds(const QList<qint64>& pids)
{
    double ticks = 0;
    for (const qint64 pid : pids) {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        // The fields after the command name, which is in parentheses and may hold spaces:
        // utime and stime are the 12th and 13th of them.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            ticks += fields[11].toDouble() + fields[12].toDouble();
    }
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

int compareRates(const QList<quint16>& ports, const QList<QList<qint64>>& pids, const QByteArray& path,
    int requests, int rounds)
{
    const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    QByteArray reply;
    for (int i = 0; i < 50 && reply.isEmpty(); ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(ports.first());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0
            && ::send(fd, request.constData(), request.size(), MSG_NOSIGNAL) == request.size()) {
            char buffer[16384];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                reply.append(buffer, n);
        }
        ::close(fd);
    }
    const qsizetype headEnd = reply.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        std::fprintf(stderr, "no reply from port %u\n", unsigned(ports.first()));
        return 1;
    }
    const QByteArray body = reply.mid(headEnd + 4);
    std::printf("%s: %lld bytes of body\n", path.constData(), static_cast<long long>(body.size()));
    for (const quint16 port : ports)
        measure(port, 8, 50, request, body); // warm up
    for (int round = 1; round <= rounds; ++round) {
        for (qsizetype i = 0; i < ports.size(); ++i) {
            const QList<qint64> serving = pids.value(i);
            const double cpuBefore = cpuSeconds(serving);
            const auto start = Clock::now();
            const Row row = measure(ports[i], 50, std::max(1, requests / 50), request, body);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            const double cpuPerRequest
                = row.ms.empty() ? 0 : (cpuSeconds(serving) - cpuBefore) * 1e6 / double(row.ms.size());
            std::printf("round %d  port %5u  %8.0f requests/s  server CPU %6.1f us/request  p50 %7.3f ms  "
                        "p99 %7.3f ms  failed %d  load %s\n",
                round, unsigned(ports[i]), row.ms.size() / seconds, cpuPerRequest, percentile(row.ms, 0.50),
                percentile(row.ms, 0.99), row.failures, loadAverage().constData());
            std::fflush(stdout);
        }
    }
    return 0;
}

// The application's presets.json for the runs against it: agent access on, 20 saved messages,
// the vault of the in-process run, and both start-up downloads pointed at a closed port.
bool writePresets(const QString& path)
{
    QJsonArray presets;
    for (int i = 1; i <= 20; ++i) {
        presets.append(QJsonObject { { "id", QStringLiteral("message-%1").arg(i) },
            { "label", QStringLiteral("Saved message %1").arg(i) },
            { "text", QStringLiteral("The text of saved message %1, as the host wrote it.").arg(i) } });
    }
    QJsonArray vault;
    for (const Asset& asset : makeVault(vaultSize))
        vault.append(assetJson::encode(asset));
    const QJsonObject settings { { "agentAccess", true }, { "producerAssets", vault },
        { "selectorPackURL", "https://127.0.0.1:9/selectors.json" },
        { "appcastURL", "https://127.0.0.1:9/appcast.json" } };
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(
               QJsonDocument(QJsonObject { { "presets", presets }, { "settings", settings } }).toJson())
        > 0;
}

QString argument(const QStringList& arguments, const QString& name, const QString& fallback = {})
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int requests = std::max(200, argument(arguments, "--requests", "10000").toInt());

    if (const QString path = argument(arguments, "--write-presets"); !path.isEmpty())
        return writePresets(path) ? 0 : 1;
    if (const QString list = argument(arguments, "--rate"); !list.isEmpty()) {
        QList<quint16> ports;
        for (const QString& port : list.split(u','))
            ports << quint16(port.toUInt());
        // --pids A,B+C…: the processes serving each port, in order ("+" joins several).
        QList<QList<qint64>> pids;
        for (const QString& group : argument(arguments, "--pids").split(u',', Qt::SkipEmptyParts)) {
            QList<qint64> members;
            for (const QString& pid : group.split(u'+'))
                members << pid.toLongLong();
            pids << members;
        }
        return compareRates(ports, pids, argument(arguments, "--path", "/presets").toUtf8(), requests,
            std::max(1, argument(arguments, "--rounds", "5").toInt()));
    }
    if (const QString port = argument(arguments, "--port"); !port.isEmpty()) {
        run(quint16(port.toUInt()), requests);
        return 0;
    }

    ResultRecords records;
    LocalAPI api(LocalAPI::Options { 0, 10.0, &records });
    api.setBackend(std::make_shared<VaultBackend>(vaultSize));
    appRoutes::plugInto(api.routes());
    api.start();
    if (!api.isListening()) {
        std::fprintf(stderr, "the endpoint did not start\n");
        return 1;
    }
    run(api.serverPort(), requests);
    api.stop();
    return 0;
}
