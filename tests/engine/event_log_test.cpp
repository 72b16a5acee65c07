#include "engine/event_log.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <thread>
#include <vector>

using namespace larkspan;

TEST(EventLog, FormatsOneTabSeparatedUtcLine)
{
    const QDateTime at(QDate(2025, 3, 4), QTime(10, 15, 30), QTimeZone(3600));
    EXPECT_EQ(eventLog::formatLine(at, "do:polls@zoom", "OK", 0, "Done"),
        QByteArray("2025-03-04T09:15:30Z\tdo:polls@zoom\tOK\t0\tDone\n"));
    // Reasons are written as given, nothing escaped.
    EXPECT_EQ(eventLog::formatLine(at, "x", "FAIL", 7, "a \"b\" — c"),
        QByteArray("2025-03-04T09:15:30Z\tx\tFAIL\t7\ta \"b\" \xE2\x80\x94 c\n"));
}

TEST(EventLog, FirstLineCreatesTheLogAndLaterLinesAppend)
{
    EXPECT_FALSE(QFile::exists(eventLog::path()));
    eventLog::log("welcome", "OK", 0, "first");
    eventLog::log("welcome", "FAIL", 3, "second (cli)");
    const QByteArray text = files::read(eventLog::path()).value();
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("\twelcome\tOK\t0\tfirst"));
    EXPECT_TRUE(lines[1].endsWith("\twelcome\tFAIL\t3\tsecond (cli)"));
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST(EventLog, TailAnswersTheLastLinesOldestFirst)
{
    EXPECT_TRUE(eventLog::tail().isEmpty());
    for (int i = 1; i <= 30; ++i)
        eventLog::log(QString::number(i), "INFO", 0, "r");
    files::appendLine(eventLog::path(), "\n\n");
    const QStringList last = eventLog::tail();
    ASSERT_EQ(last.size(), 25);
    EXPECT_TRUE(last.first().contains("\t6\tINFO"));
    EXPECT_TRUE(last.last().contains("\t30\tINFO"));
    EXPECT_EQ(eventLog::tail(3).size(), 3);
    EXPECT_EQ(eventLog::tail(100).size(), 30);
    EXPECT_TRUE(eventLog::tail(0).isEmpty());
}

TEST(EventLog, TailOfAnUnreadableLogIsEmpty)
{
    files::writeAtomically(eventLog::path(), QByteArray("ok line\n\xff\xfe broken\n"));
    EXPECT_TRUE(eventLog::tail().isEmpty());
}

TEST(EventLog, LoggingWhereNothingCanBeWrittenIsSilent)
{
    // A folder where the log file should be: the line is lost, the caller goes on.
    ASSERT_TRUE(QDir().mkpath(eventLog::path()));
    eventLog::log("x", "OK", 0, "lost");
    EXPECT_TRUE(eventLog::tail().isEmpty());
}

TEST(EventLog, LinesFromManyThreadsLandWhole)
{
    constexpr int threads = 8;
    constexpr int perThread = 400;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            const QString reason = QString(200, QChar(u'a' + t));
            for (int i = 0; i < perThread; ++i)
                eventLog::log(QStringLiteral("thread%1").arg(t), "INFO", i, reason);
        });
    }
    for (auto& w : writers)
        w.join();
    const QStringList lines = eventLog::tail(threads * perThread + 10);
    ASSERT_EQ(lines.size(), threads * perThread);
    for (const QString& line : lines) {
        const QStringList fields = line.split(u'\t');
        ASSERT_EQ(fields.size(), 5) << line.toStdString();
        const int t = fields[1].mid(6).toInt();
        EXPECT_EQ(fields[4], QString(200, QChar(u'a' + t)));
    }
}
