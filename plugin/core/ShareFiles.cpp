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

namespace {

// The look's work as its thread runs it: what it found is kept in the look too.
std::function<Result()> Kept(const std::shared_ptr<ShareFiles::Look>& look, std::function<std::any()> work);

}  // namespace

void ShareFiles::Start(Asked asked) {
    ++running_;
    auto look = std::make_shared<Look>();
    std::function<std::any()> work = std::move(asked.work);
    auto shared = std::make_shared<Asked>(std::move(asked));
    const std::chrono::milliseconds left = Left(*shared);
    calls_.push_back(
        std::make_unique<forms::OffLoop>(Kept(look, std::move(work)), left, Result(),
                                         std::function<void(const Result&)>([this, look, shared](const Result& result) {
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

bool ShareFiles::InPlace(Waiting waiting) {
    return waiting == Waiting::kInPlace || !forms::Loop::current().onCallerStack();
}

std::vector<std::optional<std::any>> ShareFiles::WaitAll(Asks asks, Waiting waiting) {
    if (InPlace(waiting)) return WaitInPlace(std::move(asks));
    struct Answers {
        std::vector<std::optional<std::any>> got;
        std::size_t left = 0;
    };
    auto answers = std::make_shared<Answers>();
    answers->got.resize(asks.size());
    for (std::size_t i = 0; i < asks.size(); ++i) {
        if (Stuck(asks[i].first)) continue;
        ++answers->left;
        RunAny(asks[i].first, std::move(asks[i].second), [answers, i](const std::any& result) {
            if (result.has_value()) answers->got[i] = result;
            --answers->left;
        });
    }
    if (answers->left > 0) forms::Loop::current().waitUntil([answers] { return answers->left == 0; });
    return answers->got;
}

// Every look on a thread of its own at once, the calling thread waiting for them until the bound
// has passed in real time; the looks' answers as loop events are dropped unseen.
std::vector<std::optional<std::any>> ShareFiles::WaitInPlace(Asks asks) {
    Sweep();
    const Steady::time_point until = Steady::now() + kShareBound;
    std::vector<std::optional<std::any>> got(asks.size());
    std::vector<std::shared_ptr<Look>> looks(asks.size());
    std::vector<std::unique_ptr<forms::OffLoop>> calls;
    for (std::size_t i = 0; i < asks.size(); ++i) {
        if (Stuck(asks[i].first)) continue;
        looks[i] = std::make_shared<Look>();
        calls.push_back(std::make_unique<forms::OffLoop>(Kept(looks[i], std::move(asks[i].second)), kShareBound,
                                                         Result(),
                                                         std::function<void(const Result&)>([](const Result&) {})));
    }
    for (std::size_t i = 0; i < asks.size(); ++i) {
        if (!looks[i]) continue;
        std::unique_lock<std::mutex> lock(looks[i]->mutex);
        looks[i]->found.wait_until(lock, until, [&] { return looks[i]->result.has_value(); });
        if (looks[i]->result) {
            got[i] = *looks[i]->result;
            continue;
        }
        lock.unlock();
        // Its thread may stay stuck on the share: the file is not looked at again until it ends.
        if (looks[i]->started && !looks[i]->finished) overdue_[asks[i].first] = looks[i];
    }
    return got;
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

namespace {

std::function<Result()> Kept(const std::shared_ptr<ShareFiles::Look>& look, std::function<std::any()> work) {
    return [look, work = std::move(work)] {
        look->started = true;
        Result result(work());
        {
            std::lock_guard<std::mutex> lock(look->mutex);
            look->result = result;
        }
        look->finished = true;
        look->found.notify_all();
        return result;
    };
}

}  // namespace

ShareFiles& ShareFilesOf(PluginState& state) { return state.Part<ShareFiles>(); }

namespace {

std::string LookKey(const std::string& kind, const std::string& file) { return kind + '\n' + file; }

}  // namespace

std::optional<std::any> LooksAhead::Get(const std::string& kind, const std::string& file,
                                        std::function<std::any()> work) {
    const std::string key = LookKey(kind, file);
    if (const auto it = found_.find(key); it != found_.end()) return it->second;
    if (asking_) asked_.emplace(key, std::make_pair(file, std::move(work)));
    return std::nullopt;
}

bool LooksAhead::Look(ShareFiles& share, ShareFiles::Waiting waiting) {
    if (asked_.empty()) return false;
    ShareFiles::Asks asks;
    std::vector<std::string> keys;
    for (auto& [key, ask] : asked_) {
        if (share.Stuck(ask.first)) {
            stuck_.insert(key);
            found_[key] = std::nullopt;
            continue;
        }
        keys.push_back(key);
        asks.push_back(std::move(ask));
    }
    asked_.clear();
    std::vector<std::optional<std::any>> got = share.WaitAll(std::move(asks), waiting);
    for (std::size_t i = 0; i < keys.size(); ++i) found_[keys[i]] = std::move(got[i]);
    return true;
}

bool LooksAhead::Stuck(const std::string& kind, const std::string& file) const {
    return stuck_.count(LookKey(kind, file)) > 0;
}

namespace {

struct ReadingLooks {
    LooksAhead* looks = nullptr;
};

}  // namespace

LooksAhead*& ReadingLooksOf(PluginState& state) { return state.Part<ReadingLooks>().looks; }

}  // namespace zephra
