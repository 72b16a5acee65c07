#pragma once

// Runs the real larkspan program as a child process in the running test's temporary HOME, and
// reads what it leaves there: the activity log, presets.json and a simulated meeting's transcript.

#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace larkspan::testing {

struct CliRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The child's data folder ($XDG_DATA_HOME/Larkspan; this process's own is moved by the test mode).
inline QString childDataFolder()
{
    const QString folder = currentHome().dataHome() + QStringLiteral("/Larkspan");
    QDir().mkpath(folder);
    return folder;
}

// The child runs in the temporary HOME, so a scenario's relative transcript path lands there.
inline CliRun runLarkspan(const QStringList& arguments, const QProcessEnvironment& extra = {})
{
    QProcess p;
    QProcessEnvironment env = currentHome().environment();
    env.remove(QStringLiteral("LARKSPAN_DESKTOP"));
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(currentHome().path());
    p.start(binaryPath(QStringLiteral("larkspan")), arguments);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000)) << arguments.join(u' ').toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << arguments.join(u' ').toStdString();
    return { p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError() };
}

// LARKSPAN_DESKTOP pointing at a scenario file.
inline QProcessEnvironment simulatedDesktop(const QString& scenarioPath)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("LARKSPAN_DESKTOP"), QStringLiteral("sim:") + scenarioPath);
    return env;
}

inline QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

inline QString logText()
{
    return readText(childDataFolder() + QStringLiteral("/larkspan.log"));
}

// The activity log's lines without their time field: id, result, code and reason, tab-separated.
inline QStringList logEntries()
{
    QStringList entries;
    for (const QString& line : logText().split(u'\n', Qt::SkipEmptyParts))
        entries << line.section(u'\t', 1);
    return entries;
}

// Writes presets.json from fixtures/cli/presets.json with these settings laid over its own.
inline void writeChildPresets(const QJsonObject& settings = {})
{
    QFile fixture(fixturePath(QStringLiteral("cli/presets.json")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(fixture.readAll()).object();
    QJsonObject merged = root.value(QStringLiteral("settings")).toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it)
        merged.insert(it.key(), it.value());
    root.insert(QStringLiteral("settings"), merged);
    QFile out(childDataFolder() + QStringLiteral("/presets.json"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QJsonDocument(root).toJson());
}

} // namespace larkspan::testing
