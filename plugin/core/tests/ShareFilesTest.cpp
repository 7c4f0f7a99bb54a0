// File work on a folder that may sit on a share: it runs off the loop, its answer comes as a loop
// event; a look that outlasts its bound answers none once the bound has passed on the loop's clock
// and in real time both, and its file is not looked at again while that look is stuck; the
// looks awaited at once are counted, the rest wait their turn.

#include "core/ShareFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <any>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "forms/Loop.h"

namespace zephra {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// A pipe no one writes: opening it to read waits, as a file on a share that stops answering does.
class HeldPipe {
public:
    HeldPipe()
        : path_(std::filesystem::temp_directory_path() / ("sharefiles-" + std::to_string(::getpid()) + ".fifo")) {
        std::filesystem::remove(path_);
        ok_ = ::mkfifo(path_.c_str(), 0600) == 0;
    }
    ~HeldPipe() {
        Release();
        std::filesystem::remove(path_);
    }
    bool Ok() const { return ok_; }
    const std::filesystem::path& Path() const { return path_; }
    // A writer comes and goes: a reader waiting in its open goes on (and reads the end).
    void Release() {
        for (int i = 0; i < 100; ++i) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
    }

private:
    std::filesystem::path path_;
    bool ok_ = false;
};

// Opens the file to read (waiting there while it is held) and says whether it could.
bool Opened(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

TEST(ShareFiles, AnAnswerComesAsALoopEvent) {
    forms::Loop loop(forms::Loop::ClockKind::Manual);
    ShareFiles share;
    std::optional<std::optional<int>> answer;
    share.Run<int>(
        "a", [] { return 7; }, [&](const std::optional<int>& n) { answer = n; });
    EXPECT_FALSE(answer);  // never inside the call
    EXPECT_FALSE(share.Idle());
    ASSERT_TRUE(loop.runUntil([&] { return answer.has_value(); }, 20s));
    EXPECT_EQ(*answer, std::optional<int>(7));
    EXPECT_TRUE(share.Idle());
}

TEST(ShareFiles, AHeldFileAnswersNoneAfterItsBoundAndIsNotLookedAtAgainWhileItIsStuck) {
    HeldPipe pipe;
    ASSERT_TRUE(pipe.Ok());
    forms::Loop loop(forms::Loop::ClockKind::Manual);
    ShareFiles share;
    const std::string file = pipe.Path().string();
    std::optional<std::optional<bool>> answer;
    const auto asked = Steady::now();
    const auto askedOnLoop = loop.now();
    share.Run<bool>(
        file, [file] { return Opened(file); }, [&](const std::optional<bool>& b) { answer = b; });
    // The manual clock jumps to the bound at once; the real bound is waited for too.
    ASSERT_TRUE(loop.waitUntil([&] { return answer.has_value(); }, askedOnLoop + 60s));
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_GE(Steady::now() - asked, kShareBound - 100ms);
    EXPECT_LT(Steady::now() - asked, kShareBound + 10s);
    EXPECT_TRUE(share.Stuck(file));
    EXPECT_FALSE(share.Stuck("another file"));
    EXPECT_TRUE(share.Idle());

    // Once the share lets the stuck look go, the file is looked at again.
    pipe.Release();
    const auto end = Steady::now() + 20s;
    while (share.Stuck(file) && Steady::now() < end) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(share.Stuck(file));
}

TEST(ShareFiles, LooksBeyondTheMostAwaitedAtOnceWaitTheirTurn) {
    forms::Loop loop(forms::Loop::ClockKind::Manual);
    ShareFiles share;
    auto gate = std::make_shared<std::atomic<bool>>(false);
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    int answered = 0;
    const int asked = static_cast<int>(ShareFiles::kMostLooks) + 8;
    for (int i = 0; i < asked; ++i) {
        share.Run<int>(
            "f" + std::to_string(i),
            [gate, &running, &most, i] {
                const int now = ++running;
                for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {}
                while (!*gate) std::this_thread::sleep_for(1ms);
                --running;
                return i;
            },
            [&](const std::optional<int>& n) { answered += n ? 1 : 0; });
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_LE(most.load(), static_cast<int>(ShareFiles::kMostLooks));
    *gate = true;
    ASSERT_TRUE(loop.runUntil([&] { return share.Idle(); }, 20s));
    EXPECT_EQ(answered, asked);
}

// Looks waited for in place (the start-up's): the loop runs nothing meanwhile, a held file answers
// none once the bound has passed in real time, and stays stuck.
TEST(ShareFiles, LooksWaitedForInPlaceHoldTheLoopForTheBoundAtMost) {
    HeldPipe pipe;
    ASSERT_TRUE(pipe.Ok());
    forms::Loop loop(forms::Loop::ClockKind::Manual);
    ShareFiles share;
    const std::string file = pipe.Path().string();
    bool posted = false;
    loop.post([&] { posted = true; });
    ShareFiles::Asks asks;
    asks.emplace_back("a", [] { return std::any(7); });
    asks.emplace_back(file, [file] { return std::any(Opened(file)); });
    const auto asked = Steady::now();
    const std::vector<std::optional<std::any>> got = share.WaitAll(std::move(asks), ShareFiles::Waiting::kInPlace);
    EXPECT_GE(Steady::now() - asked, kShareBound - 100ms);
    EXPECT_LT(Steady::now() - asked, kShareBound + 10s);
    EXPECT_FALSE(posted);
    ASSERT_EQ(got.size(), 2u);
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(std::any_cast<int>(*got[0]), 7);
    EXPECT_FALSE(got[1]);
    EXPECT_TRUE(share.Stuck(file));
    ASSERT_TRUE(loop.runUntil([&] { return posted; }, 20s));
    pipe.Release();
}

// Looks waited for in loop time on a caller's own stack: the loop runs on meanwhile (here the event
// that lets the look end), only that caller waiting. On the loop's own stack the same wait is made
// in place: nothing runs inside the work that waits.
TEST(ShareFiles, LooksWaitedForInLoopTimeHoldOnlyTheirCaller) {
    forms::Loop loop(forms::Loop::ClockKind::Manual);
    ShareFiles share;
    auto gate = std::make_shared<std::atomic<bool>>(false);
    auto gated = [gate] {
        ShareFiles::Asks asks;
        asks.emplace_back("gated", [gate] {
            while (!*gate) std::this_thread::sleep_for(1ms);
            return std::any(std::string("opened"));
        });
        return asks;
    };
    std::optional<std::vector<std::optional<std::any>>> got;
    loop.asCaller([&] { got = share.WaitAll(gated(), ShareFiles::Waiting::kInLoopTime); });
    EXPECT_FALSE(got);  // the caller waits; the loop goes on
    loop.post([gate] { *gate = true; });
    ASSERT_TRUE(loop.runUntil([&] { return got.has_value(); }, 20s));
    ASSERT_EQ(got->size(), 1u);
    ASSERT_TRUE((*got)[0]);
    EXPECT_EQ(std::any_cast<std::string>(*(*got)[0]), "opened");
    EXPECT_TRUE(share.Idle());

    *gate = false;
    bool posted = false;
    loop.post([&] { posted = true; });
    std::thread opener([gate] {
        std::this_thread::sleep_for(300ms);
        *gate = true;
    });
    const std::vector<std::optional<std::any>> here = share.WaitAll(gated(), ShareFiles::Waiting::kInLoopTime);
    opener.join();
    EXPECT_FALSE(posted);
    ASSERT_TRUE(here[0]);
    EXPECT_EQ(std::any_cast<std::string>(*here[0]), "opened");
    ASSERT_TRUE(loop.runUntil([&] { return posted; }, 20s));
}

// A first pass asks (answered none), the looks are made at once, a second pass takes their answers;
// a file whose earlier look is stuck is not looked at again and is told apart from one not answering.
TEST(LooksAhead, TheFirstPassAsksTheSecondTakesAndAStuckFileIsNotLookedAtAgain) {
    HeldPipe pipe;
    ASSERT_TRUE(pipe.Ok());
    forms::Loop loop(forms::Loop::ClockKind::Manual);
    ShareFiles share;
    const std::string file = pipe.Path().string();
    std::atomic<int> looked{0};
    auto opened = [&looked, file] {
        ++looked;
        return Opened(file);
    };
    {
        LooksAhead looks;
        EXPECT_EQ(looks.Get<int>("size", "a", [] { return 3; }), std::nullopt);
        EXPECT_EQ(looks.Get<bool>("open", file, opened), std::nullopt);
        EXPECT_TRUE(looks.Look(share, ShareFiles::Waiting::kInPlace));
        EXPECT_FALSE(looks.Look(share, ShareFiles::Waiting::kInPlace));  // nothing new asked
        looks.Take();
        EXPECT_EQ(looks.Get<int>("size", "a", [] { return 4; }), std::optional<int>(3));
        EXPECT_EQ(looks.Get<int>("other kind", "a", [] { return 4; }), std::nullopt);
        EXPECT_EQ(looks.Get<bool>("open", file, opened), std::nullopt);
        EXPECT_FALSE(looks.Stuck("open", file));  // it did not answer: named by its taker
    }
    EXPECT_EQ(looked.load(), 1);
    LooksAhead again;
    again.Get<bool>("open", file, opened);
    const auto asked = Steady::now();
    EXPECT_TRUE(again.Look(share, ShareFiles::Waiting::kInPlace));
    EXPECT_LT(Steady::now() - asked, 2s);
    again.Take();
    EXPECT_EQ(again.Get<bool>("open", file, opened), std::nullopt);
    EXPECT_TRUE(again.Stuck("open", file));
    EXPECT_EQ(looked.load(), 1);
    pipe.Release();
}

}  // namespace
}  // namespace zephra
