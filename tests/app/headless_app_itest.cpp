// The headless application as a person starts it: what it says when it starts.
#include "app_process.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

using namespace larkspan::testing;

namespace {

// A failed ASSERT here returns from this helper alone, and the calling test carries on. The file
// is flushed and closed when `file` goes out of scope, so its contents are complete before the
// application starts.
void writePresets(const QByteArray& contents)
{
    const QString folder = currentHome().dataHome() + "/Larkspan";
    QDir().mkpath(folder);
    QFile file(folder + "/presets.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

void startApp(QProcess& app)
{
    app.setProcessEnvironment(onDemoMeeting(currentHome().headlessEnvironment()));
    app.setWorkingDirectory(currentHome().path());
    app.start(binaryPath("larkspan"), {});
    ASSERT_TRUE(app.waitForStarted());
}

TEST(AppStart, ASettingsFileItCouldNotReadIsReportedOnStandardErrorOnce)
{
    // This is well-formed JSON, so the report has to come from the text "two" given for
    // debounceSeconds.
    writePresets("{\"settings\": {\"debounceSeconds\": \"two\"}, \"presets\": []}");
    QProcess app;
    startApp(app);
    QByteArray err;
    // At most 300 waits of up to 100 ms, about 30 s; pieces are accumulated because the message
    // may arrive split.
    for (int i = 0; i < 300 && !err.contains("has started with the three starter messages"); ++i) {
        app.waitForReadyRead(100);
        err += app.readAllStandardError();
    }
    // Long enough for a second report to show up, were there one.
    QThread::msleep(500);
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    // Picks up what was written during the sleep and the shutdown, so a late second report is
    // counted too.
    err += app.readAllStandardError();
    EXPECT_EQ(err.count("Larkspan couldn't read your saved messages"), 1) << err.constData();
    EXPECT_TRUE(err.contains("larkspan: Larkspan couldn't read your saved messages, so it has started with "
                             "the three starter messages. Your file was kept as “presets.unreadable-"))
        << err.constData();
}

} // namespace
