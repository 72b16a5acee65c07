// A flood of large drafts: the application gives their memory back once they are gone, instead
// of staying at its largest for good.
#include "platform/free_memory.h"
#include "producer/staging_center.h"
#include "producer_fixture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace larkspan {
namespace {

using testing::drainMainQueue;

long long residentBytes()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    long long size = 0;
    long long resident = 0;
    const int read = std::fscanf(statm, "%lld %lld", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * ::sysconf(_SC_PAGESIZE) : 0;
}

constexpr long long megabyte = 1024 * 1024;

TEST(StagingMemory, ThreeHundredLargeDraftsLeaveTheMemoryTheyTookOnceTheyAgeOut)
{
    ManualClock clock;
    testing::FakeProcessRunner runner;
    StagingCenter center(StagingCenter::Options { &clock, &runner, "/bin/test-shell" });
    platform::returnFreeMemory();
    const long long before = residentBytes();
    ASSERT_GT(before, 0);

    const QByteArray words
        = QByteArray("Here is the answer you asked for, with every detail. ").repeated(17'000);
    long long largest = before;
    for (int i = 0; i < 300; ++i) {
        // Each arrives as the endpoint hands it on: a fresh copy of a body of about 900 KB.
        center.stage(QString::number(i) + QString::fromUtf8(words), "", "", StagedKind::draft);
        if (i % 10 == 9) {
            drainMainQueue();
            largest = std::max(largest, residentBytes());
            clock.advance(1);
        }
    }
    drainMainQueue();
    EXPECT_GT(center.staged().size(), 1);
    clock.advance(600);
    center.pruneNow();
    EXPECT_TRUE(center.staged().isEmpty());
    const long long after = residentBytes();

    std::printf("resident: %lld MB before, at most %lld MB during, %lld MB after\n", before / megabyte,
        largest / megabyte, after / megabyte);
    // The cap bounds the flood (what is staged plus the drafts still queued for the main thread),
    // and what it took goes back.
    EXPECT_LT(largest - before, 200 * megabyte);
    EXPECT_LT(after - before, 50 * megabyte);
}

} // namespace
} // namespace larkspan
