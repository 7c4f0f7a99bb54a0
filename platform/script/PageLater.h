#pragma once
// A page's text that a page thread is still making: answered by a member that started the page
// off the loop, waited for by the page's thread that called it (script/LoopObject.h) or taken
// up by the loop when it comes (Then). Its default member Value waits for it where it is read.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "automation/Class.h"

namespace script {

class PageLater : public automation::Dispatch<PageLater> {
public:
    static constexpr std::string_view className = "PageLater";
    static void describe(automation::Members<PageLater>& m);

    // `cancel` stops the page making it (a waiter gave up).
    explicit PageLater(std::function<void()> cancel = {}) : cancel_(std::move(cancel)) {}

    // The text is there: waiters get it, and `then` is called with it on this thread.
    void Give(std::string text);
    // Calls `then` with the text once it is there (at once, on this thread, if it is).
    void Then(std::function<void(const std::string&)> then);
    // Waits for the text; none once `stopped` holds, the page making it then stopped too.
    std::optional<std::string> Wait(const std::atomic<bool>* stopped);
    std::string Value() { return Wait(nullptr).value_or(std::string()); }

private:
    std::mutex mutex_;
    std::condition_variable given_;
    std::optional<std::string> text_;
    std::function<void(const std::string&)> then_;
    std::function<void()> cancel_;
};

}  // namespace script
