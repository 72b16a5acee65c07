// On a real X server: starting larkspan again while it runs brings up its settings window.
#include "../app/app_process.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QProcess>
#include <signal.h>

using namespace larkspan::testing;

namespace {

// The title goes into an anchored regular expression, so a longer title that merely contains it
// doesn't match. A search that can't start or takes over 5 s also gives false.
bool windowNamed(const QString& title)
{
    QProcess search;
    search.start("xdotool", { "search", "--onlyvisible", "--name", "^" + title + "$" });
    return search.waitForFinished(5000) && search.exitCode() == 0
        && !search.readAllStandardOutput().trimmed().isEmpty();
}

TEST(Reopen, ASecondStartBringsUpTheSettingsWindow)
{
    QProcessEnvironment environment = onDemoMeeting(currentHome().environment());
    environment.insert("QT_QPA_PLATFORM", "xcb");

    QProcess app;
    app.setProcessEnvironment(environment);
    app.setWorkingDirectory(currentHome().path());
    app.start(binaryPath("larkspan"), {});
    ASSERT_TRUE(app.waitForStarted());
    // A started process may not be listening yet; the socket file shows the first instance has got
    // far enough for a second start.
    ASSERT_TRUE(pollUntil([] { return QFileInfo::exists(childSocketPath()); }));
    // Without this check, a window already open at launch would satisfy the final poll.
    EXPECT_FALSE(windowNamed("Larkspan Settings"));

    QProcess again;
    again.setProcessEnvironment(environment);
    again.start(binaryPath("larkspan"), {});
    // The second process has to end by itself while the first keeps running.
    ASSERT_TRUE(again.waitForFinished(10000));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_TRUE(pollUntil([] { return windowNamed("Larkspan Settings"); }));

    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitCode(), 0);
}

} // namespace
