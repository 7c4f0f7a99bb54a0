#include "core/ShareFiles.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "core/PluginState.h"

namespace zephra {

namespace {

using Steady = std::chrono::steady_clock;
// What a call off the loop hands back: none stands for a share that did not answer in time.
using Result = std::optional<std::any>;

}  // namespace

// What is left of the call's bound: it has passed once it has on the loop's clock and in real
// time both (a share answers in real time; a manual clock may jump past it).
std::chrono::milliseconds ShareFiles::Left(const Asked& asked) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const milliseconds onLoop = duration_cast<milliseconds>(kShareBound - (forms::Loop::current().now() - asked.at));
    const milliseconds real = duration_cast<milliseconds>(kShareBound - (Steady::now() - asked.realAt));
    return std::max(onLoop, real);
}

// One look's thread and what it found, once it has.
struct ShareFiles::Look {
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::mutex mutex;
    std::condition_variable found;
    Result result;  // under `mutex`
};

bool ShareFiles::Stuck(const std::string& file) {
    Sweep();
    const auto it = overdue_.find(file);
    return it != overdue_.end() && it->second->started && !it->second->finished;
}

void ShareFiles::Sweep() {
    for (auto it = overdue_.begin(); it != overdue_.end();)
        it = it->second->finished ? overdue_.erase(it) : std::next(it);
    calls_.remove_if([](const std::unique_ptr<forms::OffLoop>& call) { return !call->pending(); });
}

void ShareFiles::RunAny(const std::string& file, std::function<std::any()> work,
                        std::function<void(const std::any&)> answer) {
    Sweep();
    forms::Loop& loop = forms::Loop::current();
    Asked asked{file, std::move(work), std::move(answer), loop.now(), Steady::now()};
    if (running_ >= kMostLooks) {
        waiting_.push_back(std::move(asked));
        return;
    }
    Start(std::move(asked));
}

void ShareFiles::Start(Asked asked) {
    ++running_;
    auto look = std::make_shared<Look>();
    std::function<std::any()> work = std::move(asked.work);
    auto shared = std::make_shared<Asked>(std::move(asked));
    const std::chrono::milliseconds left = Left(*shared);
    calls_.push_back(std::make_unique<forms::OffLoop>(
        std::function<Result()>([look, work = std::move(work)] {
            look->started = true;
            Result result(work());
            {
                std::lock_guard<std::mutex> lock(look->mutex);
                look->result = result;
            }
            look->finished = true;
            look->found.notify_all();
            return result;
        }),
        left, Result(), std::function<void(const Result&)>([this, look, shared](const Result& result) {
            if (result) return Answered(shared, *result);
            Await(look, shared, true);
        })));
}

// The bound passed on the loop's clock with no answer. It counts real time too: a clock that
// jumps (a manual one) may pass it while the share is still in time, and then the look is
// waited for on until the real bound, from a thread that only waits.
void ShareFiles::Await(const std::shared_ptr<Look>& look, std::shared_ptr<Asked> asked, bool first) {
    const Steady::duration realLeft = kShareBound - (Steady::now() - asked->realAt);
    // A look whose thread has not started by a second time never got one (too many under way).
    if ((!first && !look->started) || realLeft <= Steady::duration::zero()) {
        // Its thread may stay stuck on the share: the file is not looked at again until it ends.
        if (look->started && !look->finished) overdue_[asked->file] = look;
        return Answered(asked, std::any());
    }
    calls_.push_back(std::make_unique<forms::OffLoop>(
        std::function<Result()>([look, realLeft] {
            std::unique_lock<std::mutex> lock(look->mutex);
            look->found.wait_for(lock, realLeft, [&] { return look->result.has_value(); });
            return look->result;
        }),
        kShareBound, Result(), std::function<void(const Result&)>([this, look, asked](const Result& result) {
            if (result) return Answered(asked, *result);
            Await(look, asked, false);
        })));
}

void ShareFiles::Answered(const std::shared_ptr<Asked>& asked, const std::any& result) {
    --running_;
    StartWaiting();
    asked->answer(result);
}

// Looks that waited their turn start as others end; one whose bound passed meanwhile is
// answered none at once.
void ShareFiles::StartWaiting() {
    while (running_ < kMostLooks && !waiting_.empty()) {
        Asked next = std::move(waiting_.front());
        waiting_.pop_front();
        if (Left(next) <= std::chrono::milliseconds::zero()) {
            next.answer(std::any());
            continue;
        }
        Start(std::move(next));
    }
}

ShareFiles& ShareFilesOf(PluginState& state) { return state.Part<ShareFiles>(); }

}  // namespace zephra
