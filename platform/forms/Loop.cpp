#include "forms/Loop.h"

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

// The sanitizer build is told of each switch between the loop's stack and a caller's, which it
// would otherwise take for a stack overrun.
#if defined(__SANITIZE_ADDRESS__)
#define ZEPHRA_CALLER_STACKS_ANNOTATED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEPHRA_CALLER_STACKS_ANNOTATED 1
#endif
#endif
#if defined(ZEPHRA_CALLER_STACKS_ANNOTATED)
#include <sanitizer/common_interface_defs.h>
#endif

#include "vb/Caller.h"
#include "vb/DateTime.h"

#include <algorithm>
#include <ctime>
#include <iostream>
#include <map>
#include <stdexcept>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "forms/detail/LoopInternals.h"

namespace forms {

namespace asio = boost::asio;
namespace ctx = boost::context;
using namespace std::chrono;

namespace {

// Loops in creation order; the last is current.
std::vector<Loop*>& loops() {
    static std::vector<Loop*> all;
    return all;
}

// The date a manual clock starts at when a test sets none.
LocalTime defaultManualDate() { return LocalTime{local_days{year{2001} / January / 1}}; }

LocalTime systemLocalNow() {
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()) % 1000;
    if (ms < 0ms) ms += 1000ms;
    local_days day{year{tm.tm_year + 1900} / month{unsigned(tm.tm_mon + 1)} / unsigned(tm.tm_mday)};
    return LocalTime{day} + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec} + ms;
}

// One slice of real time a manual-clock wait blocks for when it only waits for sockets.
constexpr milliseconds kRealSlice{20};
// The longest the ready handlers run before the timers that came due meanwhile get their turn.
constexpr milliseconds kReadySlice{20};

// A caller's own stack: as much as a thread's, mapped and taken as it is used, with a guard
// page below it.
constexpr std::size_t kCallerStackSize = std::size_t{8} << 20;
// Stacks of finished callers kept for the next ones (each call a page hands over is a caller).
constexpr std::size_t kStacksKept = 4;
// At a stop, the rounds the loop gives its callers to end (a wait answers at once once stopped).
constexpr int kEndingRounds = 1000;

// The stacks of a loop's callers.
struct CallerStacks {
    CallerStacks() { kept.reserve(kStacksKept); }
    ~CallerStacks() {
        for (ctx::stack_context& stack : kept) make.deallocate(stack);
    }
    CallerStacks(const CallerStacks&) = delete;
    CallerStacks& operator=(const CallerStacks&) = delete;

    ctx::protected_fixedsize_stack make{kCallerStackSize};
    std::vector<ctx::stack_context> kept;
    ctx::stack_context lastGiven{};
};

// What a caller's fiber holds to get and give back its stack: a handle on the loop's stacks.
class CallerStackAllocator {
public:
    explicit CallerStackAllocator(CallerStacks& stacks) : stacks_(&stacks) {}

    ctx::stack_context allocate() {
        ctx::stack_context stack;
        if (!stacks_->kept.empty()) {
            stack = stacks_->kept.back();
            stacks_->kept.pop_back();
        } else {
            stack = stacks_->make.allocate();
        }
        stacks_->lastGiven = stack;
        return stack;
    }

    void deallocate(ctx::stack_context& stack) noexcept {
#if !defined(ZEPHRA_CALLER_STACKS_ANNOTATED)  // the sanitizer's record of a stack goes with it
        if (stacks_->kept.size() < kStacksKept) {
            stacks_->kept.push_back(stack);
            return;
        }
#endif
        stacks_->make.deallocate(stack);
    }

private:
    CallerStacks* stacks_;
};

// Before a switch of stacks: where the leaving stack's record goes (none: it is finished), and the
// stack arrived at.
inline void startSwitch([[maybe_unused]] void** leaving, [[maybe_unused]] const void* bottom,
                        [[maybe_unused]] std::size_t size) {
#if defined(ZEPHRA_CALLER_STACKS_ANNOTATED)
    __sanitizer_start_switch_fiber(leaving, bottom, size);
#endif
}

// After a switch, on the stack arrived at: its record, and where the stack left is told.
inline void finishSwitch([[maybe_unused]] void* arrived, [[maybe_unused]] const void** bottom,
                         [[maybe_unused]] std::size_t* size) {
#if defined(ZEPHRA_CALLER_STACKS_ANNOTATED)
    __sanitizer_finish_switch_fiber(arrived, bottom, size);
#endif
}

