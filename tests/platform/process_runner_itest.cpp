/*
 * Exercises the process runner with real shell children: output, exit status, environment, launch
 * errors and the ending of whole process groups. Short runs go through runToEnd and are judged by
 * the exit it returns. Tests that must act on a living child use start(), wait for a marker file
 * the script writes, and then look at the group through liveMembersOf. A child's pid doubles as
 * its group id throughout. Marker files live in the test's temporary home.
 */
#include "platform/process_runner.h"

#include "process_group.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace larkspan::platform {
namespace {

using testing::liveMembersOf;

TEST(ProcessRunner, DrainsBothPipesOfAChildWritingMoreThanAPipeHolds)
{
    // Standard error first: a runner that read only standard output would stall here.
    const auto exit = runToEnd(processRunner(),
        loginShellSpec(
            "head -c 512000 /dev/zero | tr '\\0' e >&2; head -c 512000 /dev/zero | tr '\\0' o; exit 3", {}));
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, 3);
    EXPECT_FALSE(exit->signalled);
    EXPECT_EQ(exit->standardOutput, QByteArray(512000, 'o'));
    EXPECT_EQ(exit->standardError, QByteArray(512000, 'e'));
}

TEST(ProcessRunner, AChildEndedByASignalReportsItsNumber)
{
    // The shell kills itself through $$. For a signalled child, status holds the signal number,
    // here 9 for SIGKILL, and not an exit code.
    const auto exit = runToEnd(processRunner(), loginShellSpec("kill -KILL $$", {}));
    ASSERT_TRUE(exit);
    EXPECT_TRUE(exit->signalled);
    EXPECT_EQ(exit->status, 9);
}

TEST(ProcessRunner, VariablesArriveAsTheyWereWithNothingEvaluated)
{
    const QString home = testing::currentHome().path();
    // Quotes, both forms of command substitution, printf directives, a variable, a backslash
    // sequence and a trailing newline: each would come out changed, or leave a file behind, if a
    // shell or printf interpreted the value.
    const QString tricky = "She said \"hi\" and 'bye'; $(touch " + home + "/evaluated) `touch " + home
        + "/evaluated` %s %n $HOME \\n\nsecond line\n";
    const auto exit = runToEnd(processRunner(),
        loginShellSpec("printf '%s' \"$LARKSPAN_INSTRUCTION\"", { { "LARKSPAN_INSTRUCTION", tricky } }));
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, 0);
    EXPECT_EQ(QString::fromUtf8(exit->standardOutput), tricky);
    // Either of the two touch commands would have created this file.
    EXPECT_FALSE(QFile::exists(home + "/evaluated"));
}

