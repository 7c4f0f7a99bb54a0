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

bool ShrinkPicture(vb::Variant& resizer, const std::string& source, const std::string& copy, double width,
                   std::string& error) {
    const bool shrunk = vb::Try([&] {
        automation::callByName(resizer, "LoadFromFile", {vb::Variant(source)});
        automation::letProperty(resizer, "Width", vb::Variant(width));
        automation::callByName(resizer, "DoResize");
        automation::callByName(resizer, "SaveToFile", {vb::Variant(copy)});
    });
    error = shrunk ? std::string() : TakePendingError();
    return shrunk;
}

PictureShrinker::PictureShrinker(forms::Loop& loop) : worker_(loop) {}

PictureShrinker::~PictureShrinker() = default;

void PictureShrinker::Shrink(vb::Variant resizer, const std::string& source, const std::string& copy, double width,
                             Done done) {
    const bool underWay = waiters_.count(copy) > 0;
    waiters_[copy].push_back(std::move(done));
    if (underWay) return;
    worker_.Run([this, resizer = std::move(resizer), source, copy, width]() mutable -> std::function<void()> {
        std::string error;
        const bool shrunk = ShrinkPicture(resizer, source, copy, width, error);
        resizer = vb::Variant();  // the decoded picture is let go here, not on the loop
        return [this, copy, shrunk, error] { Tell(copy, shrunk, error); };
    });
}

bool PictureShrinker::Join(const std::string& copy, Done done) {
    const auto found = waiters_.find(copy);
    if (found == waiters_.end()) return false;
    found->second.push_back(std::move(done));
    return true;
}

void PictureShrinker::Tell(const std::string& copy, bool shrunk, const std::string& error) {
    const auto found = waiters_.find(copy);
    if (found == waiters_.end()) return;
    std::vector<Done> waiting = std::move(found->second);
    waiters_.erase(found);
    for (Done& done : waiting)
        if (done) done(shrunk, error);
}

PictureShrinker& SlideShrinker(PluginState& state) {
    std::unique_ptr<PictureShrinker>& shrinker = state.Part<PictureShrinkerPart>().shrinker;
    if (!shrinker) shrinker = std::make_unique<PictureShrinker>(forms::Loop::current());
    return *shrinker;
}

}  // namespace zephra