// One caller on a stack of its own, and the wait it is suspended in.
struct Caller {
    ctx::fiber self;  // the caller where it stopped; the loop resumes it
    ctx::fiber back;  // where the loop resumed it; the caller goes back there when it waits
    bool waiting = false;
    std::function<bool()> done;                     // what its wait waits for
    std::optional<detail::TimerKey> deadlineTimer;  // when its wait ends anyway
    bool deadlinePassed = false;
    std::uint64_t round = 0;  // a DoEvents: goes on once the loop has run this round
    bool finished = false;
    vb::CallerState state;  // its values of the thread while others run
    vb::CallerStack stack;
    void* switchRecord = nullptr;  // the sanitizer's, while it is suspended
};

}  // namespace

struct Loop::Impl {
    explicit Impl(ClockKind kind) : kind(kind) {}

    ClockKind kind;
    std::map<detail::TimerKey, std::function<void()>> timers;
    std::uint64_t nextSeq = 0;
    std::shared_ptr<detail::PendingAnswers> pendingAnswers = std::make_shared<detail::PendingAnswers>();
    std::uint64_t settledGeneration = 0;  // answers awaited up to this one are no longer waited for
    milliseconds settleTimeout{1000};
    TimePoint manualNow{};  // manual clock reading
    LocalTime manualDate = defaultManualDate();
    TimePoint manualDateSetAt{};  // manual clock reading when manualDate was set
    bool stopRequested = false;
    std::function<void(const char*)> onUnhandled;
    std::unique_ptr<detail::ForeignEvents> foreign;
    CallerStacks stacks;
    std::vector<std::unique_ptr<Caller>> callers;  // in the order they started
    Caller* running = nullptr;                     // the caller on the thread; none: the loop's own stack
    std::uint64_t rounds = 0;                      // of ready handlers run
    const void* loopStackBottom = nullptr;         // told by the sanitizer build's switches
    std::size_t loopStackSize = 0;
    // Declared last so that it goes first: pending handlers release the controls' state
    // while the rest of the loop still stands. Not the single-thread hint: under it the I/O
    // context keeps a handler's completions in a queue of the handler's own, and a wait
    // nested in that handler runs them without their count of work, until the context
    // believes it has none left and stops for good.
    asio::io_context io{BOOST_ASIO_CONCURRENCY_HINT_SAFE};
    asio::executor_work_guard<asio::io_context::executor_type> keepRunning = asio::make_work_guard(io);

    TimePoint now() const { return kind == ClockKind::Manual ? manualNow : steady_clock::now(); }

