#pragma once
// The loop's objects as a page running on a thread of its own reaches them: each call (finding a
// member, calling it, walking it with For Each) runs on the loop's thread, where the host and the
// plug-ins live, while the page's thread waits for it; an object a call answers is reached the
// same way. The wait ends early, with the script's time-out error, once the page is stopped (its
// time is up, or the program is ending): the call still runs on the loop if it is under way there,
// on copies of its arguments.
//
// A member that starts work of its own off the loop may answer a PageLater (script/PageLater.h)
// when it is called for a page's thread (CalledForPageThread): the page's thread, not the loop,
// waits for its value.

#include <atomic>
#include <functional>
#include <memory>

#include "vb/Object.h"

namespace script {

struct LoopReach {
    // Runs a task on the loop's thread; a task posted after the loop is gone is dropped.
    std::function<void(std::function<void()>)> post;
    // Set when the page is stopped.
    std::shared_ptr<const std::atomic<bool>> stopped;
};

// `object` reached from a page's thread through `reach`.
vb::ObjectRef OnLoop(vb::ObjectRef object, LoopReach reach);

// True while the loop runs a call handed to it by a page's thread, which waits off the loop.
bool CalledForPageThread();

}  // namespace script
