#include "vb/Release.h"

#include "vb/Caller.h"

namespace vb {

namespace {

int& releaseDepthOf() {
    thread_local int depth = 0;
    return depth;
}

std::vector<Variant>& pendingReleaseOf() {
    thread_local std::vector<Variant> pending;
    return pending;
}

// A release that waits (an object's terminate handler that waits) holds its own caller's
// releases, not those of the callers that run meanwhile.
const bool depthPerCaller = KeepPerCaller(&releaseDepthOf);
const bool pendingPerCaller = KeepPerCaller(&pendingReleaseOf);

}  // namespace

void releaseValues(std::vector<Variant>& values) {
    int& releaseDepth = releaseDepthOf();
    std::vector<Variant>& pendingRelease = pendingReleaseOf();
    if (releaseDepth > 0) {
        for (Variant& v : values) pendingRelease.push_back(std::move(v));
        return;
    }
    ++releaseDepth;
    std::vector<Variant> queue = std::move(values);
    values.clear();
    while (!queue.empty()) {
        Variant v = std::move(queue.back());
        queue.pop_back();
        v.clear();
        for (Variant& p : pendingRelease) queue.push_back(std::move(p));
        pendingRelease.clear();
    }
    --releaseDepth;
}

}  // namespace vb
