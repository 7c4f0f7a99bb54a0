#include "script/PageThreads.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

namespace script {

std::chrono::milliseconds PageThreads::Job::Left() const {
    // Rounded up: an engine held to it never ends the page before its time.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds(1));
}

void PageThreads::Job::EngineMade(std::function<void()> cancel) {
    {
        std::lock_guard lock(mutex_);
        cancel_ = cancel;
    }
    if (Stopped()) cancel();
}

void PageThreads::Job::stop() {
    stopped_->store(true);
    std::function<void()> cancel;
    {
        std::lock_guard lock(mutex_);
        cancel = cancel_;
    }
    if (cancel) cancel();
}

struct PageThreads::Entry {
    Page page;
    std::shared_ptr<Job> job = std::make_shared<Job>();

    void cut(Cut why) {
        if (job->Claim() && page.cut) page.cut(why);
    }
};

struct PageThreads::Threads {
    std::size_t running = 0;
    std::size_t waiting = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Entry>> queue;
    std::vector<std::shared_ptr<Entry>> under;
    bool stopping = false;
    std::vector<std::thread> workers;
    std::thread watcher;
};

PageThreads::PageThreads(std::size_t running, std::size_t waiting) : threads_(std::make_unique<Threads>()) {
    threads_->running = running;
    threads_->waiting = waiting;
    for (std::size_t i = 0; i < running; ++i) threads_->workers.emplace_back([this] { work(); });
    threads_->watcher = std::thread([this] { watch(); });
}

PageThreads::~PageThreads() {
    Stop();
    for (std::thread& worker : threads_->workers) worker.join();
    threads_->watcher.join();
}

void PageThreads::Start(Page page) {
    auto entry = std::make_shared<Entry>();
    const auto from =
        page.received == std::chrono::steady_clock::time_point{} ? std::chrono::steady_clock::now() : page.received;
    entry->job->deadline_ = from + page.timeout;
    entry->page = std::move(page);
    bool taken = false;
    {
        std::lock_guard lock(threads_->mutex);
        if (!threads_->stopping &&
            threads_->queue.size() + threads_->under.size() < threads_->running + threads_->waiting) {
            threads_->queue.push_back(entry);
            taken = true;
        }
    }
    if (!taken) {
        entry->cut(Cut::Busy);
        return;
    }
    threads_->changed.notify_all();
}

void PageThreads::Stop() {
    std::vector<std::shared_ptr<Entry>> entries;
    {
        std::lock_guard lock(threads_->mutex);
        threads_->stopping = true;
        entries.assign(threads_->queue.begin(), threads_->queue.end());
        entries.insert(entries.end(), threads_->under.begin(), threads_->under.end());
        threads_->queue.clear();
    }
    threads_->changed.notify_all();
    for (const std::shared_ptr<Entry>& entry : entries) {
        entry->job->stop();
        entry->cut(Cut::Ending);
    }
}

// A page thread: runs the pages that wait, one at a time.
void PageThreads::work() {
    Threads& t = *threads_;
    for (;;) {
        std::shared_ptr<Entry> entry;
        {
            std::unique_lock lock(t.mutex);
            t.changed.wait(lock, [&] { return t.stopping || !t.queue.empty(); });
            if (t.stopping) return;
            entry = std::move(t.queue.front());
            t.queue.pop_front();
            t.under.push_back(entry);
        }
        t.changed.notify_all();
        if (entry->page.run) entry->page.run(*entry->job);
        // Whatever it answered, a page whose run ended no longer holds its cut.
        entry->job->Claim();
        std::lock_guard lock(t.mutex);
        std::erase(t.under, entry);
    }
}

// Holds every page to its time: one running past it is stopped and cut at once, one still
// waiting is cut as one too many.
void PageThreads::watch() {
    Threads& t = *threads_;
    std::unique_lock lock(t.mutex);
    while (!t.stopping) {
        const auto now = std::chrono::steady_clock::now();
        auto next = std::chrono::steady_clock::time_point::max();
        std::vector<std::shared_ptr<Entry>> overdue;
        std::vector<std::shared_ptr<Entry>> unrun;
        for (const std::shared_ptr<Entry>& entry : t.under) {
            if (entry->job->Stopped()) continue;
            if (entry->job->deadline_ <= now) overdue.push_back(entry);
            else next = std::min(next, entry->job->deadline_);
        }
        for (auto it = t.queue.begin(); it != t.queue.end();) {
            if ((*it)->job->deadline_ <= now) {
                unrun.push_back(*it);
                it = t.queue.erase(it);
            } else {
                next = std::min(next, (*it)->job->deadline_);
                ++it;
            }
        }
        if (overdue.empty() && unrun.empty()) {
            if (next == std::chrono::steady_clock::time_point::max()) t.changed.wait(lock);
            else t.changed.wait_until(lock, next);
            continue;
        }
        lock.unlock();
        for (const std::shared_ptr<Entry>& entry : overdue) {
            entry->job->stop();
            entry->cut(Cut::TimeUp);
        }
        for (const std::shared_ptr<Entry>& entry : unrun) entry->cut(Cut::Busy);
        lock.lock();
    }
}

}  // namespace script
