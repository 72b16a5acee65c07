/*
 * Runs the dispatch primitives on real threads: serial queues, delayed and repeating work,
 * parallel loops and the main queue. Because timing varies, the tests wait for a result with a
 * generous limit instead of expecting it at an exact moment. A sync with empty work serves as a
 * barrier: on a serial queue it returns only after the work queued earlier has finished.
 * Main-queue work needs the main thread to keep processing events, which spinUntil does while it
 * waits.
 */
#include "platform/dispatch.h"

#include "spin_until.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <set>
#include <vector>

using namespace larkspan;

TEST(SerialQueue, RunsWorkInOrderOneAtATimeOnItsOwnThread)
{
    dispatch::SerialQueue queue(QStringLiteral("larkspan.test"));
    std::vector<int> order;
    std::atomic<int> running { 0 };
    std::atomic<bool> overlapped { false };
    for (int i = 0; i < 50; ++i) {
        queue.async([&, i] {
            // fetch_add returns the count before adding, so anything but 0 means another item was
            // still running.
            if (running.fetch_add(1) != 0)
                overlapped = true;
            EXPECT_TRUE(queue.isCurrent());
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    // Waits behind the 50 items, so order, a plain vector without a lock, is complete before this
    // thread reads it.
    queue.sync([] {});
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_FALSE(queue.isCurrent());
    // sync() returns as its work ends, a moment before the queue counts itself idle again.
    for (int i = 0; i < 100 && !queue.isIdle(); ++i)
        QThread::msleep(5);
    EXPECT_TRUE(queue.isIdle());
}

TEST(SerialQueue, DelayedWorkRunsLaterAndCancelledWorkNever)
{
    dispatch::SerialQueue queue(QStringLiteral("larkspan.test.after"));
    std::atomic<int> ran { 0 };
    // The two amounts tell the outcomes apart: 101 would mean the cancelled work ran as well, and
    // 0 that the other was lost.
    auto cancelled = queue.after(0.05, [&] { ran += 100; });
    queue.after(0.05, [&] { ran += 1; });
    cancelled.cancel();
    QThread::msleep(200);
    queue.sync([] {});
    EXPECT_EQ(ran.load(), 1);
}

TEST(ParallelFor, RunsEveryPartOnceAndReturnsWhenAllHaveRun)
{
    // Covers no parts, a single part, fewer parts than the four threads allowed below, and far
    // more.
    for (const std::size_t count : { std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(40) }) {
        std::vector<std::atomic<int>> runs(count);
        std::mutex mutex;
        std::set<Qt::HANDLE> threads;
        dispatch::parallelFor(count, [&](std::size_t part) {
            // Keeps each part busy for a moment so that parts can overlap and spread over several
            // threads.
            QThread::msleep(2);
            runs[part] += 1;
            const std::lock_guard lock(mutex);
            threads.insert(QThread::currentThreadId());
        });
        for (std::size_t part = 0; part < count; ++part)
            EXPECT_EQ(runs[part], 1) << "part " << part << " of " << count;
        EXPECT_LE(threads.size(), 4u);
    }
}

TEST(RepeatingTimer, TicksUntilStopped)
{
    dispatch::SerialQueue queue(QStringLiteral("larkspan.test.timer"));
    dispatch::RepeatingTimer timer;
    std::atomic<int> ticks { 0 };
    timer.start(queue, 0.01, 0.01, [&] { ++ticks; });
    EXPECT_TRUE(timer.isRunning());
    // Gives up after about one second, so a timer that never ticks fails the test instead of
    // hanging it.
    for (int i = 0; i < 200 && ticks < 3; ++i)
        QThread::msleep(5);
    timer.stop();
    // A tick may already be queued or running when the timer stops; draining the queue first keeps
    // the count from moving after it is read.
    queue.sync([] {});
    const int atStop = ticks;
    EXPECT_GE(atStop, 3);
    // Long enough for about five more ticks at this interval, had the timer gone on.
    QThread::msleep(50);
    EXPECT_EQ(ticks.load(), atStop);
    EXPECT_FALSE(timer.isRunning());
}

TEST(MainQueue, AsyncAfterAndSyncReachTheMainThread)
{
    auto& main = dispatch::main();
    EXPECT_TRUE(main.isCurrent());
    std::atomic<int> step { 0 };
    QThread* mainThread = QThread::currentThread();

    dispatch::global([&] {
        EXPECT_FALSE(main.isCurrent());
        bool onMain = false;
        // Blocks the worker until the main thread runs the work, which happens only while the
        // spinUntil below is processing events.
        main.sync([&] { onMain = QThread::currentThread() == mainThread; });
        EXPECT_TRUE(onMain);
        main.async([&] { step = 1; });
    });
    ASSERT_TRUE(larkspan::testing::spinUntil(3, [&] { return step == 1; }));

    auto cancelled = main.after(0.01, [&] { step = 99; });
    cancelled.cancel();
    main.after(0.02, [&] { step = 2; });
    ASSERT_TRUE(larkspan::testing::spinUntil(3, [&] { return step == 2; }));
    // The condition is never true, so this processes events for the full 0.05 s and gives late
    // work a chance to show up in step.
    larkspan::testing::spinUntil(0.05, [] { return false; });
    EXPECT_EQ(step.load(), 2);
}
