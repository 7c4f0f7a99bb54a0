#include "forms/LoopWorker.h"

namespace forms {

LoopWorker::LoopWorker(Loop& loop) : loop_(loop) {}

LoopWorker::~LoopWorker() {
    *alive_ = false;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void LoopWorker::Run(Job job) {
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(job));
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
    wake_.notify_one();
}

void LoopWorker::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        std::function<void()> result = job();
        if (!result) continue;
        loop_.post([alive = std::weak_ptr<bool>(alive_), result = std::move(result)] {
            const std::shared_ptr<bool> still = alive.lock();
            if (still && *still) result();
        });
    }
}

}  // namespace forms
