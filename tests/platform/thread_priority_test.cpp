#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace larkspan::platform {
namespace {

int niceOf(pid_t thread)
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
}

// The step applies to the calling thread alone and only once: the thread that answers requests
// keeps its place however often the background work asks.
TEST(ThreadPriority, LowersOnlyTheCallingThreadAndOnlyOnce)
{
    const int before = niceOf(gettid());
    int first = 0;
    int again = 0;
    std::thread background([&] {
        const int start = niceOf(gettid());
        lowerThisThreadsPriority();
        first = niceOf(gettid()) - start;
        lowerThisThreadsPriority();
        again = niceOf(gettid()) - start;
    });
    background.join();
    EXPECT_GT(first, 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(niceOf(gettid()), before);
}

} // namespace
} // namespace larkspan::platform