    void report(std::exception_ptr error) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {}
        if (onUnhandled) {
            onUnhandled(what.c_str());
        } else {
            std::cerr << "forms: unhandled error in an event handler: " << what << std::endl;
        }
    }

    // A stopped I/O context runs nothing more: the loop would spin and serve no socket.
    void keepIoRunning() {
        if (io.stopped()) io.restart();
    }

    // Runs the handlers that are ready (posted tasks, arrived I/O, the windows' events), for a
    // slice of real time at most: under a flood of socket events, which would keep the handlers
    // ready without end, the timers that came due meanwhile run between slices.
    void pollReady() {
        ++rounds;
        keepIoRunning();
        const auto sliceEnd = steady_clock::now() + kReadySlice;
        for (;;) {
            try {
                while (io.poll_one() > 0 && steady_clock::now() < sliceEnd) {}
                break;
            } catch (...) {
                report(std::current_exception());
            }
        }
        if (foreign) guarded([&] { foreign->dispatchReady(); });
        resumeReady();
    }

    // Blocks in real time until one handler ran, the windows had an event or `until` passed.
    void runOneUntil(steady_clock::time_point until) {
        if (foreign) guarded([&] { until = foreign->prepare(until); });
        keepIoRunning();
        guarded([&] { io.run_one_until(until); });
        if (foreign) guarded([&] { foreign->check(); });
        resumeReady();
    }

    template <class F>
    void guarded(F&& step) {
        try {
            step();
        } catch (...) {
            report(std::current_exception());
        }
    }

    std::optional<TimePoint> nextTimer() const {
        if (timers.empty()) return std::nullopt;
        return timers.begin()->first.when;
    }

    // Removes the earliest timer entry and runs it with the manual clock moved to its time.
    void fireEarliest() {
        auto it = timers.begin();
        if (kind == ClockKind::Manual) manualNow = std::max(manualNow, it->first.when);
        auto fire = std::move(it->second);
        timers.erase(it);
        try {
            fire();
        } catch (...) {
            report(std::current_exception());
        }
        resumeReady();
    }

    // --- Callers on stacks of their own

    // Runs `caller` until it waits or ends, from the loop's own stack; each caller finds its own
    // values of the thread.
    void switchTo(Caller& caller) {
        vb::CallerState loopState = vb::TakeCallerState();
        vb::PutCallerState(std::move(caller.state));
        vb::RunningCallerStack() = caller.stack;
        running = &caller;
        void* loopRecord = nullptr;
        startSwitch(&loopRecord, caller.stack.low, caller.stack.size);
        caller.self = std::move(caller.self).resume();
        finishSwitch(loopRecord, nullptr, nullptr);
        running = nullptr;
        caller.state = vb::TakeCallerState();
        vb::PutCallerState(std::move(loopState));
        if (caller.finished)
            callers.erase(std::find_if(callers.begin(), callers.end(),
                                       [&caller](const std::unique_ptr<Caller>& c) { return c.get() == &caller; }));
    }

    bool ready(Caller& caller) {
        if (!caller.waiting) return false;
        if (stopRequested || caller.deadlinePassed) return true;
        if (caller.round) return rounds >= caller.round;
        try {
            return !caller.done || caller.done();
        } catch (...) {
            return true;  // the caller meets the error itself
        }
    }

    // Resumes, one at a time and in the order they started, the callers whose waits have ended.
    // Only from the loop's own stack: a caller never holds another.
    void resumeReady() {
        if (running) return;
        for (;;) {
            auto next = std::find_if(callers.begin(), callers.end(),
                                     [this](const std::unique_ptr<Caller>& c) { return ready(*c); });
            if (next == callers.end()) return;
            switchTo(**next);
        }
    }

    // On a caller's stack: hands the thread back to the loop until the wait ends.
    void suspend(Caller& caller) {
        caller.waiting = true;
        startSwitch(&caller.switchRecord, loopStackBottom, loopStackSize);
        caller.back = std::move(caller.back).resume();
        finishSwitch(caller.switchRecord, &loopStackBottom, &loopStackSize);
        caller.waiting = false;
    }

    bool suspendUntil(const std::function<bool()>& done, std::optional<TimePoint> deadline) {
        Caller& caller = *running;
        if (done()) return true;
        if (stopRequested || (deadline && now() >= *deadline)) return false;
        caller.done = done;
        caller.deadlinePassed = false;
        if (deadline) {
            detail::TimerKey key{*deadline, nextSeq++};
            timers.emplace(key, [&caller] { caller.deadlinePassed = true; });
            caller.deadlineTimer = key;
        }
        suspend(caller);
        if (caller.deadlineTimer) timers.erase(*caller.deadlineTimer);
        caller.deadlineTimer.reset();
        caller.done = nullptr;
        return done();
    }

    // A caller's DoEvents: the loop runs what is ready, and the caller goes on at its next round.
    void suspendForRound() {
        if (stopRequested) return;
        Caller& caller = *running;
        caller.round = rounds + 1;
        asio::post(io, [] {});  // a round comes even when nothing else happens
        suspend(caller);
        caller.round = 0;
    }

    // Ends every caller still waiting as a stop ends waits: each answers at once.
    void endCallers() {
        if (running) return;
        const bool stopped = std::exchange(stopRequested, true);
        for (int round = 0; round < kEndingRounds && !callers.empty(); ++round) {
            ++rounds;
            resumeReady();
        }
        stopRequested = stopped;
    }

    // A stop asked by one of these timers ends the round: a timer come due while that handler
    // ran (a slow handler, a loaded machine) waits for the next run. What has arrived meanwhile
    // runs before each timer, so that an answer already in is read before its time-out fires.
    void fireDue() {
        const bool stoppedBefore = stopRequested;
        while ((stoppedBefore || !stopRequested) && !timers.empty() && timers.begin()->first.when <= now()) {
            pollReady();
            if ((stoppedBefore || !stopRequested) && !timers.empty() && timers.begin()->first.when <= now())
                fireEarliest();
        }
    }

    bool waitSteady(const std::function<bool()>& done, std::optional<TimePoint> deadline) {
        for (;;) {
            pollReady();
            fireDue();
            if (done()) return true;
            if (stopRequested) return false;
            if (deadline && now() >= *deadline) return false;
            std::optional<TimePoint> wake = nextTimer();
            if (deadline && (!wake || *deadline < *wake)) wake = deadline;
            runOneUntil(wake ? *wake : steady_clock::now() + hours{24});
        }
    }

    // True while a manual-clock wait should give peers real time to answer: answers are
    // awaited, and the settle time has not yet run out for the newest of them.
    bool settling(steady_clock::time_point settleStart) {
        if (pendingAnswers->count == 0 || pendingAnswers->generation == settledGeneration) return false;
        if (steady_clock::now() - settleStart < settleTimeout) return true;
        settledGeneration = pendingAnswers->generation;  // a peer that never answers holds the clock once
        return false;
    }

    bool waitManual(const std::function<bool()>& done, std::optional<TimePoint> deadline) {
        auto settleStart = steady_clock::now();
        for (;;) {
            pollReady();
            if (done()) return true;
            if (stopRequested) return false;
            if (deadline && manualNow >= *deadline) return false;
            if (settling(settleStart)) {
                runOneUntil(std::min(steady_clock::now() + kRealSlice, settleStart + settleTimeout));
                continue;
            }
            std::optional<TimePoint> timer = nextTimer();
            if (timer && (!deadline || *timer <= *deadline)) {
                fireEarliest();
            } else if (deadline) {
                manualNow = std::max(manualNow, *deadline);
            } else {
                runOneUntil(steady_clock::now() + kRealSlice);  // only sockets can help now
                continue;
            }
            settleStart = steady_clock::now();
        }
    }
};

