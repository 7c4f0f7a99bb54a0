#pragma once
// File work on a folder that may sit on a network share (the HTML folder with its pictures, the
// speech and phone-book folders, the marker share): it runs off the loop (forms/OffLoop.h),
// bounded, and its answer comes back as a loop event, so that a share that stops answering holds
// only the request or command that needs the file. At most 32 looks are awaited at once (half the
// threads OffLoop runs, so that name lookups and looks stuck past their bound leave room), later
// ones waiting their turn (answered none if their bound has passed by then); a file whose earlier
// look is still stuck on its share is not looked at again while it is, so it holds one thread at
// most.

#include <any>
#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "forms/Loop.h"
#include "forms/OffLoop.h"
#include "forms/ShareBound.h"

namespace zephra {

class PluginState;

using forms::kShareBound;
using forms::kShareSilent;

class ShareFiles {
public:
    static constexpr std::size_t kMostLooks = 32;

    ShareFiles() = default;
    ShareFiles(const ShareFiles&) = delete;
    ShareFiles& operator=(const ShareFiles&) = delete;

    // Runs `work` on `file` off the loop; `answer` runs once on the loop with what it returned, or
    // with none when the share has not answered within kShareBound of the call.
    template <class T>
    void Run(const std::string& file, std::function<T()> work, std::function<void(const std::optional<T>&)> answer) {
        RunAny(
            file, [work = std::move(work)]() -> std::any { return work(); },
            [answer = std::move(answer)](const std::any& result) {
                answer(result.has_value() ? std::optional<T>(std::any_cast<const T&>(result)) : std::nullopt);
            });
    }
    // Looks that a piece of work needs before it may begin, asked all at once, each answered as
    // Run answers it (none: no answer within kShareBound, or the file's earlier look is still
    // stuck). kInLoopTime waits with the loop running on, on a caller's own stack, so that only
    // that caller waits; on the loop's own stack (a window's button) it waits in place as
    // kInPlace does, since a nested wait would run other events (a click on the window being
    // saved, a caller that closes it) inside the work that waits. kInPlace holds the thread, at
    // most kShareBound: for a start-up that nothing else may enter before it ends.
    enum class Waiting { kInLoopTime, kInPlace };
    using Asks = std::vector<std::pair<std::string, std::function<std::any()>>>;
    std::vector<std::optional<std::any>> WaitAll(Asks asks, Waiting waiting);
    // Whether such a wait holds the thread, so that nothing else runs meanwhile.
    static bool InPlace(Waiting waiting);
    // One look whose answer the caller's own answer needs, waited for in loop time: for a caller
    // on a stack of its own (a script statement, a page's call), which alone waits. None as
    // WaitAll answers none.
    template <class T>
    std::optional<T> Wait(const std::string& file, std::function<T()> work) {
        Asks asks;
        asks.emplace_back(file, [work = std::move(work)]() -> std::any { return work(); });
        const std::vector<std::optional<std::any>> got = WaitAll(std::move(asks), Waiting::kInLoopTime);
        return got.front() ? std::optional<T>(std::any_cast<const T&>(*got.front())) : std::nullopt;
    }
    // No look is awaited (answered or given up, every one).
    bool Idle() const { return running_ == 0 && waiting_.empty(); }
    // An earlier look at the file, past its bound, has not come back from its share yet.
    bool Stuck(const std::string& file);

    struct Look;

private:
    struct Asked {
        std::string file;
        std::function<std::any()> work;
        std::function<void(const std::any&)> answer;
        forms::Loop::TimePoint at;                     // on the loop's clock
        std::chrono::steady_clock::time_point realAt;  // a share answers in real time
    };
    void RunAny(const std::string& file, std::function<std::any()> work, std::function<void(const std::any&)> answer);
    static std::chrono::milliseconds Left(const Asked& asked);
    void Start(Asked asked);
    std::vector<std::optional<std::any>> WaitInPlace(Asks asks);
    void Await(const std::shared_ptr<Look>& look, std::shared_ptr<Asked> asked, bool first);
    void Answered(const std::shared_ptr<Asked>& asked, const std::any& result);
    void StartWaiting();
    void Sweep();

    std::map<std::string, std::shared_ptr<Look>> overdue_;  // by file: looks past their bound, while they run
    std::deque<Asked> waiting_;                             // beyond kMostLooks, oldest first
    std::list<std::unique_ptr<forms::OffLoop>> calls_;      // not yet answered
    std::size_t running_ = 0;                               // looks asked and not yet answered
};

// The plug-in's share looks, dropped (answering nothing more) with the plug-in state.
ShareFiles& ShareFilesOf(PluginState& state);

// What a piece of work that must run through at once (the settings reading: nothing may meet a
// plug-in half read) needs of files on a share, looked at before it begins. A first pass asks:
// each Get records its look and answers none. The looks are made, all at once, off the loop. A
// second pass takes: each Get answers what its look found, none for a share that did not answer.
class LooksAhead {
public:
    // `kind` tells apart looks at one file that find different things.
    std::optional<std::any> Get(const std::string& kind, const std::string& file, std::function<std::any()> work);
    template <class T>
    std::optional<T> Get(const std::string& kind, const std::string& file, std::function<T()> work) {
        const std::optional<std::any> found =
            Get(kind, file, [work = std::move(work)]() -> std::any { return work(); });
        return found ? std::optional<T>(std::any_cast<const T&>(*found)) : std::nullopt;
    }
    bool Asking() const { return asking_; }
    // The file was not looked at: its earlier look is still stuck on its share (and was named then).
    bool Stuck(const std::string& kind, const std::string& file) const;
    // Makes the looks asked since the last call; false when there were none.
    bool Look(ShareFiles& share, ShareFiles::Waiting waiting);
    // The second pass begins.
    void Take() { asking_ = false; }

private:
    bool asking_ = true;
    std::map<std::string, std::pair<std::string, std::function<std::any()>>> asked_;  // by kind and file
    std::map<std::string, std::optional<std::any>> found_;
    std::set<std::string> stuck_;  // by kind and file
};

// The looks of the settings reading while it takes them (none outside it), for the steps it
// hands to other parts of the plug-in (the phone book).
LooksAhead*& ReadingLooksOf(PluginState& state);

}  // namespace zephra
