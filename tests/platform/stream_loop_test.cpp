#include "platform/stream_loop.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <vector>

namespace larkspan::platform {
namespace {

TEST(StreamLoop, DeadlinesFireInTheirOrderNotTheOrderSetAndACancelledOneNever)
{
    StreamLoop loop;
    ASSERT_TRUE(loop.isValid());
    std::vector<int> fired;
    const auto start = StreamLoop::Clock::now();
    const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
    loop.at(at(30), [&] { fired.push_back(30); });
    auto cancelled = loop.at(at(20), [&] { fired.push_back(-20); });
    loop.at(at(10), [&] {
        fired.push_back(10);
        // Set while firing, due before one set earlier.
        loop.at(at(25), [&] { fired.push_back(25); });
        // Work for later runs in this turn, before the loop waits again.
        loop.later([&] { fired.push_back(11); });
    });
    loop.at(at(10), [&] { fired.push_back(10); }); // the same moment: in the order set
    loop.at(at(40), [&] { loop.quit(); });
    loop.cancel(cancelled);
    EXPECT_FALSE(cancelled);
    loop.cancel(cancelled); // twice is harmless
    loop.run();
    EXPECT_EQ(fired, (std::vector<int> { 10, 10, 11, 25, 30 }));
}

TEST(StreamLoop, WorkPostedFromOtherThreadsWakesTheLoopAndRunsThereInTheOrderPosted)
{
    StreamLoop loop;
    ASSERT_TRUE(loop.isValid());
    std::thread::id loopThread;
    std::map<int, std::vector<int>> seen; // by posting thread; only the loop's thread writes
    bool elsewhere = false;
    std::thread running([&] {
        loopThread = std::this_thread::get_id();
        loop.run(); // no deadline: it sleeps until something is posted
    });
    constexpr int posters = 4;
    constexpr int each = 2000;
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < each; ++i) {
                loop.post([&, p, i] {
                    elsewhere = elsewhere || std::this_thread::get_id() != loopThread;
                    seen[p].push_back(i);
                });
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    loop.post([&] { loop.quit(); });
    running.join();
    EXPECT_FALSE(elsewhere);
    for (int p = 0; p < posters; ++p) {
        ASSERT_EQ(seen[p].size(), size_t(each)) << p;
        EXPECT_TRUE(std::is_sorted(seen[p].begin(), seen[p].end())) << p;
    }
    // Posted once the loop has ended: never runs, and costs nothing but its destruction.
    bool ranLate = false;
    loop.post([&] { ranLate = true; });
    EXPECT_FALSE(ranLate);
}

} // namespace
} // namespace larkspan::platform
