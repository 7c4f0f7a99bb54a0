// Work run off the loop: its answer comes back as an event of the loop that asked, the loop runs
// on meanwhile, a call is bounded by its deadline in loop time, and a dropped call answers
// nothing.

#include "forms/OffLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "forms/NameLookup.h"
#include "forms/Timer.h"

namespace forms {
namespace {

using namespace std::chrono_literals;

TEST(OffLoop, TheAnswerComesAsAnEventWhileTheLoopRunsOn) {
    Loop loop(Loop::ClockKind::Steady);
    std::atomic<bool> release{false};
    std::optional<int> answer;
    OffLoop call(std::function<int()>([&] {
                     while (!release) std::this_thread::sleep_for(1ms);
                     return 7;
                 }),
                 60s, -1, std::function<void(const int&)>([&](const int& n) { answer = n; }), loop);
    EXPECT_TRUE(call.pending());
    // A timer of the loop ticks while the work is held.
    int ticks = 0;
    Timer timer(loop);
    timer.OnTimer = [&] {
        if (++ticks == 3) release = true;
    };
    timer.Interval(10);
    ASSERT_TRUE(loop.runUntil([&] { return answer.has_value(); }, 30s));
    EXPECT_EQ(*answer, 7);
    EXPECT_GE(ticks, 3);
    EXPECT_FALSE(call.pending());
}

TEST(OffLoop, WorkThatOutlastsItsBoundAnswersTheFallbackAtTheDeadlineAndADroppedCallNothing) {
    Loop loop(Loop::ClockKind::Manual);
    auto held = std::make_shared<std::atomic<bool>>(true);
    std::optional<int> answer;
    const auto start = loop.now();
    OffLoop call(std::function<int()>([held] {
                     while (*held) std::this_thread::sleep_for(1ms);
                     return 7;
                 }),
                 5s, -1, std::function<void(const int&)>([&](const int& n) { answer = n; }), loop);
    ASSERT_TRUE(loop.waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, -1);
    EXPECT_EQ(loop.now() - start, 5s);
    *held = false;

    std::optional<int> dropped;
    {
        OffLoop gone(std::function<int()>([] { return 1; }), 5s, -1,
                     std::function<void(const int&)>([&](const int& n) { dropped = n; }), loop);
    }
    loop.runUntil([] { return false; }, 200ms);
    EXPECT_FALSE(dropped.has_value());
}

TEST(NameLookup, AnAddressIsAnsweredAsAnEventAndAnUnknownNameWithNone) {
    Loop loop(Loop::ClockKind::Steady);
    std::optional<std::vector<boost::asio::ip::address_v4>> numeric, unknown;
    NameLookup a(
        "127.0.0.7", 10s, [&](const auto& found) { numeric = found; }, loop);
    EXPECT_FALSE(numeric.has_value());  // never inside the constructor
    NameLookup b(
        "no-such-host.invalid", 10s, [&](const auto& found) { unknown = found; }, loop);
    ASSERT_TRUE(loop.runUntil([&] { return numeric && unknown; }, 30s));
    ASSERT_EQ(numeric->size(), 1u);
    EXPECT_EQ(numeric->front().to_string(), "127.0.0.7");
    EXPECT_TRUE(unknown->empty());
}

}  // namespace
}  // namespace forms
