#pragma once
// Work done beside the loop: one thread of its own takes jobs in the order given, and each job's
// result comes back to the loop as a posted task, so that the loop goes on serving meanwhile.
// A job touches nothing the loop owns; its result task does that, on the loop's thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "forms/Loop.h"

namespace forms {

class LoopWorker {
public:
    // A job, run on the worker's thread; it answers what the loop is to run with its result
    // (empty: nothing).
    using Job = std::function<std::function<void()>()>;

    explicit LoopWorker(Loop& loop);
    // Jobs not begun are dropped, the one under way is finished, and results not yet run on the
    // loop are never run.
    ~LoopWorker();
    LoopWorker(const LoopWorker&) = delete;
    LoopWorker& operator=(const LoopWorker&) = delete;

    // Queues a job; the thread is started with the first.
    void Run(Job job);

private:
    void Work();

    Loop& loop_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // on the loop's thread only
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> waiting_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace forms
