#include "script/PageLater.h"

namespace script {

namespace {

// How often a waiting page looks whether it was stopped.
constexpr auto kStopCheck = std::chrono::milliseconds(20);

}  // namespace

void PageLater::describe(automation::Members<PageLater>& m) {
    m.get<&PageLater::Value>("Value");
    m.defaultMember("Value");
}

void PageLater::Give(std::string text) {
    std::function<void(const std::string&)> then;
    {
        std::lock_guard lock(mutex_);
        if (text_) return;
        text_ = std::move(text);
        then = std::move(then_);
    }
    given_.notify_all();
    if (then) then(*text_);
}

void PageLater::Then(std::function<void(const std::string&)> then) {
    {
        std::lock_guard lock(mutex_);
        if (!text_) {
            then_ = std::move(then);
            return;
        }
    }
    then(*text_);
}

std::optional<std::string> PageLater::Wait(const std::atomic<bool>* stopped) {
    {
        std::unique_lock lock(mutex_);
        while (!text_) {
            if (stopped && stopped->load()) break;
            given_.wait_for(lock, kStopCheck);
        }
        if (text_) return text_;
    }
    if (cancel_) cancel_();
    return std::nullopt;
}

}  // namespace script
