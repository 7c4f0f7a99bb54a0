#include "web/PictureShrinker.h"

#include "automation/CallByName.h"
#include "core/LogWriter.h"
#include "core/PluginState.h"
#include "vb/Err.h"

namespace zephra {

namespace {

struct PictureShrinkerPart {
    std::unique_ptr<PictureShrinker> shrinker;
};

}  // namespace

PictureShrinker::PictureShrinker(forms::Loop& loop) : loop_(loop) {}

PictureShrinker::~PictureShrinker() {
    *alive_ = false;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void PictureShrinker::Shrink(vb::Variant resizer, const std::string& source, const std::string& copy, double width,
                             Done done) {
    if (Join(copy, std::move(done))) return;
    waiters_[copy].push_back(std::move(done));
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back({std::move(resizer), source, copy, width});
    }
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
    wake_.notify_one();
}

bool PictureShrinker::Join(const std::string& copy, Done done) {
    const auto found = waiters_.find(copy);
    if (found == waiters_.end()) return false;
    found->second.push_back(std::move(done));
    return true;
}

void PictureShrinker::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        const bool shrunk = vb::Try([&] {
            automation::callByName(job.resizer, "LoadFromFile", {vb::Variant(job.source)});
            automation::letProperty(job.resizer, "Width", vb::Variant(job.width));
            automation::callByName(job.resizer, "DoResize");
            automation::callByName(job.resizer, "SaveToFile", {vb::Variant(job.copy)});
        });
        const std::string error = shrunk ? std::string() : TakePendingError();
        job.resizer = vb::Variant();  // the decoded picture is let go here, not on the loop
        loop_.post([this, alive = std::weak_ptr<bool>(alive_), copy = job.copy, shrunk, error] {
            const std::shared_ptr<bool> still = alive.lock();
            if (!still || !*still) return;
            const auto found = waiters_.find(copy);
            if (found == waiters_.end()) return;
            std::vector<Done> waiting = std::move(found->second);
            waiters_.erase(found);
            for (Done& done : waiting)
                if (done) done(shrunk, error);
        });
    }
}

PictureShrinker& SlideShrinker(PluginState& state) {
    std::unique_ptr<PictureShrinker>& shrinker = state.Part<PictureShrinkerPart>().shrinker;
    if (!shrinker) shrinker = std::make_unique<PictureShrinker>(forms::Loop::current());
    return *shrinker;
}

}  // namespace zephra
