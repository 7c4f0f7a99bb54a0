#pragma once
// Callers that share the thread. A loop may run several callers on one thread, each on a stack
// of its own, switching to another where one waits (forms::Loop::asCaller). What the thread holds
// for the caller running on it (the pending error, the running script's cancel flag, the room its
// stack has) belongs to that caller: it is registered here, and the loop hands each caller its own
// at every switch. Without such a loop nothing switches and the values are the thread's.

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vb {

namespace detail {
using TakeValue = std::function<std::shared_ptr<void>()>;
using PutValue = std::function<void(std::shared_ptr<void>)>;
void addCallerValue(TakeValue take, PutValue put);
}  // namespace detail

// Registers the thread's value that `access` reaches as the caller's own: a caller starts with
// T{} and finds its own value again after every switch. Answers true (for a static's initializer).
template <class T>
bool KeepPerCaller(T& (*access)()) {
    detail::addCallerValue(
        [access] { return std::static_pointer_cast<void>(std::make_shared<T>(std::exchange(access(), T{}))); },
        [access](std::shared_ptr<void> value) { access() = std::move(*std::static_pointer_cast<T>(value)); });
    return true;
}

// The loop's side of a switch: the values of the caller leaving the thread, which then holds fresh
// ones; and putting a caller's values back (a state taken before values were registered puts back
// what it has).
using CallerState = std::vector<std::shared_ptr<void>>;
CallerState TakeCallerState();
void PutCallerState(CallerState state);

// The stack the running caller has of its own (none: the thread's own stack): its lowest address
// and its size. A caller's own.
struct CallerStack {
    const char* low = nullptr;
    std::size_t size = 0;
};
CallerStack& RunningCallerStack();

// Runs `fn` as a caller of its own when the thread's loop gives callers stacks of their own (it
// may return before `fn` ends, when `fn` waits); otherwise calls it.
void RunAsCaller(std::function<void()> fn);
using CallerRunner = void (*)(std::function<void()> fn);
void SetCallerRunner(CallerRunner runner);

}  // namespace vb
