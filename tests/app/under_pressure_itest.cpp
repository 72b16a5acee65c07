// The application as a real process under pressure: many copies started in the same instant,
// links written to forge the activity log, and a quit while an alert is up.
#include "app_process.h"
#include "engine/event_log.h"
#include "temp_home.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <signal.h>
#include <vector>

using namespace larkspan::testing;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString logPath()
{
    return currentHome().dataHome() + "/Larkspan/larkspan.log";
}

QList<QByteArray> logLinesWith(const QByteArray& part)
{
    QList<QByteArray> found;
    for (const QByteArray& line : readFile(logPath()).split('\n')) {
        if (line.contains(part))
            found << line;
    }
    return found;
}

void quitAndWait(QProcess& app)
{
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(15000));
}

// Ten copies started in the same instant, each opening a link of its own: exactly one keeps
// running, every other one hands its link to it and ends, and every link is handled.
TEST(UnderPressure, TenCopiesStartedAtOnceLeaveExactlyOneAndLoseNoLink)
{
    constexpr int rounds = 20;
    constexpr int copies = 10;
    const QProcessEnvironment environment = onDemoMeeting(currentHome().headlessEnvironment());
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::unique_ptr<QProcess>> started;
        for (int i = 0; i < copies; ++i) {
            auto copy = std::make_unique<QProcess>();
            copy->setProcessEnvironment(environment);
            copy->setProcessChannelMode(QProcess::MergedChannels);
            copy->start(
                binaryPath("larkspan"), { QStringLiteral("larkspan://probe-%1-%2").arg(round).arg(i) });
            started.push_back(std::move(copy));
        }
        for (auto& copy : started)
            ASSERT_TRUE(copy->waitForStarted());

        // Every link lands in the running copy, which logs each unknown verb once.
        const QByteArray prefix = "unknown verb probe-" + QByteArray::number(round) + "-";
        ASSERT_TRUE(pollUntil([&] { return logLinesWith(prefix).size() >= copies; }, 30000))
            << "round " << round << ": " << logLinesWith(prefix).size() << " links handled";
        // A copy that handed its link over ends at once, with status 0.
        const auto stillRunning = [&] {
            int running = 0;
            for (auto& copy : started)
                running += copy->state() != QProcess::NotRunning && !copy->waitForFinished(10) ? 1 : 0;
            return running;
        };
        pollUntil([&] { return stillRunning() <= 1; }, 15000);
        EXPECT_EQ(stillRunning(), 1) << "round " << round;
        for (auto& copy : started) {
            if (copy->state() == QProcess::NotRunning)
                EXPECT_EQ(copy->exitCode(), 0) << copy->readAll().constData();
        }
        for (int i = 0; i < copies; ++i) {
            const QByteArray reason = prefix + QByteArray::number(i);
            const QList<QByteArray> lines = logLinesWith(reason);
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const QByteArray& l) { return l.endsWith(reason); }),
                1)
                << "round " << round;
        }
        for (auto& copy : started) {
            if (copy->state() != QProcess::NotRunning)
                quitAndWait(*copy);
        }
        if (HasFailure())
            return;
    }
}

// Percent-encoded line feeds, tabs and NUL in a link become visible escapes in one line, and
// an enormous link makes one line of bounded length.
TEST(UnderPressure, ALinkCannotForgeALogLine)
{
    QProcess app;
    app.setProcessEnvironment(onDemoMeeting(currentHome().headlessEnvironment()));
    app.start(binaryPath("larkspan"), {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(pollUntil([] { return QFileInfo::exists(childSocketPath()); }));

    const auto open = [](const QString& link) {
        QProcess opener;
        opener.setProcessEnvironment(currentHome().headlessEnvironment());
        opener.start(binaryPath("larkspan"), { link });
        return opener.waitForFinished(30000) && opener.exitCode() == 0;
    };
    ASSERT_TRUE(open("larkspan://send/x%0A2026-01-01T00:00:00Z%09forged%09OK%090%09Sent%20to%20Zoom%20chat"));
    ASSERT_TRUE(pollUntil([] { return !logLinesWith("forged").isEmpty(); }));
    const QList<QByteArray> forged = logLinesWith("forged");
    ASSERT_EQ(forged.size(), 1);
    EXPECT_EQ(forged[0].count('\t'), 4) << forged[0].constData();
    EXPECT_TRUE(
        forged[0].contains("\tx\\n2026-01-01T00:00:00Z\\tforged\\tOK\\t0\\tSent to Zoom chat\tFAIL\t1\t"))
        << forged[0].constData();
    EXPECT_FALSE(readFile(logPath()).contains("\n2026-01-01T00:00:00Z"));

    ASSERT_TRUE(open("larkspan://send/" + QString(100 * 1024, u'z')));
    ASSERT_TRUE(pollUntil([] { return !logLinesWith("zzzz").isEmpty(); }));
    const QList<QByteArray> huge = logLinesWith("zzzz");
    ASSERT_EQ(huge.size(), 1);
    // The time, the cut id, a short result word and code, the cut reason and four tabs.
    EXPECT_LE(QString::fromUtf8(huge[0]).size(),
        20 + larkspan::eventLog::maxIdLength + 16 + larkspan::eventLog::maxReasonLength + 4);
    // Every line of the log is one event: a time and four more fields.
    for (const QByteArray& line : readFile(logPath()).split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_EQ(line.count('\t'), 4) << line.constData();
            EXPECT_TRUE(QDateTime::fromString(QString::fromUtf8(line.left(20)), Qt::ISODate).isValid())
                << line.constData();
        }
    }
    quitAndWait(app);
}

// The "saved messages couldn't be read" alert holds the main thread in its own loop; a SIGTERM
// still ends the application within the quit's 5 s.
TEST(UnderPressure, SigtermWhileTheStartupAlertIsUpEndsTheApplication)
{
    const QString folder = currentHome().dataHome() + "/Larkspan";
    QDir().mkpath(folder);
    QFile presets(folder + "/presets.json");
    ASSERT_TRUE(presets.open(QIODevice::WriteOnly));
    presets.write("{ not json");
    presets.close();

    QProcessEnvironment environment = onDemoMeeting(currentHome().headlessEnvironment());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(binaryPath("larkspan"), {});
    ASSERT_TRUE(app.waitForStarted());
    // The unreadable file is set aside during the launch; the alert comes up right after it.
    ASSERT_TRUE(pollUntil([] { return !logLinesWith("presets.json could not be read").isEmpty(); }));
    ASSERT_TRUE(pollUntil([] { return QFileInfo::exists(childSocketPath()); }));
    QThread::msleep(1000);

    // The cap is 5 s; the rest is room for a loaded machine.
    quitWithSigterm(app, 8000);
    EXPECT_TRUE(readFile(logPath()).endsWith('\n'));
}

} // namespace
