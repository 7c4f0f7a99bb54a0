// The host's pages on threads of their own: what they call on the host runs on the loop's thread,
// a page's time counts from its request and ends it wherever it is, a few run at once and the rest
// wait or are turned away, and stopping ends every page at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "automation/Class.h"
#include "homeseer/AspPages.h"
#include "script/LoopObject.h"
#include "script/PageLater.h"
#include "vb/Conversions.h"
#include "windows/testing/TempAppFolder.h"

namespace homeseer {
namespace {

using Clock = std::chrono::steady_clock;
using windows::testing::TempAppFolder;

// Far above what a loaded machine needs to answer a page that is stopped, far below the page
// times the tests give.
constexpr auto kPromptly = std::chrono::seconds(4);

// A loop of its own: runs posted tasks in order on one thread, or holds them while paused.
class TestLoop {
public:
    TestLoop() : thread_([this] { run(); }) {}
    ~TestLoop() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        changed_.notify_all();
    }
    void pause(bool paused) {
        {
            std::lock_guard lock(mutex_);
            paused_ = paused;
        }
        changed_.notify_all();
    }
    std::thread::id id() const { return thread_.get_id(); }
    AspPages::LoopPost poster() {
        return [this](std::function<void()> task) { post(std::move(task)); };
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return ending_ || (!paused_ && !tasks_.empty()); });
            if (ending_) return;
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool paused_ = false;
    bool ending_ = false;
    std::thread thread_;
};

// A host object that says on which thread it is called, hands out another such object, and
// calls an object it is given.
class ThreadProbe : public automation::Dispatch<ThreadProbe> {
public:
    static constexpr std::string_view className = "ThreadProbe";
    static void describe(automation::Members<ThreadProbe>& m) {
        m.method<&ThreadProbe::OnLoop>("OnLoop");
        m.method<&ThreadProbe::Other>("Other");
        m.method<&ThreadProbe::Ask>("Ask");
        m.method<&ThreadProbe::Later>("Later");
        m.method<&ThreadProbe::Never>("Never");
    }
    explicit ThreadProbe(std::thread::id loop) : loop_(loop) {}
    bool OnLoop() const { return std::this_thread::get_id() == loop_; }
    vb::ObjectRef Other() const { return std::make_shared<ThreadProbe>(loop_); }
    // For Each gives whether it was walked on the loop, then another probe.
    std::unique_ptr<vb::Enumerator> enumerate() override {
        return vb::enumerateValues({vb::Variant(OnLoop()), vb::Variant(Other())});
    }
    // Calls the object it is given, as host code called with a page's object does.
    bool Ask(const vb::ObjectRef& other) const {
        vb::Args none;
        return OnLoop() && vb::CBool(other->call("OnLoop", vb::Method, none));
    }

    // A text made off the loop, for a caller that waits on a page's thread; a text at once for
    // any other.
    vb::Variant Later() const {
        if (!script::CalledForPageThread()) return vb::Variant(std::string("at once"));
        auto later = std::make_shared<script::PageLater>();
        std::thread([later] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            later->Give("made off the loop");
        }).detach();
        return vb::Variant(vb::ObjectRef(later));
    }
    // A text that never comes.
    vb::Variant Never() const { return vb::Variant(vb::ObjectRef(std::make_shared<script::PageLater>())); }

private:
    std::thread::id loop_;
};

struct Answered {
    std::promise<PageAnswer> promise;
    std::future<PageAnswer> future = promise.get_future();
    std::function<void(PageAnswer)> done() {
        return [this](PageAnswer answer) { promise.set_value(std::move(answer)); };
    }
};

