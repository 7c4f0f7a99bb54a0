#pragma once
// Work that may block for long (a name server that takes its time, a network share that stops
// answering) run off the loop: on a thread of its own, its result handed back to the loop as
// an event, so that the loop and every other peer's work go on meanwhile. Each call is
// bounded: at its deadline (loop time) it answers with the fallback value. Dropping the call
// cancels it: it answers nothing after that, and its thread runs on to its end unseen. At
// most 64 such threads run at once; a call beyond them answers the fallback at once (as an
// event, never inside the constructor).

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "forms/Loop.h"

namespace forms {

class OffLoop {
public:
    // Runs `work` on a thread of its own; `answer` runs once on `loop`, with what `work`
    // returned or with `fallback` when `bound` of the loop's time passed first. The thread
    // holds `work` alone: what `answer` holds stays on the loop.
    template <class T>
    OffLoop(std::function<T()> work, std::chrono::milliseconds bound, T fallback, std::function<void(const T&)> answer,
            Loop& loop = Loop::current())
        : OffLoop([work = std::move(work)]() -> std::any { return work(); }, bound, std::any(std::move(fallback)),
                  [answer = std::move(answer)](const std::any& result) { answer(std::any_cast<const T&>(result)); },
                  loop) {}
    ~OffLoop();  // cancels a call still under way
    OffLoop(const OffLoop&) = delete;
    OffLoop& operator=(const OffLoop&) = delete;

    // True until the answer has run (or the call was cancelled).
    bool pending() const;

    struct Waiter;

private:
    OffLoop(std::function<std::any()> work, std::chrono::milliseconds bound, std::any fallback,
            std::function<void(const std::any&)> answer, Loop& loop);

    std::shared_ptr<Waiter> waiter_;
};

// Runs `work` on a thread of its own, one of the 64 that OffLoop calls share across every loop,
// for a server whose answers go back to a loop of its own kind; false, `work` not run, when all
// are taken or no thread may start.
bool StartOffLoopThread(std::function<void()> work);

}  // namespace forms
