/*
 * Starts the built larkspan program as a child process in the test's home environment and checks
 * its exit status, standard output and standard error.
 */
#include "temp_home.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace larkspan::testing;

namespace {

struct CliRun {
    int status;
    QByteArray out;
    QByteArray err;
};

CliRun runLarkspan(const QStringList& arguments)
{
    QProcess p;
    p.setProcessEnvironment(currentHome().environment());
    p.start(binaryPath("larkspan"), arguments);
    // Closes the child's standard input, so a read there meets the end of input instead of waiting
    // for the 30-second limit below.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    return { p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError() };
}

} // namespace

TEST(CommandLine, VersionAnswersOnStandardOutput)
{
    for (const char* word : { "version", "--version" }) {
        const CliRun r = runLarkspan({ word });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, QByteArray(LARKSPAN_VERSION "\n"));
        EXPECT_TRUE(r.err.isEmpty());
    }
}

TEST(CommandLine, UnknownCommandsGetTheUsageLineAndStatusOne)
{
    // Commands are matched with their case, so "Version" is unknown, and an empty argument counts
    // as an unknown command too.
    for (const char* word : { "frobnicate", "Version", "" }) {
        const CliRun r = runLarkspan({ word });
        EXPECT_EQ(r.status, 1) << word;
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err,
            QByteArray("larkspan: usage: larkspan [list | version | send <id> | dry <id> | force <id> | do <action>]\n"));
    }
}
