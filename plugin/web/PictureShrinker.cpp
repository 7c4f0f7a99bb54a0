#include "web/PictureShrinker.h"

#include "automation/CallByName.h"
#include "core/LogWriter.h"
#include <filesystem>

#include "core/PluginState.h"
#include "core/ShareFiles.h"
#include "vb/Err.h"
#include "vb/ErrorNumbers.h"
#include "windows/FileSystemObject.h"
#include "windows/PathMap.h"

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

bool PictureShrinker::Shrink(vb::Variant resizer, const std::string& source, const std::string& copy, double width,
                             Done done) {
    if (const auto found = making_.find(copy); found != making_.end()) {
        if (found->second.source != source || found->second.width != width) return false;
        found->second.waiters.push_back(std::move(done));
        return true;
    }
    making_[copy] = Making{source, width, {}};
    making_[copy].waiters.push_back(std::move(done));
    worker_.Run([this, resizer = std::move(resizer), source, copy, width]() mutable -> std::function<void()> {
        std::string error;
        const bool shrunk = ShrinkPicture(resizer, source, copy, width, error);
        resizer = vb::Variant();  // the decoded picture is let go here, not on the loop
        return [this, copy, shrunk, error] { Tell(copy, shrunk, error); };
    });
    return true;
}

bool PictureShrinker::CopyWhole(ShareFiles& share, const std::string& source, const std::string& copy, Done done) {
    // A width no shrink has marks a whole copy.
    constexpr double kWhole = -1;
    if (const auto found = making_.find(copy); found != making_.end()) {
        if (found->second.source != source || found->second.width != kWhole) return false;
        found->second.waiters.push_back(std::move(done));
        return true;
    }
    making_[copy] = Making{source, kWhole, {}};
    making_[copy].waiters.push_back(std::move(done));
    // The copy's error, as the log words it; none when it was made.
    using Copied = std::optional<std::string>;
    share.Run<Copied>(
        source,
        [source, copy]() -> Copied {
            const bool copied = vb::Try([&] {
                std::error_code ec;
                if (!std::filesystem::is_regular_file(windows::MapPath(source).native, ec))
                    vb::raise(vb::errors::FileNotFound);
                windows::FileSystemObject fso;
                const std::string folder = copy.substr(0, copy.rfind('\\'));
                if (!fso.FolderExists(folder)) fso.CreateFolder(folder);
                fso.CopyFile(source, copy, true);
            });
            if (copied) return std::nullopt;
            return TakePendingError();
        },
        [this, copy](const std::optional<Copied>& error) {
            if (!error) return Tell(copy, false, kShareSilent);
            if (!*error) return Tell(copy, true, {});
            Tell(copy, false, ":" + **error);
        });
    return true;
}

bool PictureShrinker::Join(const std::string& copy, Done done) {
    const auto found = making_.find(copy);
    if (found == making_.end()) return false;
    found->second.waiters.push_back(std::move(done));
    return true;
}

void PictureShrinker::Tell(const std::string& copy, bool shrunk, const std::string& error) {
    const auto found = making_.find(copy);
    if (found == making_.end()) return;
    std::vector<Done> waiting = std::move(found->second.waiters);
    making_.erase(found);
    for (Done& done : waiting)
        if (done) done(shrunk, error);
}

PictureShrinker& SlideShrinker(PluginState& state) {
    std::unique_ptr<PictureShrinker>& shrinker = state.Part<PictureShrinkerPart>().shrinker;
    if (!shrinker) shrinker = std::make_unique<PictureShrinker>(forms::Loop::current());
    return *shrinker;
}

}  // namespace zephra
