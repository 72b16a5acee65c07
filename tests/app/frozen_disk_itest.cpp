// The quit's hard cap holds when the data folder's file system hangs: with the folder on an ext4
// image frozen by fsfreeze, a vault add stuck writing presets.json and the cap's own log line
// stuck too, SIGTERM still ends Larkspan within the cap — its windows, bus connections and endpoint
// port go at once. (A thread asleep in the frozen file system can only leave once it is thawed:
// until then the process is a zombie holding nothing but that thread; the test thaws it and sees
// it end with status 0.) Needs root and loop devices; skips saying which is missing.

#include "app_process.h"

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

// 'Z' for a process whose threads have all ended but one asleep in the kernel, 0 once it is gone.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const qsizetype paren = text.lastIndexOf(')');
    return paren >= 0 && paren + 2 < text.size() ? text.at(paren + 2) : 0;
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

    ASSERT_TRUE(disk.freeze());
    // A vault add: its save is stuck on the frozen disk, and the main thread with it.
    QProcess add;
    add.start(QStringLiteral("curl"),
        { QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("30"), QStringLiteral("-H"),
            QStringLiteral("Host: 127.0.0.1:%1").arg(port), QStringLiteral("--data-binary"),
            QStringLiteral(R"({"items":[{"title":"Frozen","url":"https://frozen.example/a"}]})"),
            QStringLiteral("http://127.0.0.1:%1/vault").arg(port) });
    QThread::msleep(700);

    QElapsedTimer quitting;
    quitting.start();
    ::kill(pid_t(app.processId()), SIGTERM);
    const qint64 pid = app.processId();
    // The cap is 5 s, its own words get 1 s more.
    const bool ended = pollUntil(
        [&] {
            const char state = processState(pid);
            return (state == 0 || state == 'Z') && !portAnswers(port);
        },
        9000);
    const qint64 took = quitting.elapsed();
    disk.thaw();
    EXPECT_TRUE(ended) << "still running " << took << " ms after SIGTERM (state "
                       << (processState(pid) ? processState(pid) : '-') << ")";
    EXPECT_LT(took, 7500);
    std::printf("ended %lld ms after SIGTERM with its data folder frozen\n", static_cast<long long>(took));
    ASSERT_TRUE(app.waitForFinished(15000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    add.waitForFinished(35000);
}