namespace {

// The language's `Now` reads the current loop's local time, so that the plug-in's dates move
// with the loop's clock (a manual one in tests); without a loop it reads the system clock.
vb::Date loopNow() {
    if (Loop* loop = Loop::tryCurrent()) {
        constexpr double kUnixEpochSerial = 25569.0;  // 1 January 1970
        constexpr double kMsPerDay = 86400000.0;
        auto ms = loop->localNow().time_since_epoch().count();
        return vb::Date{kUnixEpochSerial + static_cast<double>(ms) / kMsPerDay};
    }
    return vb::localDate(std::chrono::system_clock::now());
}

// Code below the loop (a page's calls handed over) runs as a caller of the current loop's own.
void runAsCaller(std::function<void()> fn) {
    if (Loop* loop = Loop::tryCurrent()) return loop->asCaller(std::move(fn));
    fn();
}

}  // namespace

Loop::Loop(ClockKind clock) : impl_(std::make_unique<Impl>(clock)) {
    static const bool clockInstalled = (vb::setClock(loopNow), true);
    (void)clockInstalled;
    static const bool callersInstalled = (vb::SetCallerRunner(runAsCaller), true);
    (void)callersInstalled;
    impl_->manualNow = TimePoint{} + hours{24};
    impl_->manualDateSetAt = impl_->manualNow;
    loops().push_back(this);
}

