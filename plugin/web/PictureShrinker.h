#pragma once
// Pictures shrunk for the appliances on a worker thread of its own, so that the plug-in's server
// answers every other client while a photo is decoded: the worker touches neither the plug-in
// state nor the log; each result comes back to the loop as a posted task. A copy asked for again
// while it is being made waits on the same work rather than starting it twice.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "forms/Loop.h"
#include "forms/LoopWorker.h"
#include "vb/Variant.h"

namespace zephra {

class PluginState;
class ShareFiles;

class PictureShrinker {
public:
    // Told on the loop: whether the copy was written whole, and else the error as the log words
    // it (" Line 0 Invalid picture").
    using Done = std::function<void(bool shrunk, const std::string& error)>;

    explicit PictureShrinker(forms::Loop& loop);
    ~PictureShrinker();
    PictureShrinker(const PictureShrinker&) = delete;
    PictureShrinker& operator=(const PictureShrinker&) = delete;

    // Shrinks `source` to `width` pixels into `copy` with `resizer` (a "SfImageResize.ImageResize"
    // object, used by the worker alone from now on); `done` is told when it is made. The same copy
    // of the same picture under way is waited on; false (nothing done) while the copy's name is
    // being made from another picture or to another width.
    bool Shrink(vb::Variant resizer, const std::string& source, const std::string& copy, double width, Done done);
    // Copies `source` whole into `copy` off the loop, bounded (its folder may be a share that stops
    // answering, core/ShareFiles.h), regular files only; waited on as a shrink is, the error
    // worded as the log words it. False (nothing done) while the copy's name is being made from
    // another picture.
    bool CopyWhole(ShareFiles& share, const std::string& source, const std::string& copy, Done done);
    // While `copy` is being made, `done` is told with the others waiting on it; false when it is not.
    bool Join(const std::string& copy, Done done);

private:
    // The copy's waiters are told, on the loop.
    void Tell(const std::string& copy, bool shrunk, const std::string& error);

    struct Making {
        std::string source;
        double width = 0;
        std::vector<Done> waiters;
    };
    std::map<std::string, Making> making_;  // by copy; on the loop's thread only
    forms::LoopWorker worker_;              // last: ended (its current picture finished) first
};

// Shrinks `source` to `width` pixels into `copy` with `resizer`, on the calling thread; false with
// the error as the log words it when it could not.
bool ShrinkPicture(vb::Variant& resizer, const std::string& source, const std::string& copy, double width,
                   std::string& error);

// The plug-in's shrinker, made on first use and ended (its current picture finished) with the
// plug-in state.
PictureShrinker& SlideShrinker(PluginState& state);

}  // namespace zephra
