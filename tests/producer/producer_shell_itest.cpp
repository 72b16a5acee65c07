#include "producer/agent_registration.h"
#include "producer/login_shell.h"
#include "producer/producer_setup.h"

#include "platform/process_runner.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace larkspan {
namespace {

QString home()
{
    return testing::currentHome().path();
}

TEST(LoginShell, ReturnsTheTrimmedOutputOfBothStreamsAndWhetherItSucceeded)
{
    struct Case {
        QString command;
        bool ok;
        QString output;
    };
    const Case cases[] = {
        { "printf ' word \\n'", true, "word" },
        { "echo out; echo err >&2; echo out again; exit 3", false, "out\nerr\nout again" },
        { "no-such-command-here --version", false, "zsh:1: command not found: no-such-command-here" },
        { "printf '\\377\\376'", true, "" },
    };
    for (const auto& c : cases) {
        const auto result = loginShell(c.command);
        EXPECT_EQ(result.ok, c.ok) << c.command.toStdString();
        EXPECT_EQ(result.output, c.output) << c.command.toStdString();
    }

    const auto unstartable = loginShell("true", platform::processRunner(), "/no/such/shell");
    EXPECT_FALSE(unstartable.ok);
    EXPECT_EQ(unstartable.output, "No such file or directory");
}

// A fake "claude" first on the search path, for the commands that run through the login shell.
class AgentRegistration : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedPath = qgetenv("PATH");
        const QString bin = home() + "/bin";
        ASSERT_TRUE(QDir().mkpath(bin));
        ASSERT_TRUE(QFile::copy(testing::fixturePath("producer/fake_claude.sh"), bin + "/claude"));
        ASSERT_TRUE(QFile::setPermissions(bin + "/claude", QFile::ReadOwner | QFile::ExeOwner));
        qputenv("PATH", (bin + ":").toUtf8() + savedPath);
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    QStringList addArguments() const
    {
        QFile file(home() + "/claude-add-args");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    struct Detection {
        std::optional<bool> installed;
        std::optional<bool> registered;
    };
    Detection detect() const
    {
        Detection found;
        agentRegistration::detect([&](bool installed) { found.installed = installed; },
            [&](bool registered) { found.registered = registered; });
        return found;
    }

    QByteArray savedPath;
};

TEST_F(AgentRegistration, RegistersTheServerPathAsOneArgumentThatRunsNothing)
{
    auto found = detect();
    EXPECT_EQ(found.installed, true);
    EXPECT_EQ(found.registered, false);

    const QString path
        = home() + "/Lark span $(touch $HOME/pwned) `touch $HOME/pwned2` it's $HOME \\n \"q\"/larkspan-mcp";
    const auto registration = agentRegistration::registerServer(producerSetup::mcpRegisterCommand(path));
    EXPECT_TRUE(registration.registered);
    EXPECT_EQ(registration.message, "Registered — works from any folder.");
    EXPECT_EQ(addArguments(), QStringList({ "mcp", "add", "--scope", "user", "larkspan", "--", path }));
    EXPECT_FALSE(QFileInfo::exists(home() + "/pwned"));
    EXPECT_FALSE(QFileInfo::exists(home() + "/pwned2"));

    found = detect();
    EXPECT_EQ(found.registered, true);

    // Registered already: the add command does not run again.
    ASSERT_TRUE(QFile::remove(home() + "/claude-add-args"));
    const auto again = agentRegistration::registerServer(producerSetup::mcpRegisterCommand(path));
    EXPECT_TRUE(again.registered);
    EXPECT_EQ(again.message, "Already registered.");
    EXPECT_TRUE(addArguments().isEmpty());
}

TEST_F(AgentRegistration, AFailedRegistrationQuotesTheFirstLineOfItsOutput)
{
    QFile flag(home() + "/claude-add-fails");
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    const auto failed
        = agentRegistration::registerServer(producerSetup::mcpRegisterCommand("/opt/larkspan-mcp"));
    EXPECT_FALSE(failed.registered);
    EXPECT_EQ(failed.message,
        "Couldn't register: error: Invalid scope for this install. Copy the command and run it in a "
        "terminal instead.");

    const auto silent = agentRegistration::registerServer("exit 1");
    EXPECT_EQ(silent.message,
        "Couldn't register: unknown error. Copy the command and run it in a terminal instead.");
}

TEST_F(AgentRegistration, WithoutTheAgentNothingElseIsChecked)
{
    qputenv("PATH", "/usr/bin:/bin");
    const auto found = detect();
    EXPECT_EQ(found.installed, false);
    EXPECT_FALSE(found.registered);
}

} // namespace
} // namespace larkspan
