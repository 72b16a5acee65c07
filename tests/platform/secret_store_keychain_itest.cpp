// The Secret Service store against a real gnome-keyring. The keyring must live on a session bus
// of its own, and the secret library keeps its bus connection for the life of the process, so
// each case runs this program again as a child (in the environment it needs) and the child
// does the checking.
#include "platform/linux/secret_store_keychain.h"
#include "platform/process_runner.h"
#include "producer/token_store.h"

#include "temp_home.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDirIterator>
#include <QStandardPaths>

namespace larkspan::platform {
namespace {

const char* const childMode = "LARKSPAN_KEYRING_CHILD";
constexpr int keyringWouldNotStart = 77;

QString mode()
{
    return qEnvironmentVariable(childMode);
}

QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Runs this program's test `name` in a child with `variables` set (and the names in `unset`
// removed) through `wrapper` (a shell script that ends by exec'ing "$0" and its arguments).
std::optional<ProcessExit> runChild(const QString& name, const QString& wrapper,
    const QList<QPair<QString, QString>>& variables, const QStringList& unset = {})
{
    QStringList environment;
    for (const QString& entry : environmentWith(variables)) {
        if (!unset.contains(entry.section(u'=', 0, 0)))
            environment << entry;
    }
    const QString self = QCoreApplication::applicationFilePath();
    return runToEnd(
        processRunner(), { "/bin/sh", { "-c", wrapper, self, "--gtest_filter=" + name }, environment });
}

TEST(KeychainSecretStore, KeepsTokensInARealGnomeKeyring)
{
    for (const char* tool : { "dbus-run-session", "gnome-keyring-daemon" }) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed (packages dbus and gnome-keyring)";
    }
    // A keyring of its own (in this test's HOME), unlocked with a throw-away password, on a
    // session bus of its own.
    const QString wrapper = "exec dbus-run-session -- /bin/sh -c '"
                            "printf test-password | gnome-keyring-daemon --unlock --components=secrets"
                            " >/dev/null 2>&1 || exit 77; exec \"$0\" \"$@\"' \"$0\" \"$@\"";
    const auto exit = runChild("KeychainChildProcess.RealKeyring", wrapper, { { childMode, "real" } });
    ASSERT_TRUE(exit);
    const QString output = QString::fromUtf8(exit->standardOutput + exit->standardError);
    if (exit->status == keyringWouldNotStart)
        GTEST_SKIP() << "gnome-keyring could not start on this machine: " << output.toStdString();
    EXPECT_EQ(exit->status, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(KeychainSecretStore, WithoutASessionBusNothingIsSavedAnywhere)
{
    const auto exit = runChild("KeychainChildProcess.NoSessionBus", "exec \"$0\" \"$@\"",
        { { childMode, "nobus" } }, { "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY" });
    ASSERT_TRUE(exit);
    const QString output = QString::fromUtf8(exit->standardOutput + exit->standardError);
    EXPECT_EQ(exit->status, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// ---- the children

TEST(KeychainChildProcess, RealKeyring)
{
    if (mode() != "real")
        GTEST_SKIP() << "runs as a child of KeychainSecretStore.KeepsTokensInARealGnomeKeyring";
    auto store = std::make_shared<KeychainSecretStore>(20);
    installSecretStore(store);

    EXPECT_FALSE(tokenStore::load(tokenStore::kimiAccount));
    ASSERT_TRUE(tokenStore::save("\"sk-moonshot-1\"\n", tokenStore::kimiAccount));
    EXPECT_EQ(tokenStore::load(tokenStore::kimiAccount), QString("sk-moonshot-1"));

    // Saving again replaces the one item.
    ASSERT_TRUE(tokenStore::save("sk-moonshot-2", tokenStore::kimiAccount));
    EXPECT_EQ(tokenStore::load(tokenStore::kimiAccount), QString("sk-moonshot-2"));
    const auto items = runToEnd(processRunner(),
        loginShellSpec("secret-tool search --all user kimi-api-key 2>&1 | grep -c '^secret = '", {}));
    if (items && !QStandardPaths::findExecutable("secret-tool").isEmpty()) {
        EXPECT_EQ(items->standardOutput.trimmed(), "1");
    }

    // An empty value never reaches the keyring.
    EXPECT_FALSE(tokenStore::save(" \n\"\" ", tokenStore::kimiAccount));
    EXPECT_EQ(tokenStore::load(tokenStore::kimiAccount), QString("sk-moonshot-2"));

    // Bytes that are not UTF-8 load as nothing.
    ASSERT_TRUE(
        store->write(tokenStore::service, tokenStore::zoomRefreshAccount, QByteArray("\xff\xfe\x01", 3)));
    EXPECT_EQ(
        store->read(tokenStore::service, tokenStore::zoomRefreshAccount), QByteArray("\xff\xfe\x01", 3));
    EXPECT_FALSE(tokenStore::load(tokenStore::zoomRefreshAccount));
    tokenStore::remove(tokenStore::zoomRefreshAccount);
    EXPECT_FALSE(store->read(tokenStore::service, tokenStore::zoomRefreshAccount));

    EXPECT_FALSE(tokenStore::legacyClaudeTokenExists());
    ASSERT_TRUE(store->write(tokenStore::service, "claude-oauth-token", "old"));
    EXPECT_TRUE(tokenStore::legacyClaudeTokenExists());
    tokenStore::removeLegacyClaudeToken();
    EXPECT_FALSE(tokenStore::legacyClaudeTokenExists());

    tokenStore::remove(tokenStore::kimiAccount);
    EXPECT_FALSE(tokenStore::load(tokenStore::kimiAccount));
    tokenStore::remove(tokenStore::kimiAccount); // nothing there: nothing happens
    installSecretStore(nullptr);
}

TEST(KeychainChildProcess, NoSessionBus)
{
    if (mode() != "nobus")
        GTEST_SKIP() << "runs as a child of KeychainSecretStore.WithoutASessionBusNothingIsSavedAnywhere";
    installSecretStore(std::make_shared<KeychainSecretStore>(20));
    const QString home = testing::currentHome().path();
    const QStringList before = filesUnder(home);

    EXPECT_FALSE(tokenStore::save("sk-moonshot-1", tokenStore::kimiAccount));
    EXPECT_FALSE(tokenStore::load(tokenStore::kimiAccount));
    EXPECT_FALSE(tokenStore::legacyClaudeTokenExists());
    tokenStore::remove(tokenStore::kimiAccount);

    EXPECT_EQ(filesUnder(home), before);
    installSecretStore(nullptr);
}

} // namespace
} // namespace larkspan::platform
