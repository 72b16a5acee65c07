/*
 * Checks how log lines are built, written and read back. formatLine makes one line of five
 * tab-separated fields (UTC time, id, result, code and reason), log appends such a line to the
 * file at path(), and tail returns the last lines. The format tests pass a fixed time and touch no
 * file. The others count on starting without a log and go through the real file, at the end from
 * eight threads at once.
 */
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
    // The zone is 3,600 seconds ahead of UTC, so 10:15:30 has to be written as 09:15:30Z.
    const QDateTime at(QDate(2025, 3, 4), QTime(10, 15, 30), QTimeZone(3600));
    EXPECT_EQ(eventLog::formatLine(at, "do:polls@zoom", "OK", 0, "Done"),
        QByteArray("2025-03-04T09:15:30Z\tdo:polls@zoom\tOK\t0\tDone\n"));
    // Ordinary text, quotes and dashes included, is written as given.
    EXPECT_EQ(eventLog::formatLine(at, "x", "FAIL", 7, "a \"b\" — c"),
        QByteArray("2025-03-04T09:15:30Z\tx\tFAIL\t7\ta \"b\" \xE2\x80\x94 c\n"));
}

// Whatever a caller passes on (a link's id, a request, an agent's output), a call writes exactly
// one line of five fields, so nobody can make the log say what did not happen.
TEST(EventLog, EveryFieldStaysOnItsLineWithControlCharactersShownAsEscapes)
{
    const QDateTime at(QDate(2026, 5, 1), QTime(8, 0, 0), Qt::UTC);
    struct Case {
        QString id, result, reason;
        QByteArray written; // the three fields as they land, tab-joined around the code 1
    };
    // A NUL would end a literal, so this text is spelled out with its length.
    static constexpr char16_t controls[] = u"nul\u0000 esc\u001b[2J del\u007f nel\u0085 ls\u2028.";
    // std::size also counts the closing NUL, so one is taken off; the NUL inside the text stays.
    const QString withControls = QString::fromUtf16(controls, std::size(controls) - 1);
    // Written raw, the line break and four tabs in this id would pass for a second, complete
    // entry.
    const QString forged = QStringLiteral("x\n2026-01-01T00:00:00Z\tforged\tOK\t0\tSent to Zoom chat");
    const Case cases[] = {
        { forged, "FAIL", "No saved message has this id.",
            "x\\n2026-01-01T00:00:00Z\\tforged\\tOK\\t0\\tSent to Zoom chat\tFAIL\t1\tNo saved message has "
            "this id." },
        { "url", "FAIL", QStringLiteral("unknown verb a\r\nb"), "url\tFAIL\t1\tunknown verb a\\r\\nb" },
        { QStringLiteral("agent"), QStringLiteral("O\tK"), withControls,
            "agent\tO\\tK\t1\tnul\\0 esc\\x1B[2J del\\x7F nel\\x85 ls\\u2028." },
    };
    for (const Case& c : cases) {
        const QByteArray line = eventLog::formatLine(at, c.id, c.result, 1, c.reason);
        EXPECT_EQ(line, "2026-05-01T08:00:00Z\t" + c.written + "\n");
        // One line break and four tabs are exactly the separators of five fields, so none came
        // from the caller's text.
        EXPECT_EQ(line.count('\n'), 1);
        EXPECT_EQ(line.count('\t'), 4);
    }
}

