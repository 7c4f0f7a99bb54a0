#include "vb/Caller.h"

namespace vb {

namespace {

struct CallerValue {
    detail::TakeValue take;
    detail::PutValue put;
};

std::vector<CallerValue>& callerValues() {
    static std::vector<CallerValue> all;
    return all;
}

CallerRunner& callerRunner() {
    static CallerRunner runner = nullptr;
    return runner;
}

CallerStack& runningStack() {
    thread_local CallerStack stack;
    return stack;
}

const bool stackPerCaller = KeepPerCaller(&runningStack);

}  // namespace

void detail::addCallerValue(TakeValue take, PutValue put) {
    callerValues().push_back({std::move(take), std::move(put)});
}

CallerState TakeCallerState() {
    CallerState state;
    for (const CallerValue& value : callerValues()) state.push_back(value.take());
    return state;
}

void PutCallerState(CallerState state) {
    const std::vector<CallerValue>& values = callerValues();
    for (std::size_t i = 0; i < state.size() && i < values.size(); ++i) values[i].put(std::move(state[i]));
}

CallerStack& RunningCallerStack() {
    (void)stackPerCaller;
    return runningStack();
}

void RunAsCaller(std::function<void()> fn) {
    if (CallerRunner runner = callerRunner()) return runner(std::move(fn));
    fn();
}

void SetCallerRunner(CallerRunner runner) { callerRunner() = runner; }

}  // namespace vb