class AspPagesTest : public ::testing::Test {
protected:
    PageRequest request(const std::string& page, Clock::time_point received = Clock::now()) {
        PageRequest r;
        r.file = app_.path() / "HTML" / page;
        r.path = "/" + page;
        r.method = "GET";
        r.received = received;
        return r;
    }
    std::vector<std::string> log() {
        std::lock_guard lock(mutex_);
        return log_;
    }
    // The log once it holds `count` lines starting with `start` (lines reach it through the loop),
    // or as it is after kPromptly.
    std::vector<std::string> logOnce(std::size_t count, const std::string& start) {
        const auto until = Clock::now() + kPromptly;
        for (;;) {
            std::vector<std::string> lines = log();
            const auto found = std::count_if(lines.begin(), lines.end(),
                                             [&](const std::string& line) { return line.starts_with(start); });
            if (static_cast<std::size_t>(found) >= count || Clock::now() > until) return lines;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::function<void(const std::string&)> logger() {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            log_.push_back(line);
        };
    }

    TempAppFolder app_;
    std::mutex mutex_;
    std::vector<std::string> log_;
    // Last, so that its thread has ended before what its tasks write to goes.
    TestLoop loop_;
};

// A host member that starts work off the loop answers a text to come: the page's thread waits for
// it, the loop goes on meanwhile; one that never comes is ended by the page's time.
TEST_F(AspPagesTest, ATextMadeOffTheLoopIsWaitedForOnThePagesThread) {
    app_.write("HTML/later.asp", "<%= hs.Later() %>|<%= hs.OnLoop() %>");
    app_.write("HTML/never.asp", "<%= hs.Never() %>");
    AspPages pages(std::make_shared<ThreadProbe>(loop_.id()), logger(), loop_.poster(), 1500);
    Answered later;
    pages.Start(request("later.asp"), later.done());
    ASSERT_EQ(later.future.wait_for(kPromptly), std::future_status::ready);
    EXPECT_EQ(later.future.get().body, "made off the loop|True");
    Answered never;
    const auto asked = Clock::now();
    pages.Start(request("never.asp"), never.done());
    ASSERT_EQ(never.future.wait_for(kPromptly), std::future_status::ready);
    EXPECT_EQ(never.future.get().status, 500);
    EXPECT_LT(Clock::now() - asked, kPromptly);
    // Run on the caller's thread, no page waits: the member answers at once.
    EXPECT_EQ(AspPages(std::make_shared<ThreadProbe>(loop_.id()), logger()).Run(request("later.asp")).body,
              "at once|False");
}

TEST_F(AspPagesTest, WhatAPageCallsOnTheHostRunsOnTheLoop) {
    app_.write("HTML/where.asp",
               "<%= hs.OnLoop() %>|<%= hs.Other().OnLoop() %>|<% Response.Write hs.OnLoop %>|"
               "<%= hs.Ask(hs.Other()) %>|<%\r\nFor Each x In hs\r\nIf IsObject(x) Then\r\n"
               "Response.Write x.OnLoop()\r\nElse\r\nResponse.Write x\r\nEnd If\r\nNext\r\n%>");
    AspPages pages(std::make_shared<ThreadProbe>(loop_.id()), logger(), loop_.poster(), 5000);
    Answered answered;
    pages.Start(request("where.asp"), answered.done());
    ASSERT_EQ(answered.future.wait_for(kPromptly), std::future_status::ready);
    const PageAnswer answer = answered.future.get();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "True|True|True|True|TrueTrue");
}

