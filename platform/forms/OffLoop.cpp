#include "forms/OffLoop.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "forms/detail/LoopInternals.h"

namespace forms {

namespace {

constexpr int kMostThreads = 64;

// Threads of calls running now, across every loop.
std::atomic<int>& running() {
    static std::atomic<int> count{0};
    return count;
}

}  // namespace

struct OffLoop::Waiter : std::enable_shared_from_this<Waiter> {
    std::mutex mutex;                             // `loop` is read by the call's thread
    Loop* loop = nullptr;                         // none once answered or cancelled
    std::function<void(const std::any&)> answer;  // touched on the loop only
    std::optional<detail::TimerKey> deadline;
    std::optional<detail::PendingAnswer> awaited;

    // On the loop: the answer, once.
    void deliver(const std::any& result) {
        Loop* on = take();
        if (!on) return;
        std::function<void(const std::any&)> handler = std::move(answer);
        answer = nullptr;
        detail::raise(*on, handler, result);
    }

    // On the loop: nothing more will be answered.
    void cancel() {
        take();
        answer = nullptr;
    }

    // From the call's thread: hands the result to the loop while the call still wants it.
    void post(std::any result) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!loop) return;
        loop->post([self = shared_from_this(), result = std::move(result)] { self->deliver(result); });
    }

private:
    Loop* take() {
        Loop* on = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex);
            std::swap(on, loop);
        }
        if (!on) return nullptr;
        if (deadline) detail::cancel(*on, *deadline);
        deadline.reset();
        awaited.reset();
        return on;
    }
};

OffLoop::OffLoop(std::function<std::any()> work, std::chrono::milliseconds bound, std::any fallback,
                 std::function<void(const std::any&)> answer, Loop& loop)
    : waiter_(std::make_shared<Waiter>()) {
    waiter_->loop = &loop;
    waiter_->answer = std::move(answer);
    waiter_->awaited.emplace(loop);
    std::weak_ptr<Waiter> weak = waiter_;
    const bool started = StartOffLoopThread([weak, work = std::move(work)] {
        std::any result = work();
        if (auto waiter = weak.lock()) waiter->post(std::move(result));
    });
    if (!started) {
        loop.post([waiter = waiter_, fallback = std::move(fallback)] { waiter->deliver(fallback); });
        return;
    }
    waiter_->deadline = detail::schedule(loop, loop.now() + bound, [weak, fallback = std::move(fallback)] {
        if (auto waiter = weak.lock()) waiter->deliver(fallback);
    });
}

bool StartOffLoopThread(std::function<void()> work) {
    if (running().fetch_add(1) < kMostThreads) {
        try {
            std::thread([work = std::move(work)] {
                work();
                running().fetch_sub(1);
            }).detach();
            return true;
        } catch (const std::system_error&) {}
    }
    running().fetch_sub(1);
    return false;
}

OffLoop::~OffLoop() { waiter_->cancel(); }

bool OffLoop::pending() const {
    std::lock_guard<std::mutex> lock(waiter_->mutex);
    return waiter_->loop != nullptr;
}

}  // namespace forms
