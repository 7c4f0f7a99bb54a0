// Asking the appliance whether it is awake: the sleep-status poll queued for later, and the
// synchronous poll whose caller waits up to five seconds for the answer.

#include <chrono>

#include "core/PluginState.h"
#include "core/Zephra.h"
#include "core/ZephraStep.h"
#include "core/ZephraTexts.h"
#include "forms/Loop.h"

namespace zephra {

using namespace ztext;

namespace {

constexpr int32_t kCommandTimeout = 5000;
constexpr int16_t kPollPending = 3;

}  // namespace

bool Zephra::AwakeStatus() {
    auto keepAlive = Self();  // the wait lets everything run, a release too
    Step(kLogAwakeStatus, [&] {
        PolledSleep_ = kPollPending;
        AsyncCommand(kSleepPoll, kCommandTimeout, "");
    });
    // Waited for in loop time until the answer comes, five seconds at most: a caller of its own
    // waits alone, every other caller and appliance going on meanwhile.
    if (!vb::Try([&] {
            if (!WaitObject_) vb::raise(vb::errors::ObjectNotSet);
            forms::Loop::current().waitFor([this] { return PolledSleep_ != kPollPending; },
                                           std::chrono::milliseconds(kCommandTimeout));
        }))
        LogError(kLogAwakeStatus);
    Step(kLogAwakeStatus, [&] {
        if (DeviceCode(1).empty() || PolledSleep_ < 0 || PolledSleep_ > 2) return;
        WriteSleepDevices(PolledSleep_, PolledSleep_ != 0);
    });
    return PolledSleep_ != 0;
}

std::string Zephra::SendSleepStatus(const std::string& tag) {
    std::string result;
    Step(kLogSendSleepStatus, [&] {
        result = AsyncCommand(kSleepPoll, kCommandTimeout, tag);
        Debug("sleep tag=" + tag);
    });
    return result;
}

bool Zephra::Asleep() { return !AwakeStatus(); }
bool Zephra::Awake() { return AwakeStatus(); }
std::string Zephra::RefreshSleepStatus(const std::string& tag) { return SendSleepStatus(tag); }

}  // namespace zephra