Loop::~Loop() {
    impl_->endCallers();
    impl_->callers.clear();  // any that would not end are unwound while the loop still stands
    auto& all = loops();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

Loop& Loop::current() {
    if (Loop* loop = tryCurrent()) return *loop;
    throw std::logic_error("forms: no event loop exists");
}

Loop* Loop::tryCurrent() noexcept { return loops().empty() ? nullptr : loops().back(); }

void Loop::post(std::function<void()> task) { asio::post(impl_->io, std::move(task)); }

void Loop::DoEvents() {
    if (impl_->running) return impl_->suspendForRound();
    impl_->pollReady();
    if (!isManual()) impl_->fireDue();
}

void Loop::run() {
    impl_->stopRequested = false;
    if (isManual()) {
        while (!impl_->stopRequested) impl_->runOneUntil(steady_clock::now() + hours{24});
    } else {
        impl_->waitSteady([this] { return impl_->stopRequested; }, std::nullopt);
    }
    impl_->endCallers();
}

void Loop::stop() {
    impl_->stopRequested = true;
    post([] {});  // wakes a blocked run
}

bool Loop::runUntil(const std::function<bool()>& done, milliseconds realTimeout) {
    auto end = steady_clock::now() + realTimeout;
    for (;;) {
        DoEvents();
        if (done()) return true;
        if (impl_->stopRequested) return false;
        auto realNow = steady_clock::now();
        if (realNow >= end) return false;
        auto wake = std::min(end, realNow + kRealSlice);  // `done` may look at things outside the loop
        if (!isManual()) {
            if (auto timer = impl_->nextTimer()) wake = std::min(wake, *timer);
        }
        impl_->runOneUntil(wake);
    }
}

bool Loop::waitUntil(const std::function<bool()>& done, std::optional<TimePoint> deadline) {
    if (impl_->running) return impl_->suspendUntil(done, deadline);
    return isManual() ? impl_->waitManual(done, deadline) : impl_->waitSteady(done, deadline);
}

bool Loop::waitFor(const std::function<bool()>& done, milliseconds duration) {
    return waitUntil(done, now() + duration);
}

void Loop::asCaller(std::function<void()> fn) {
    Impl& impl = *impl_;
    if (impl.running) return fn();
    auto made = std::make_unique<Caller>();
    Caller* caller = made.get();
    caller->self = ctx::fiber(std::allocator_arg, CallerStackAllocator(impl.stacks),
                              [&impl, caller, fn = std::move(fn)](ctx::fiber&& back) mutable {
                                  finishSwitch(nullptr, &impl.loopStackBottom, &impl.loopStackSize);
                                  caller->back = std::move(back);
                                  try {
                                      fn();
                                  } catch (const ctx::detail::forced_unwind&) {
                                      throw;  // the fiber is being unwound: not the caller's error
                                  } catch (...) {
                                      impl.report(std::current_exception());
                                  }
                                  fn = nullptr;  // what it holds goes while the loop still stands
                                  caller->finished = true;
                                  startSwitch(nullptr, impl.loopStackBottom, impl.loopStackSize);
                                  return std::move(caller->back);
                              });
    const ctx::stack_context& stack = impl.stacks.lastGiven;
    caller->stack = {static_cast<const char*>(stack.sp) - stack.size, stack.size};
    impl.callers.push_back(std::move(made));
    impl.switchTo(*caller);
    impl.resumeReady();  // what the caller did may have ended another's wait
}

bool Loop::onCallerStack() const noexcept { return impl_->running != nullptr; }

Loop::ClockKind Loop::clockKind() const noexcept { return impl_->kind; }

Loop::TimePoint Loop::now() const { return impl_->now(); }

void Loop::advance(milliseconds by) {
    if (!isManual()) throw std::logic_error("forms: advance needs a manual clock");
    TimePoint target = impl_->manualNow + by;
    for (;;) {
        impl_->pollReady();
        auto timer = impl_->nextTimer();
        if (!timer || *timer > target) break;
        impl_->fireEarliest();
    }
    impl_->manualNow = std::max(impl_->manualNow, target);
    impl_->pollReady();
}

void Loop::setSettleTimeout(milliseconds realTime) { impl_->settleTimeout = realTime; }

LocalTime Loop::localNow() const {
    if (!isManual()) return systemLocalNow();
    return impl_->manualDate + duration_cast<milliseconds>(impl_->manualNow - impl_->manualDateSetAt);
}

void Loop::setLocalNow(LocalTime at) {
    if (!isManual()) throw std::logic_error("forms: setLocalNow needs a manual clock");
    impl_->manualDate = at;
    impl_->manualDateSetAt = impl_->manualNow;
}

void Loop::setUnhandledErrorHandler(std::function<void(const char*)> handler) {
    impl_->onUnhandled = std::move(handler);
}

void DoEvents() { Loop::current().DoEvents(); }

namespace detail {

asio::io_context& io(Loop& loop) { return loop.impl().io; }

TimerKey schedule(Loop& loop, Loop::TimePoint when, std::function<void()> fire) {
    auto& impl = loop.impl();
    TimerKey key{when, impl.nextSeq++};
    impl.timers.emplace(key, std::move(fire));
    return key;
}

void cancel(Loop& loop, const TimerKey& key) { loop.impl().timers.erase(key); }

PendingAnswer::PendingAnswer(Loop& loop) : answers_(loop.impl().pendingAnswers) {
    ++answers_->count;
    ++answers_->generation;
}

PendingAnswer::~PendingAnswer() { --answers_->count; }

void reportUnhandled(Loop& loop, std::exception_ptr error) { loop.impl().report(error); }

void attachForeign(Loop& loop, std::unique_ptr<ForeignEvents> events) {
    if (!loop.impl().foreign) loop.impl().foreign = std::move(events);
}

bool hasForeign(Loop& loop) { return loop.impl().foreign != nullptr; }

void runModal(Loop& loop, const std::function<bool()>& done) {
    auto& impl = loop.impl();
    if (impl.running) {
        impl.suspendUntil(done, std::nullopt);
        return;
    }
    for (;;) {
        loop.DoEvents();
        if (done() || impl.stopRequested) return;
        std::optional<Loop::TimePoint> wake;
        if (!loop.isManual()) wake = impl.nextTimer();
        impl.runOneUntil(wake ? *wake : steady_clock::now() + hours{1});
    }
}

}  // namespace detail

}  // namespace forms