// A page that loops for ever is answered 500 once its time is up, counted from its request;
// one whose request came long ago is answered at once. The page's thread is free again: the
// next page runs.
TEST_F(AspPagesTest, APagesTimeCountsFromItsRequestAndEndsItWhereverItIs) {
    app_.write("HTML/endless.asp", "<p><% Do : Loop %></p>");
    app_.write("HTML/quick.asp", "<p>quick</p>");
    AspPages pages(std::make_shared<ThreadProbe>(loop_.id()), logger(), loop_.poster(), 1000);
    std::vector<std::unique_ptr<Answered>> endless;
    const auto started = Clock::now();
    for (std::size_t i = 0; i < AspPages::kRunningPages; ++i) {
        endless.push_back(std::make_unique<Answered>());
        pages.Start(request("endless.asp"), endless.back()->done());
    }
    for (const auto& answered : endless) {
        ASSERT_EQ(answered->future.wait_for(kPromptly + std::chrono::seconds(1)), std::future_status::ready);
        EXPECT_EQ(answered->future.get().status, 500);
    }
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(1000));

    AspPages later(std::make_shared<ThreadProbe>(loop_.id()), logger(), loop_.poster(), 60000);
    Answered old;
    const auto asked = Clock::now();
    later.Start(request("endless.asp", Clock::now() - std::chrono::seconds(59)), old.done());
    ASSERT_EQ(old.future.wait_for(kPromptly), std::future_status::ready);
    EXPECT_EQ(old.future.get().status, 500);
    EXPECT_LT(Clock::now() - asked, kPromptly);
    Answered quick;
    later.Start(request("quick.asp"), quick.done());
    ASSERT_EQ(quick.future.wait_for(kPromptly), std::future_status::ready);
    EXPECT_EQ(quick.future.get().body, "<p>quick</p>");
    const auto lines = logOnce(1, "Page /endless.asp failed: ");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("Page /endless.asp failed: Error -2147467260: The operation was canceled (line "))
        << ::testing::PrintToString(lines);
}

// Beyond the pages running, a bounded number wait; one more is turned away at once with 503 and
// a log line. Those still waiting when their time is up are answered 503 too, and those that got a
// thread before it 500.
TEST_F(AspPagesTest, AFewRunAtOnceTheRestWaitInABoundedQueueOrAreTurnedAway) {
    app_.write("HTML/endless.asp", "<% Do : Loop %>");
    AspPages pages(std::make_shared<ThreadProbe>(loop_.id()), logger(), loop_.poster(), 1500);
    std::vector<std::unique_ptr<Answered>> all;
    for (std::size_t i = 0; i < AspPages::kRunningPages + AspPages::kWaitingPages; ++i) {
        all.push_back(std::make_unique<Answered>());
        pages.Start(request("endless.asp"), all.back()->done());
    }
    Answered turnedAway;
    pages.Start(request("endless.asp"), turnedAway.done());
    ASSERT_EQ(turnedAway.future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(turnedAway.future.get().status, 503);
    int failed = 0;
    int unrun = 0;
    for (const auto& answered : all) {
        ASSERT_EQ(answered->future.wait_for(kPromptly), std::future_status::ready);
        const int status = answered->future.get().status;
        failed += status == 500;
        unrun += status == 503;
    }
    EXPECT_GE(failed, static_cast<int>(AspPages::kRunningPages));
    EXPECT_EQ(failed + unrun, static_cast<int>(AspPages::kRunningPages + AspPages::kWaitingPages));
    const auto lines = logOnce(static_cast<std::size_t>(unrun + 1), "Page /endless.asp was not run: ");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Page /endless.asp was not run: too many pages at once"),
              unrun + 1)
        << ::testing::PrintToString(lines);
}

// The host is ending while pages run, one of them waiting for the loop that no longer runs its
// calls: each is answered 503 and every page thread has ended within moments.
TEST_F(AspPagesTest, StoppingEndsEveryPageAtOnce) {
    app_.write("HTML/endless.asp", "<% Do : Loop %>");
    app_.write("HTML/calls.asp", "<% Do : x = hs.OnLoop() : Loop %>");
    std::vector<std::unique_ptr<Answered>> all;
    const auto stopping = [&] {
        AspPages pages(std::make_shared<ThreadProbe>(loop_.id()), logger(), loop_.poster(), 60000);
        for (const char* page : {"endless.asp", "calls.asp", "endless.asp", "calls.asp", "endless.asp"}) {
            all.push_back(std::make_unique<Answered>());
            pages.Start(request(page), all.back()->done());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        loop_.pause(true);
        const auto at = Clock::now();
        pages.Stop();
        return at;
    };
    const auto stoppedAt = stopping();  // and the pages' threads joined
    EXPECT_LT(Clock::now() - stoppedAt, kPromptly);
    loop_.pause(false);
    for (const auto& answered : all) {
        ASSERT_EQ(answered->future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        EXPECT_EQ(answered->future.get().status, 503);
    }
}

}  // namespace
}  // namespace homeseer