TEST(ProcessRunner, TerminateEndsTheChildsWholeProcessGroup)
{
    const QString ready = testing::currentHome().path() + "/ready";
    // The shell stays (two commands) and starts two more processes; only a signal to the whole
    // group reaches all three.
    std::atomic<bool> exited = false;
    // The marker is written after both sleeps are started, so once it exists the group has three
    // members: the shell and two sleeps.
    const Launch launch = processRunner().start(
        loginShellSpec("sleep 300 & sleep 300 & echo started > '" + ready + "'; wait", {}),
        [&](const ProcessExit&) { exited = true; });
    ASSERT_TRUE(launch.process) << launch.error.toStdString();
    // Up to 500 naps of 10 ms, so about 5 s before the wait gives up.
    for (int i = 0; i < 500 && !QFile::exists(ready); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(ready));
    const qint64 group = launch.process->pid();
    EXPECT_EQ(liveMembersOf(group).size(), 3);
    EXPECT_TRUE(launch.process->isRunning());

    launch.process->terminate();
    // The exit callback and the emptying of the group are separate events, so the loop waits for
    // both. This thread only sleeps meanwhile, so the callback must arrive without its event loop;
    // hence the atomic flag.
    for (int i = 0; i < 500 && (!exited || !liveMembersOf(group).isEmpty()); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(exited);
    EXPECT_TRUE(liveMembersOf(group).isEmpty());
    EXPECT_FALSE(launch.process->isRunning());
    launch.process->terminate(); // collected: nothing is signalled any more
}

// Polls until the group has no live member; the milliseconds that took, or -1 after `limitMs`.
qint64 msUntilEmpty(qint64 group, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    // The group is looked at before the limit, so one that is already empty gives about 0 and not
    // -1.
    while (!liveMembersOf(group).isEmpty()) {
        if (timer.elapsed() > limitMs)
            return -1;
        QThread::msleep(10);
    }
    return timer.elapsed();
}

TEST(ProcessRunner, WhatAChildLeavesRunningEndsWhenItExits)
{
    const struct {
        const char* helper;
        bool ignoresTerm;
    } cases[] = {
        { "sleep 300 &", false },
        // Ignored in the subshell and so in the sleep it becomes: only the SIGKILL ends it. The
        // shell waits until the trap is set, or a SIGTERM at its exit could beat the trap.
        { "(trap '' TERM; : > ready; exec sleep 300) & until [ -e ready ]; do sleep 0.01; done;", true },
    };
    for (const auto& c : cases) {
        const QString ready = testing::currentHome().path() + "/ready";
        QFile::remove(ready);
        // Puts the quoted marker path in for each "ready" in the helper; the first case has none
        // and stays as it is.
        QString script = QString(c.helper).replace("ready", "'" + ready + "'");
        // $$ is the shell's pid and so the group's id, which is still needed after the shell
        // itself has gone.
        const auto exit = runToEnd(processRunner(), loginShellSpec(script + " echo $$", {}));
        ASSERT_TRUE(exit);
        EXPECT_EQ(exit->status, 0);
        const qint64 group = exit->standardOutput.trimmed().toLongLong();
        ASSERT_GT(group, 0);
        // 4000 ms leaves room for the 2 s before the SIGKILL.
        const qint64 took = msUntilEmpty(group, 4000);
        EXPECT_GE(took, 0) << c.helper << " outlived its run";
        // The timer starts only after runToEnd has returned, when part of the 2 s may already have
        // passed, so the lower bound is 1500 ms and not 2000.
        if (c.ignoresTerm)
            EXPECT_GE(took, 1500) << "the SIGKILL comes 2 s after the SIGTERM";
        else
            EXPECT_LT(took, 1000) << c.helper;
    }
}

TEST(ProcessRunner, AtQuitEveryChildGroupIsEndedAndWaitedFor)
{
    const QString home = testing::currentHome().path();
    // The first group ends on SIGTERM. The second ignores it, and its sleeps inherit that, so it
    // lasts until SIGKILL; its loop keeps the shell itself alive.
    const QStringList scripts {
        "sleep 300 & echo started > '" + home + "/a'; wait",
        "trap '' TERM; sleep 300 & echo started > '" + home + "/b'; while :; do sleep 1; done",
    };
    QList<std::shared_ptr<RunningProcess>> children;
    for (const QString& script : scripts) {
        const Launch launch = processRunner().start(loginShellSpec(script, {}), [](const ProcessExit&) {});
        ASSERT_TRUE(launch.process) << launch.error.toStdString();
        children << launch.process;
    }
    for (int i = 0; i < 500 && !(QFile::exists(home + "/a") && QFile::exists(home + "/b")); ++i)
        QThread::msleep(10);
    EXPECT_FALSE(waitForChildGroups(0.1)) << "two children are running";

    QElapsedTimer timer;
    timer.start();
    endEveryChildGroup();
    // The stubborn group needs the full kill delay, and the extra second is slack for collecting
    // it.
    EXPECT_TRUE(waitForChildGroups(childGroupKillDelay + 1));
    EXPECT_LT(timer.elapsed(), 3000);
    for (const auto& child : children) {
        EXPECT_TRUE(liveMembersOf(child->pid()).isEmpty());
        EXPECT_FALSE(child->isRunning());
    }
}

TEST(ProcessRunner, LaunchFailuresCarryTheSystemsReason)
{
    Launch missing = processRunner().start({ "/nonexistent/zsh", { "-l", "-c", "true" }, {} }, [](auto&) {});
    EXPECT_FALSE(missing.process);
    // This is the system's text for ENOENT; the one expected below, for the oversized entry,
    // belongs to E2BIG.
    EXPECT_EQ(missing.error, "No such file or directory");

    // One environment string over 128 KiB: Linux refuses the whole child.
    const QString huge(maxEnvironmentEntryBytes, u'x');
    EXPECT_FALSE(fitsEnvironment("LARKSPAN_INSTRUCTION", huge));
    Launch tooLong
        = processRunner().start(loginShellSpec("true", { { "LARKSPAN_INSTRUCTION", huge } }), [](auto&) {});
    EXPECT_FALSE(tooLong.process);
    EXPECT_EQ(tooLong.error, "Argument list too long");
}

TEST(ProcessRunner, TheLoginShellIsZshWhenInstalled)
{
    if (!QFile::exists("/bin/zsh"))
        GTEST_SKIP() << "zsh is not installed here (scripts/install-deps installs it)";
    EXPECT_EQ(loginShellProgram(), "/bin/zsh");
    // ZSH_NAME is set by zsh itself, and the -o login test succeeds only in a login shell, so the
    // two output lines prove both program and mode.
    const auto exit
        = runToEnd(processRunner(), loginShellSpec("echo $ZSH_NAME; [[ -o login ]] && echo login", {}));
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->standardOutput, "zsh\nlogin\n");
}

} // namespace
} // namespace larkspan::platform
