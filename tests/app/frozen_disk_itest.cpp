// The quit's hard cap holds when the data folder's file system hangs: with the folder on an ext4
// image frozen by fsfreeze, the engine stuck writing a send's log line, the main thread stuck
// writing the log line of a link a later start handed over, and the cap's own log line stuck too, SIGTERM
// still ends Larkspan within the cap — its windows, bus connections and endpoint port go at once. (A thread
// asleep in the frozen file system can only leave once it is thawed: until then the process holds
// nothing but those threads, each with its end pending; the test thaws it and sees it end with
// status 0.) Needs root and loop devices; skips saying which is missing.

#include "app_process.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <signal.h>
#include <unistd.h>

using namespace larkspan::testing;

namespace {

int run(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll()).trimmed();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// An ext4 image mounted over a folder, frozen on request and always thawed and unmounted at the end.
class FrozenFolder {
public:
    explicit FrozenFolder(const QString& folder)
        : folder_(folder)
    {
        if (::geteuid() != 0) {
            problem_ = QStringLiteral("needs root (CI runs as root) to mount a loop device and freeze it");
            return;
        }
        for (const char* tool : { "mkfs.ext4", "fsfreeze", "mount", "umount" }) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                problem_ = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
                return;
            }
        }
        const QString image = currentHome().path() + QStringLiteral("/data.ext4");
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(32 << 20)) {
            problem_ = QStringLiteral("could not make the image file");
            return;
        }
        file.close();
        QString said;
        if (run(QStringLiteral("mkfs.ext4"), { QStringLiteral("-q"), QStringLiteral("-F"), image }, &said)
            != 0) {
            problem_ = QStringLiteral("mkfs.ext4 failed: ") + said;
            return;
        }
        QDir().mkpath(folder_);
        if (run(QStringLiteral("mount"), { QStringLiteral("-o"), QStringLiteral("loop"), image, folder_ },
                &said)
            != 0) {
            problem_ = QStringLiteral("loop devices are not available here (mount -o loop: %1)").arg(said);
            return;
        }
        mounted_ = true;
    }
    ~FrozenFolder()
    {
        thaw();
        if (mounted_)
            run(QStringLiteral("umount"), { QStringLiteral("-l"), folder_ });
    }
    const std::optional<QString>& unavailable() const { return problem_; }
    bool freeze()
    {
        frozen_ = run(QStringLiteral("fsfreeze"), { QStringLiteral("-f"), folder_ }) == 0;
        return frozen_;
    }
    void thaw()
    {
        if (frozen_)
            run(QStringLiteral("fsfreeze"), { QStringLiteral("-u"), folder_ });
        frozen_ = false;
    }

private:
    QString folder_;
    bool mounted_ = false;
    bool frozen_ = false;
    std::optional<QString> problem_;
};

// What /proc says of each thread of a process: its state ('D' asleep in the kernel where no
// signal reaches it) and whether SIGKILL is pending on it (the process is ending), main thread
// first. Read by a child that is killed should the read itself hang.
struct ThreadState {
    qint64 tid = 0;
    char state = 0;
    bool killPending = false;
};
QList<ThreadState> threadStates(qint64 pid)
{
    QString listing;
    run(QStringLiteral("timeout"),
        { QStringLiteral("-s"), QStringLiteral("KILL"), QStringLiteral("2"), QStringLiteral("sh"),
            QStringLiteral("-c"),
            QStringLiteral(
                "for t in /proc/%1/task/*; do echo \"$(cat $t/stat) @ $(grep ^SigPnd $t/status)\"; done")
                .arg(pid) },
        &listing);
    QList<ThreadState> threads;
    for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype paren = line.lastIndexOf(u')');
        const qsizetype at = line.lastIndexOf(QStringLiteral(" @ SigPnd:"));
        if (paren < 0 || paren + 2 >= line.size() || at < 0)
            continue;
        ThreadState thread;
        thread.tid = line.left(line.indexOf(u' ')).toLongLong();
        thread.state = line.at(paren + 2).toLatin1();
        const qulonglong pending = line.mid(at + 10).trimmed().toULongLong(nullptr, 16);
        thread.killPending = pending & (1ull << (SIGKILL - 1));
        threads.append(thread);
    }
    std::stable_partition(
        threads.begin(), threads.end(), [pid](const ThreadState& t) { return t.tid == pid; });
    return threads;
}

QString describe(const QList<ThreadState>& threads)
{
    QString text;
    for (const ThreadState& t : threads)
        text += QStringLiteral("%1:%2%3 ")
                    .arg(t.tid)
                    .arg(QChar::fromLatin1(t.state))
                    .arg(t.killPending ? "k" : "");
    return text.isEmpty() ? QStringLiteral("gone") : text;
}

// The main thread and at least one more asleep on the frozen disk.
bool stuckOnTheDisk(const QList<ThreadState>& threads, qint64 pid)
{
    const auto inKernel
        = std::count_if(threads.begin(), threads.end(), [](const ThreadState& t) { return t.state == 'D'; });
    return !threads.isEmpty() && threads.first().tid == pid && threads.first().state == 'D' && inKernel >= 2;
}

