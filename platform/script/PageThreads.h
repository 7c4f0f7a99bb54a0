#pragma once
// Pages run on threads of their own, so that the loop that serves a program's network never
// waits on one: a few run at once, the others wait in a bounded queue, and beyond that a page is
// refused at once. A page's time counts from its request and ends it wherever it is (running,
// converting or still waiting); a program that ends stops every page. What a page calls on the
// loop's objects goes through script/LoopObject.h.
//
//   script::PageThreads pages(4, 16);
//   pages.Start({received, timeout, [](script::PageThreads::Job& job) { ... if (job.Claim()) send(a); },
//                [](script::PageThreads::Cut cut) { send(cut == Cut::TimeUp ? 500 : 503); }});

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace script {

class PageThreads {
public:
    // Why a page was answered without an answer of its own.
    enum class Cut {
        Busy,    // too many pages at once: refused, or its time passed while it waited
        Ending,  // the program is ending
        TimeUp,  // it ran past its time and was stopped
    };

    // One page started: its time, whether it was stopped, and who answers it.
    class Job {
    public:
        // True for the first caller only: the page's own run or the cut, whichever comes first,
        // answers it.
        bool Claim() { return !claimed_.exchange(true); }
        // The page was stopped (its time is up, or the program is ending).
        bool Stopped() const { return stopped_->load(); }
        // Set once the page is stopped; a page's waits on the loop look at it.
        std::shared_ptr<const std::atomic<bool>> StopFlag() const { return stopped_; }
        // Its time left, in whole milliseconds rounded up, at least 1 ms.
        std::chrono::milliseconds Left() const;
        // The page's script engine (its canceller): a stop reaches it from now on.
        void EngineMade(std::function<void()> cancel);

    private:
        friend class PageThreads;
        void stop();

        std::chrono::steady_clock::time_point deadline_;
        std::shared_ptr<std::atomic<bool>> stopped_ = std::make_shared<std::atomic<bool>>(false);
        std::atomic<bool> claimed_{false};
        std::mutex mutex_;
        std::function<void()> cancel_;
    };

    struct Page {
        // When its request was whole: its time counts from it (unset: from Start).
        std::chrono::steady_clock::time_point received{};
        std::chrono::milliseconds timeout{30000};
        // Runs the page on a page thread; it answers only if job.Claim() holds.
        std::function<void(Job&)> run;
        // Answers the page in its place, once, from any thread.
        std::function<void(Cut)> cut;
    };

    PageThreads(std::size_t running, std::size_t waiting);
    // Stops the pages still running and waits for their threads.
    ~PageThreads();
    PageThreads(const PageThreads&) = delete;
    PageThreads& operator=(const PageThreads&) = delete;

    // Runs the page at once or once a thread is free, or cuts it (Busy) when too many wait.
    void Start(Page page);
    // The program is ending: every page is cut (Ending) and stopped at once.
    void Stop();

private:
    struct Entry;
    struct Threads;
    void work();
    void watch();

    std::unique_ptr<Threads> threads_;
};

}  // namespace script
