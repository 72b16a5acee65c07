/*
 * Checks that two processes appending to one log don't mix or lose lines. The parent test starts
 * this same test program twice, with a filter that picks the writer test and a tag in the
 * environment that switches it on. It waits for both, then reads the log back and checks each
 * line.
 */
#include "engine/event_log.h"

#include "temp_home.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>

using namespace larkspan;

namespace {
constexpr int linesPerProcess = 2000;
}

// Not a test on its own: the body of each writer process below (it does nothing unless asked).
TEST(EventLogWriterChildProcess, WritesLinesWhenAsked)
{
    const QString tag = qEnvironmentVariable("LARKSPAN_LOG_WRITER");
    if (tag.isEmpty())
        GTEST_SKIP() << "runs only as a writer process";
    // The reason repeats the tag's letter 300 times, so a piece of the other process's line inside
    // it would show.
    const QString reason(300, tag.at(0));
    for (int i = 0; i < linesPerProcess; ++i)
        eventLog::log(tag, "INFO", i, reason);
}

TEST(EventLog, LinesFromTwoProcessesAtOnceLandWhole)
{
    // Both children inherit this test's HOME, so they append to the same log.
    const QString log = eventLog::path();
    QList<QProcess*> children;
    for (const QString& tag : { QStringLiteral("p"), QStringLiteral("q") }) {
        auto* child = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LARKSPAN_LOG_WRITER", tag);
        env.insert("LARKSPAN_TEST_INHERIT_HOME", "1");
        child->setProcessEnvironment(env);
        child->start(
            QCoreApplication::applicationFilePath(), { "--gtest_filter=EventLogWriterChildProcess.*" });
        children << child;
    }
    // Waiting begins only after both have started, so their writes can overlap.
    for (QProcess* child : children) {
        ASSERT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardOutput().toStdString();
        delete child;
    }
    // Asks for 20,000 lines where 4,000 are expected, so surplus or broken lines raise the count
    // instead of being cut off.
    const QStringList lines = eventLog::tail(10 * linesPerProcess);
    ASSERT_EQ(lines.size(), 2 * linesPerProcess);
    for (const QString& line : lines) {
        const QStringList fields = line.split(u'\t');
        ASSERT_EQ(fields.size(), 5) << line.toStdString();
        // Field 1 is the tag and field 4 the reason: a line tagged p must end in exactly 300 p's.
        EXPECT_EQ(fields[4], QString(300, fields[1].at(0)));
    }
}