TEST(EventLog, LongFieldsAreCutToTheirLimitsEndingInAnEllipsis)
{
    const QDateTime at(QDate(2026, 5, 1), QTime(8, 0, 0), Qt::UTC);
    const QString huge(100 * 1024, u'a');
    const QStringList fields
        = QString::fromUtf8(eventLog::formatLine(at, huge, "FAIL", 1, huge)).chopped(1).split(u'\t');
    ASSERT_EQ(fields.size(), 5);
    // The ellipsis counts towards the limit, so one letter fewer than the limit is kept.
    EXPECT_EQ(fields[1], QString(eventLog::maxIdLength - 1, u'a') + u'…');
    EXPECT_EQ(fields[4], QString(eventLog::maxReasonLength - 1, u'a') + u'…');

    // Exactly at the limit nothing is cut; an escape is never split at the cut; neither is an
    // emoji's surrogate pair.
    const QString exact(eventLog::maxReasonLength, u'b');
    // section takes everything from the fifth field on, and chopped removes the line break at the
    // end.
    EXPECT_EQ(
        QString::fromUtf8(eventLog::formatLine(at, "x", "OK", 0, exact)).section(u'\t', 4).chopped(1), exact);
    // The line break takes two characters once escaped, so the text is one over the limit. A plain
    // cut would keep the backslash without its n; the whole escape goes instead, and the result is
    // one shorter than the limit.
    const QString escapes = QString(eventLog::maxReasonLength - 2, u'c') + u'\n' + u'd';
    EXPECT_EQ(QString::fromUtf8(eventLog::formatLine(at, "x", "OK", 0, escapes)).section(u'\t', 4).chopped(1),
        QString(eventLog::maxReasonLength - 2, u'c') + u'…');
    // Each emoji is two UTF-16 units, so the text is two over the limit. A plain cut would keep
    // half of the first emoji, so that one is dropped whole.
    const QString emoji = QString(eventLog::maxReasonLength - 2, u'e') + QString::fromUtf8("😀😀");
    EXPECT_EQ(QString::fromUtf8(eventLog::formatLine(at, "x", "OK", 0, emoji)).section(u'\t', 4).chopped(1),
        QString(eventLog::maxReasonLength - 2, u'e') + u'…');
}

TEST(EventLog, FirstLineCreatesTheLogAndLaterLinesAppend)
{
    EXPECT_FALSE(QFile::exists(eventLog::path()));
    eventLog::log("welcome", "OK", 0, "first");
    eventLog::log("welcome", "FAIL", 3, "second (cli)");
    const QByteArray text = files::read(eventLog::path()).value();
    const QList<QByteArray> lines = text.split('\n');
    // The text ends in a line break, so splitting two lines gives a third, empty piece.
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
    // Blank lines must not use up places among the lines tail returns.
    files::appendLine(eventLog::path(), "\n\n");
    const QStringList last = eventLog::tail();
    // Without an argument tail returns 25 lines, so of 30 the oldest returned is number 6. The
    // tabs in the search text keep it from matching 16 or 26.
    ASSERT_EQ(last.size(), 25);
    EXPECT_TRUE(last.first().contains("\t6\tINFO"));
    EXPECT_TRUE(last.last().contains("\t30\tINFO"));
    EXPECT_EQ(eventLog::tail(3).size(), 3);
    EXPECT_EQ(eventLog::tail(100).size(), 30);
    EXPECT_TRUE(eventLog::tail(0).isEmpty());
}

TEST(EventLog, TailOfAnUnreadableLogIsEmpty)
{
    // The byte 0xFF can't occur in UTF-8. It spoils the whole read, so even the good first line is
    // not returned.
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
        // t is captured by value, because the loop changes it while the threads run.
        writers.emplace_back([t] {
            // Each thread has its own letter, from a for thread 0 to h for thread 7, so mixed
            // lines show in the reason.
            const QString reason = QString(200, QChar(u'a' + t));
            for (int i = 0; i < perThread; ++i)
                eventLog::log(QStringLiteral("thread%1").arg(t), "INFO", i, reason);
        });
    }
    // All threads must finish before the log is read, and destroying a std::thread that was not
    // joined would end the program.
    for (auto& w : writers)
        w.join();
    // Asks for ten more lines than were written, so stray fragments would raise the count.
    const QStringList lines = eventLog::tail(threads * perThread + 10);
    ASSERT_EQ(lines.size(), threads * perThread);
    for (const QString& line : lines) {
        const QStringList fields = line.split(u'\t');
        ASSERT_EQ(fields.size(), 5) << line.toStdString();
        // "thread" has six letters, so "thread3" gives 3 and its reason must be 200 times the
        // letter d.
        const int t = fields[1].mid(6).toInt();
        EXPECT_EQ(fields[4], QString(200, QChar(u'a' + t)));
    }
}
