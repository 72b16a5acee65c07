// A load driver for the local endpoint (run by hand, not by ctest): how long "/health" takes,
// connect to close, with 1, 50 and 200 clients asking at once, and with 50 while 16 agents
// search the vault through the endpoint. The "/health" clients are non-blocking connections
// driven by a few threads; each searching agent is a thread with a blocking socket.
//
//   build/bin/bench_endpoint_load [--requests N]
//
// It also prints how many connections the kernel dropped from a full listen queue meanwhile
// (ListenOverflows), which shows up as one-second retries in the p99.

#include "endpoint/app_routes.h"
#include "endpoint/endpoint_backend.h"
#include "endpoint/local_api.h"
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
#include <random>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace larkspan;

namespace {

using Clock = std::chrono::steady_clock;

// The application as far as "/vault" reaches it: agent access on and a vault of `count` items.
class VaultBackend : public EndpointBackend {
public:
    explicit VaultBackend(int count)
    {
        static const char* const words[]
            = { "zoom", "link", "breakout", "room", "refund", "policy", "pricing", "page", "onboarding",
                  "checklist", "webinar", "replay", "video", "survey", "captions", "guide", "certificate",
                  "workshop", "agenda", "slides", "feedback", "form", "welcome", "note", "break", "timer",
                  "poll", "question", "answer", "host", "speaker", "recording", "chat", "reminder" };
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
            items_.append(Asset { QString::number(i), phrase(3),
                link ? "https://example.com/" + phrase(2).replace(u' ', u'-') : phrase(25), phrase(2),
                phrase(5) });
        }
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
        if (ok && !f.got.isEmpty() && (expected.isEmpty() || f.got == expected))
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
Row measureHealth(quint16 port, int clients, int each)
{
    static const QByteArray request = "GET /health HTTP/1.1\r\n\r\n";
    static const QByteArray expected = [] {
        QFile file(LARKSPAN_FIXTURES_DIR "/endpoint/health.http");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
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
                "listen overflows %lld\n",
        label, row.ms.size(), percentile(row.ms, 0.50), percentile(row.ms, 0.99),
        row.ms.empty() ? 0.0 : row.ms.back(), row.failures, static_cast<long long>(overflows));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int requests = 10000;
    const QStringList arguments = app.arguments();
    if (const qsizetype at = arguments.indexOf("--requests"); at >= 0 && at + 1 < arguments.size())
        requests = std::max(200, arguments[at + 1].toInt());

    constexpr int vaultSize = 5000;
    ResultRecords records;
    LocalAPI api(LocalAPI::Options { 0, 10.0, &records });
    api.setBackend(std::make_shared<VaultBackend>(vaultSize));
    appRoutes::plugInto(api.routes());
    api.start();
    if (!api.isListening()) {
        std::fprintf(stderr, "the endpoint did not start\n");
        return 1;
    }
    const quint16 port = api.serverPort();
    measureHealth(port, 8, 50); // warm up

    for (const int clients : { 1, 50, 200 }) {
        const qint64 before = listenOverflows();
        const Row row = measureHealth(port, clients, std::max(1, requests / clients));
        const QByteArray label = "/health, " + QByteArray::number(clients) + " at once";
        print(label.constData(), row, listenOverflows() - before);
    }

    // Sixteen agents searching a 5,000-item vault without a pause, each search building its
    // index afresh as the route does.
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
                + " HTTP/1.1\r\nHost: 127.0.0.1:49317\r\n\r\n";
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
    api.stop();
    return 0;
}
