// The application as a real process on a real X server while an agent floods it with large
// drafts: the Quick Panel comes up with them, the endpoint keeps answering its health check the
// whole time, and a SIGTERM sent while the drafts are still landing ends it in an orderly way.
#include "running_app.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <thread>
#include <vector>

using namespace larkspan::testing;

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr QByteArrayView healthReply = R"j({"app":"Larkspan","ok":true})j";

QByteArray body(const QByteArray& reply)
{
    const qsizetype at = reply.indexOf("\r\n\r\n");
    return at < 0 ? QByteArray() : reply.mid(at + 4);
}

// A draft of 900 KB as an agent writes one: ordinary sentences, numbered so each is its own.
QByteArray draftRequest(quint16 port, int number)
{
    const QByteArray sentence = "Breakout rooms open in five minutes; bring one question for your group. ";
    QByteArray text = "Draft " + QByteArray::number(number) + ". ";
    while (text.size() < 900 * 1024)
        text += sentence;
    text.truncate(900 * 1024);
    const QByteArray json = R"({"text":")" + text + R"("})";
    return "POST /stage HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size())
        + "\r\n\r\n" + json;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString logPath()
{
    return currentHome().dataHome() + "/Larkspan/larkspan.log";
}

// Asks "/health" every 10 ms on a thread of its own until stopped, timing each answer.
class HealthWatch {
public:
    explicit HealthWatch(quint16 port)
        : thread_([this, port] {
            while (!stop_) {
                const auto start = SteadyClock::now();
                const bool ok = body(exchange(port, "GET /health HTTP/1.1\r\n\r\n")) == healthReply;
                const double ms
                    = std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
                if (ok)
                    times_.push_back(ms);
                else
                    ++failures_;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        })
    {
    }
    ~HealthWatch() { finish(); }

    void finish()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        std::sort(times_.begin(), times_.end());
    }
    // After finish().
    const std::vector<double>& times() const { return times_; }
    int failures() const { return failures_; }

private:
    std::atomic<bool> stop_ { false };
    std::vector<double> times_;
    int failures_ = 0;
    std::thread thread_;
};

// Forty drafts of 900 KB staged back to back with the interface up, the way a runaway agent
// would: every "/health" asked meanwhile is answered (a health check queued behind the drafts
// would take seconds), and a SIGTERM sent the moment the last draft is accepted, while the
// application is still taking them in, ends it through its own quit rather than the five-second
// deadline. The figures are printed; the bounds leave room for a loaded machine.
TEST(DraftFlood, HealthAnswersThroughoutAndSigtermEndsTheApplication)
{
    constexpr int drafts = 40;
    const QString folder = currentHome().dataHome() + "/Larkspan";
    QDir().mkpath(folder);
    QFile presets(folder + "/presets.json");
    ASSERT_TRUE(presets.open(QIODevice::WriteOnly));
    presets.write(R"({"presets":[{"id":"welcome","label":"Welcome","text":"Welcome, everyone!"}],
        "settings":{"agentAccess":true,"agentsMustStage":true,
        "selectorPackURL":"https://127.0.0.1:9/selectors.json","appcastURL":"https://127.0.0.1:9/appcast.json"}})");
    presets.close();

    // The X server's environment, so the interface comes up on it.
    const QProcessEnvironment environment = onDemoMeeting(currentHome().environment());
    const quint16 port = quint16(environment.value("LARKSPAN_ENDPOINT_PORT").toUInt());
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setWorkingDirectory(currentHome().path());
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(binaryPath("larkspan"), {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(pollUntil(
        [&] { return body(exchange(port, "GET /health HTTP/1.1\r\n\r\n")) == healthReply; }, 30000));

    HealthWatch watch(port);
    const auto staging = SteadyClock::now();
    for (int i = 0; i < drafts; ++i)
        ASSERT_EQ(body(exchange(port, draftRequest(port, i))), R"j({"staged":true})j") << "draft " << i;
    const double stagingSeconds = std::chrono::duration<double>(SteadyClock::now() - staging).count();
    // The panel came up with the first draft.
    EXPECT_TRUE(pollUntil([] { return readFile(logPath()).contains("\tpanel\tSHOW\t0\tquick "); }));

    watch.finish();

    QElapsedTimer quitting;
    quitting.start();
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(20000));
    const qint64 quitMs = quitting.elapsed();

    const std::vector<double>& times = watch.times();
    ASSERT_FALSE(times.empty());
    std::printf("%d drafts of 900 KB staged in %.1f s; /health answered %zu times, median %.1f ms, worst "
                "%.1f ms; SIGTERM ended the application in %lld ms\n",
        drafts, stagingSeconds, times.size(), times[times.size() / 2], times.back(),
        static_cast<long long>(quitMs));
    EXPECT_EQ(watch.failures(), 0);
    EXPECT_LT(times.back(), 2000.0);
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_LT(quitMs, 8000);
    EXPECT_FALSE(readFile(logPath()).contains("did not finish within 5 s"));
}

} // namespace