// Ended as far as it can be: gone, a zombie, or only threads asleep on the disk left, each told to end.
bool endedAsFarAsItCan(const QList<ThreadState>& threads)
{
    return std::all_of(threads.begin(), threads.end(),
        [](const ThreadState& t) { return t.state == 'Z' || (t.state == 'D' && t.killPending); });
}

bool portAnswers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(300);
}

bool healthAnswers(quint16 port)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
        { QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("2"),
            QStringLiteral("http://127.0.0.1:%1/health").arg(port) });
    curl.waitForFinished(5000);
    return curl.readAllStandardOutput().contains("\"ok\":true");
}

} // namespace

TEST(FrozenDataFolder, TheQuitCapEndsLarkspanWhileItsFileSystemHangs)
{
    const QString folder = currentHome().dataHome() + QStringLiteral("/Larkspan");
    FrozenFolder disk(folder);
    if (disk.unavailable())
        GTEST_SKIP() << disk.unavailable()->toStdString();
    {
        QFile presets(folder + QStringLiteral("/presets.json"));
        ASSERT_TRUE(presets.open(QIODevice::WriteOnly));
        presets.write(
            R"({"settings":{"agentAccess":true,"agentsMustStage":false,"onboarded":true,)"
            R"("selectorPackURL":"https://127.0.0.1:9/s.json","appcastURL":"https://127.0.0.1:9/a.json"},)"
            R"("presets":[{"id":"welcome","label":"Welcome","text":"Hi"}]})");
    }
    const QProcessEnvironment environment = onDemoMeeting(currentHome().headlessEnvironment());
    const quint16 port = quint16(environment.value(QStringLiteral("LARKSPAN_ENDPOINT_PORT")).toUInt());
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setWorkingDirectory(currentHome().path());
    app.start(binaryPath(QStringLiteral("larkspan")), {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(pollUntil([&] { return healthAnswers(port); }, 20000));
    // The start-up's last word in the log, written by the main thread: only a frozen disk that
    // comes after it leaves the main thread free until the test asks.
    ASSERT_TRUE(pollUntil(
        [&] {
            QFile log(folder + QStringLiteral("/larkspan.log"));
            return log.open(QIODevice::ReadOnly) && log.readAll().contains("\tselector-pack\t");
        },
        20000));

    ASSERT_TRUE(disk.freeze());
    const qint64 pid = app.processId();
    QList<ThreadState> threads;
    // A send: the engine's log line about it is stuck on the frozen disk, and the engine with it.
    QProcess send;
    send.start(QStringLiteral("curl"),
        { QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("30"), QStringLiteral("-H"),
            QStringLiteral("Host: 127.0.0.1:%1").arg(port), QStringLiteral("--data-binary"),
            QStringLiteral(R"({"presetId":"welcome"})"),
            QStringLiteral("http://127.0.0.1:%1/send").arg(port) });
    ASSERT_TRUE(pollUntil(
        [&] {
            threads = threadStates(pid);
            return std::any_of(threads.begin(), threads.end(),
                [pid](const ThreadState& t) { return t.tid != pid && t.state == 'D'; });
        },
        15000))
        << "the send never got stuck: " << describe(threads).toStdString();
    // A link from a later start, which the main thread notes in the log: stuck there too. (Only now:
    // the send needs the main thread on its way to the log.)
    QProcess link;
    link.setProcessEnvironment(environment);
    link.start(binaryPath(QStringLiteral("larkspan")), { QStringLiteral("larkspan://frozen/link") });
    ASSERT_TRUE(link.waitForFinished(15000));
    ASSERT_TRUE(pollUntil(
        [&] {
            threads = threadStates(pid);
            return stuckOnTheDisk(threads, pid);
        },
        15000))
        << "never stuck on the frozen disk: " << describe(threads).toStdString();

    QElapsedTimer quitting;
    quitting.start();
    ::kill(pid_t(pid), SIGTERM);
    // The cap is 5 s, its own words get 1 s more; the sockets go last, just before the end.
    const bool portGone = pollUntil([&] { return !portAnswers(port); }, 9000);
    const qint64 took = quitting.elapsed();
    const bool ended = pollUntil(
        [&] {
            threads = threadStates(pid);
            return endedAsFarAsItCan(threads);
        },
        3000);
    disk.thaw();
    EXPECT_TRUE(portGone) << "the endpoint still answers " << took << " ms after SIGTERM";
    EXPECT_TRUE(ended) << "still running " << quitting.elapsed()
                       << " ms after SIGTERM: " << describe(threads).toStdString();
    EXPECT_LT(took, 7500);
    std::printf("ended %lld ms after SIGTERM with its data folder frozen\n", static_cast<long long>(took));
    ASSERT_TRUE(app.waitForFinished(15000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    send.waitForFinished(35000);
}
