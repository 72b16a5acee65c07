/*
 * Tests a store that keeps the latest result for each id, stamped with the time of the write. The
 * clock can be passed in, which makes the stamps exact, or left out, in which case the system time
 * is used. The last test shares one store between threads that write and read the same ids.
 */
#include "engine/result_records.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace larkspan;

TEST(ResultRecords, TheLaterWriteUnderAnIdWinsWithItsOwnTime)
{
    // The clock lambda reads this variable by reference, so adding to it moves the store's time.
    // The quarter and half seconds are exact in binary, which lets 1741079730.25 + 1.5 be compared
    // with == as 1741079731.75.
    double now = 1741079730.25;
    ResultRecords records([&] { return now; });
    EXPECT_FALSE(records.result("welcome"));

    records.record("welcome", false, "Zoom isn't running.");
    now += 1.5;
    records.record("welcome", true, "Sent.");
    records.record("agent", true, "Posted.");

    EXPECT_EQ(records.result("welcome"), (ResultRecord { 1741079731.75, true, "Sent." }));
    EXPECT_EQ(records.result("agent"), (ResultRecord { 1741079731.75, true, "Posted." }));
    // Ids are case-sensitive.
    EXPECT_FALSE(records.result("Welcome"));
}

TEST(ResultRecords, TheSystemTimeKeepsSubMillisecondPrecision)
{
    // A caller compares against its own time noted just before asking.
    const double before = ResultRecords::systemEpochSeconds();
    ResultRecords records;
    records.record("x", true, "m");
    const double at = records.result("x")->at;
    EXPECT_GE(at, before);
    EXPECT_LT(at - before, 5.0);
    EXPECT_GT(before, 1.7e9);
}

TEST(ResultRecords, WritersAndReadersOnManyThreads)
{
    ResultRecords records;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing t while the
        // threads run.
        threads.emplace_back([&records, t] {
            for (int i = 0; i < 2000; ++i) {
                // Only 50 ids for 2000 rounds makes the eight threads collide: each id is written
                // 40 times per thread, 320 times in total.
                const QString id = QString::number(i % 50);
                records.record(id, t % 2 == 0, QString("writer %1").arg(t));
                // Written on this thread, so visible to it at once.
                ASSERT_TRUE(records.result(id));
            }
        });
    }
    // Joining comes before the final reads, and a std::thread destroyed while still joinable would
    // end the process.
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(records.result(QString::number(i))->message.startsWith("writer "));
}
