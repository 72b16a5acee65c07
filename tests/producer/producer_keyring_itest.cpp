// An ask on a fresh KDE account against the real KWallet daemon on a bus of its own: with no
// key stored, the ask asks KWallet whether one is there and never asks it to open the wallet,
// which on an account without one brings up the "create a new wallet" dialog and keeps the ask
// waiting on it. The keychain library keeps its bus connection for the life of the process, so
// the ask runs in a child of this program; this process watches every call that reaches KWallet.
#include "../platform/private_bus_fixture.h"
#include "platform/linux/secret_store_keychain.h"
#include "producer/staging_center.h"
#include "producer_fixture.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

namespace larkspan {
namespace {

using testing::spinUntil;

constexpr char childVariable[] = "LARKSPAN_TEST_KWALLET_ASK";
const QString kwallet = QStringLiteral("org.kde.kwalletd5");

// A call to KWallet on the bus through dbus-send, which prints its answer.
QByteArray askKWallet(const QString& address, const QString& member)
{
    QProcess send;
    send.start(QStringLiteral("dbus-send"),
        QStringList { QStringLiteral("--bus=") + address, QStringLiteral("--print-reply"),
            QStringLiteral("--dest=") + kwallet, QStringLiteral("/modules/kwalletd5"),
            QStringLiteral("org.kde.KWallet.") + member });
    send.waitForFinished(10000);
    return send.exitCode() == 0 ? send.readAllStandardOutput() : QByteArray();
}

// Every call a program makes to KWallet on the bus, as dbus-monitor prints them.
class KWalletCalls {
public:
    explicit KWalletCalls(const QString& address)
    {
        monitor_.start(QStringLiteral("dbus-monitor"),
            { QStringLiteral("--address"), address, QStringLiteral("destination=") + kwallet });
    }
    ~KWalletCalls()
    {
        monitor_.terminate();
        monitor_.waitForFinished(5000);
    }
    // Once the monitor says it watches (the bus takes its name away as it becomes one).
    bool watching() { return seen("member=NameLost"); }
    bool seen(const QString& text)
    {
        return spinUntil(10, [&] {
            out_ += monitor_.readAllStandardOutput();
            return out_.contains(text.toUtf8());
        });
    }
    QStringList members() const
    {
        QStringList names;
        for (const QByteArray& line : out_.split('\n')) {
            if (line.startsWith("method call") && line.contains("member="))
                names << QString::fromUtf8(line.mid(line.indexOf("member=") + 7));
        }
        return names;
    }

private:
    QProcess monitor_;
    QByteArray out_;
};

TEST(ProducerKeyring, AFirstAskOnAFreshKdeAccountOpensNoWallet)
{
    for (const char* tool : { "dbus-daemon", "dbus-monitor", "dbus-send", "kwalletd5" }) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed (packages dbus and libkf5wallet-bin)";
    }
    testing::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon could not start";
    QProcessEnvironment environment = testing::currentHome().environment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    // A Plasma session: the keychain library keeps its items in KWallet.
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    environment.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));

    // KWallet on this test's HOME, which holds no wallet: a fresh account. Its dialogs go to an
    // offscreen screen, where nobody answers them.
    QProcess daemon;
    QProcessEnvironment daemonEnvironment = environment;
    daemonEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    daemon.setProcessEnvironment(daemonEnvironment);
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.start(QStringLiteral("kwalletd5"), {});
    ASSERT_TRUE(daemon.waitForStarted());
    // KWallet outlives its bus: it is ended here, however the test ends.
    const auto endDaemon = qScopeGuard([&daemon] {
        daemon.terminate();
        if (!daemon.waitForFinished(3000)) {
            daemon.kill();
            daemon.waitForFinished(3000);
        }
    });
    ASSERT_TRUE(spinUntil(20, [&] { return askKWallet(bus.address(), "networkWallet").contains("string"); }))
        << "kwalletd5 never answered on the bus";
    KWalletCalls calls(bus.address());
    ASSERT_TRUE(calls.watching());

    QProcess child;
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=ProducerKeyringChildProcess.*") });
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();

    // A last call of this process's own: once the monitor has printed it, it has printed every
    // call the child made before.
    askKWallet(bus.address(), QStringLiteral("wallets"));
    ASSERT_TRUE(calls.seen("member=wallets"));
    const QStringList members = calls.members();
    EXPECT_TRUE(members.contains("keyDoesNotExist"))
        << "the ask asked KWallet: " << members.join(", ").toStdString();
    for (const QString& member : members)
        EXPECT_FALSE(member.startsWith("open"))
            << "the ask opened the wallet: " << members.join(", ").toStdString();
}

// The ask, as the producer makes it for provider "custom", with the system's keyring.
TEST(ProducerKeyringChildProcess, AsksWithNoKeyStored)
{
    if (!qEnvironmentVariableIsSet(childVariable))
        GTEST_SKIP() << "runs as the helper process of ProducerKeyring";
    // Long enough that a wallet dialog, had one opened, holds the ask past any reply of KWallet's.
    platform::installSecretStore(std::make_shared<platform::KeychainSecretStore>(10));
    ManualClock clock;
    testing::FakeProcessRunner runner;
    StagingCenter center(StagingCenter::Options { &clock, &runner, "/bin/sh", 3600, 180, 600 });
    center.dispatch("Find the essay on pricing", "my-agent --go", {}, false);
    ASSERT_EQ(runner.started.size(), 1u);
    EXPECT_FALSE(runner.variable(0, "LARKSPAN_PROVIDER_KEY"));
    platform::installSecretStore(nullptr);
}

} // namespace
} // namespace larkspan
