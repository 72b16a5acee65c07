/*
 * Checks that LocalAPI keeps the latest result for each exact name, and that one thread can record
 * while another reads. The records belong to the process, not to a test, so each test resets them
 * at both ends.
 */
#include "endpoint/result_records.h"

#include <gtest/gtest.h>
#include <thread>

using namespace larkspan;

TEST(ResultRecords, TheLaterWriteWinsWithItsOwnTime)
{
    LocalAPI::resetForTests();
    ManualClock clock;
    LocalAPI::setClock(clock);
    EXPECT_FALSE(LocalAPI::result(QStringLiteral("hello")));

    LocalAPI::record(QStringLiteral("hello"), false, QStringLiteral("No active Zoom meeting detected"));
    clock.advance(4);
    LocalAPI::record(QStringLiteral("hello"), true, QStringLiteral("Message sent"));
    const auto r = LocalAPI::result(QStringLiteral("hello"));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok);
    EXPECT_EQ(r->message, QStringLiteral("Message sent"));
    // The clock moved by 4 between the two writes, so this fails if the first write's time was
    // kept.
    EXPECT_EQ(r->at, clock.wallNow());
    EXPECT_FALSE(LocalAPI::result(QStringLiteral("Hello")));
    LocalAPI::resetForTests();
}

TEST(ResultRecords, AWriteOnOneThreadIsSeenAtOnceOnAnother)
{
    LocalAPI::resetForTests();
    std::thread writer([] {
        for (int i = 0; i < 500; ++i)
            LocalAPI::record(QStringLiteral("agent"), i % 2 == 0, QString::number(i));
    });
    std::thread reader([] {
        for (int i = 0; i < 500; ++i) {
            if (auto r = LocalAPI::result(QStringLiteral("agent"))) {
                // Even numbers are recorded with true, odd ones with false; a 7 with true would be
                // a mix of two writes.
                EXPECT_EQ(r->ok, r->message.toInt() % 2 == 0);
            }
        }
    });
    writer.join();
    reader.join();
    EXPECT_EQ(LocalAPI::result(QStringLiteral("agent"))->message, QStringLiteral("499"));
    LocalAPI::resetForTests();
}
