// A keyring that never answers (a wallet whose dialog nobody answers) holds neither the main
// thread nor a quit: the connection test reads the provider key meanwhile, and SIGTERM still
// ends the application the ordinary way, well within the quit's 5 s cap.
#include "../app/app_process.h"
#include "../platform/private_bus_fixture.h"
#include "engine/event_log.h"
#include "platform/dispatch.h"
#include "platform/quit_signals.h"
#include "producer/producer_test_run.h"
#include "shell/app_startup.h"
#include "temp_home.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>

namespace larkspan {
namespace {

constexpr char childVariable[] = "LARKSPAN_TEST_SILENT_KEYRING";

// Takes every call to the Secret Service and answers none.
class SilentSecretService : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override
    {
        ++calls;
        return true; // handled: no reply, ever
    }
    std::atomic<int> calls { 0 };
};

TEST(SecretServiceQuit, AKeyringThatNeverAnswersDoesNotHoldTheQuit)
{
    testing::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "dbus-daemon could not start (package dbus)";
    QDBusConnection connection
        = QDBusConnection::connectToBus(bus.address(), QStringLiteral("silent-keyring"));
    SilentSecretService service;
    ASSERT_TRUE(connection.registerVirtualObject(QStringLiteral("/"), &service, QDBusConnection::SubPath));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.secrets")));

    QProcess app;
    QProcessEnvironment environment = testing::onDemoMeeting(testing::currentHome().environment());
    environment.insert(QStringLiteral("LARKSPAN_TEST_INHERIT_HOME"), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP")); // the Secret Service, not KWallet
    app.setProcessEnvironment(environment);
    app.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=SecretServiceQuitChildProcess.*") });
    ASSERT_TRUE(app.waitForStarted());
    QByteArray out;
    ASSERT_TRUE(testing::readUntil(app, out, "testing")) << out.constData();
    // The key's read has reached the keyring, which keeps it waiting.
    ASSERT_TRUE(testing::pollUntil([&] {
        QCoreApplication::processEvents();
        return service.calls > 0;
    })) << "no call reached the stand-in keyring";

    testing::quitWithSigterm(app, 5000);
    // It quit on its own, not through the deadline that ends a stuck application (and logs so).
    QFile log(eventLog::path());
    const QByteArray text = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    EXPECT_FALSE(text.contains("the quit did not finish within 5 s")) << text.constData();
}

// The application as started, running the connection test, whose key read waits for a keyring
// that never answers.
TEST(SecretServiceQuitChildProcess, RunsTheConnectionTest)
{
    if (!qEnvironmentVariableIsSet(childVariable))
        GTEST_SKIP() << "runs as the helper process of SecretServiceQuit";
    // As the program does from its first line: the quit signals go to a thread of their own.
    platform::waitForQuitSignals();
    AppStartupServices services = AppStartupServices::headless();
    services.registerScheme = false;
    AppStartup startup(services);
    if (startup.launch())
        std::_Exit(2);
    startup.quitOnSignals();
    dispatch::main().async([] {
        ProducerTestRun::shared().run(QStringLiteral("true"));
        std::puts(ProducerTestRun::shared().state().toUtf8().constData());
        std::fflush(stdout);
    });
    const int status = QCoreApplication::exec();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace
} // namespace larkspan
