#include "forms/LoopWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using forms::Loop;
using forms::LoopWorker;

// Jobs run off the loop's thread, in order; their results run on it, in the same order.
TEST(LoopWorker, JobsRunBesideTheLoopAndTheirResultsOnIt) {
    Loop loop(Loop::ClockKind::Manual);
    LoopWorker worker(loop);
    const std::thread::id loopThread = std::this_thread::get_id();
    std::vector<std::string> results;
    std::atomic<int> offLoop{0};
    for (const char* name : {"a", "b", "c"})
        worker.Run([&, name]() -> std::function<void()> {
            if (std::this_thread::get_id() != loopThread) ++offLoop;
            return [&, name] {
                EXPECT_EQ(std::this_thread::get_id(), loopThread);
                results.push_back(name);
            };
        });
    worker.Run([] { return std::function<void()>(); });  // nothing to run on the loop
    ASSERT_TRUE(loop.runUntil([&] { return results.size() == 3; }, 10s));
    EXPECT_EQ(results, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(offLoop, 3);
}

// Ended while a job runs: the job is finished, the jobs after it are dropped, and no result runs
// on the loop afterwards.
TEST(LoopWorker, EndingFinishesTheJobUnderWayAndRunsNoResultAfter) {
    Loop loop(Loop::ClockKind::Manual);
    std::promise<void> started, release;
    std::shared_future<void> go = release.get_future().share();
    std::atomic<int> ran{0};
    bool resultRan = false;
    {
        LoopWorker worker(loop);
        worker.Run([&]() -> std::function<void()> {
            started.set_value();
            go.wait();
            ++ran;
            return [&] { resultRan = true; };
        });
        worker.Run([&]() -> std::function<void()> {
            ++ran;
            return {};
        });
        started.get_future().wait();
        std::thread releaser([&] {
            std::this_thread::sleep_for(10ms);
            release.set_value();
        });
        releaser.detach();
    }
    EXPECT_EQ(ran, 1);
    loop.runUntil([] { return false; }, 50ms);
    EXPECT_FALSE(resultRan);
}
