// The .asp page runner: builds the page engine on the first page after the settings were read,
// converts each page once, and runs its page function, on the loop or on the page thread.

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "core/LogWriter.h"
#include "core/PluginNames.h"
#include "core/PluginState.h"
#include "forms/LogRate.h"
#include "forms/Loop.h"
#include "script/LoopObject.h"
#include "script/PageLater.h"
#include "script/PageThreads.h"
#include "script/ScriptControl.h"
#include "vb/Err.h"
#include "vb/ErrorNumbers.h"
#include "vb/Strings.h"
#include "web/ConvertASP.h"
#include "web/HTMLIncludes.h"
#include "web/PageFrame.h"
#include "web/PageScriptObjects.h"
#include "web/Response.h"
#include "web/SlideshowPage.h"

namespace zephra {

namespace {

using zephra::kSource;
constexpr const char* kFailedSlideBody = "<body bgcolor='black'></body></html>";
constexpr const char* kNotRun = " was not run: too many slides at once";
constexpr const char* kRefusedCounted = " more slides were not run: too many slides at once";
// Slides run at once on the page threads, each in an engine of its own, and slides that wait.
constexpr std::size_t kRunningSlides = 4;
constexpr std::size_t kWaitingSlides = 16;
constexpr std::chrono::milliseconds kNoTimeout = std::chrono::hours(24);

std::string WithLeadingBackslash(const std::string& page) {
    const std::string lower = vb::LCase(page);
    return vb::Left(lower, 1) == "\\" ? lower : "\\" + lower;
}

std::string FailedSlide(const std::string& dwell) { return SlideHead(dwell) + kFailedSlideBody; }

// How a slide's page is ended from the loop, by its engine's stop once the engine is known.
class SlideEnd {
public:
    void Use(std::function<void()> stop) {
        std::lock_guard lock(mutex_);
        stop_ = std::move(stop);
    }
    void Now() {
        ended_ = true;
        std::lock_guard lock(mutex_);
        if (stop_) stop_();
    }
    bool Ended() const { return ended_; }

private:
    std::mutex mutex_;
    std::function<void()> stop_;
    std::atomic<bool> ended_{false};
};

// The response as a slide's scripts and the page frame reach it: each call goes to the server's
// own object (the plug-in's or the host's), and after its Redirect the page ends there, as a page
// of the host's server does.
class SlideResponse : public vb::Object {
public:
    SlideResponse(vb::ObjectRef target, std::shared_ptr<SlideEnd> end)
        : target_(std::move(target)), end_(std::move(end)), redirect_(target_->memberId("Redirect")) {}
    vb::DispId memberId(std::string_view name) const override { return target_->memberId(name); }
    vb::Variant invoke(vb::DispId id, vb::CallKind kind, vb::Args args) override {
        vb::Variant result = target_->invoke(id, kind, args);
        if (id == redirect_ && id != vb::kUnknownMember) end_->Now();
        return result;
    }
    std::string_view typeName() const override { return target_->typeName(); }
    std::unique_ptr<vb::Enumerator> enumerate() override { return target_->enumerate(); }
    const void* classKey() const noexcept override { return target_->classKey(); }
    bool argumentsByValue(vb::DispId id) const noexcept override { return target_->argumentsByValue(id); }

private:
    vb::ObjectRef target_;
    std::shared_ptr<SlideEnd> end_;
    vb::DispId redirect_;
};

// A slide as the loop settled it: its engine (built anew when `build`), whether its page is new
// to the engine, and the objects its scripts reach; `end` ends its page (at a Redirect), and the
// plug-in's own response (`own`, none when the host's server passed its own) holds what the page
// wrote through it.
struct Slide {
    PageSide side;
    bool build = false;
    bool add = false;
    int32_t timeout = 0;
    std::string page;
    std::string dwell;
    vb::ObjectRef hs;
    vb::ObjectRef frame;
    vb::Variant request;
    vb::Variant response;
    std::shared_ptr<Response> own;
    std::shared_ptr<SlideEnd> end = std::make_shared<SlideEnd>();
};

// The loop's part of a slide: the request's objects for the page frame and the objects its
// scripts reach. On the loop the plug-in's engine is settled too: built anew after the settings
// were read, and whether the page is new to it; a slide for the page threads settles its own.
Slide Settle(PluginState& state, const vb::Variant& request, const vb::Variant& response, const std::string& page,
             const std::string& dwell, bool threaded) {
    Slide slide;
    slide.page = page;
    slide.dwell = dwell;
    slide.request = request;
    slide.response = response;
    if (response.isObject() && response.object()) {
        slide.own = std::dynamic_pointer_cast<Response>(response.object());
        slide.response = vb::Variant(vb::ObjectRef(std::make_shared<SlideResponse>(response.object(), slide.end)));
    }
    state.Part<PageFrameState>().Request = request;
    state.Part<PageFrameState>().Response = slide.response;
    WebServerState& web = state.web;
    // An engine built for the other side would reach its objects from the wrong thread.
    const bool renew = !web.PageEngineReady || web.PageEngineThreaded != threaded;
    if (renew) {
        web.PageEngine = threaded ? nullptr : std::make_shared<script::ScriptControl>();
        web.PageEngineReady = true;
        web.PageEngineThreaded = threaded;
        web.ConvertedPages.assign(1, std::string());
    }
    slide.build = renew;
    slide.timeout = PageScriptTimeout(state);
    if (!threaded) slide.add = isNewASPFile(state, page);
    slide.side = PageSide::Of(state);
    slide.hs = state.hs;
    slide.frame = std::make_shared<PageFrameObject>(state);
    return slide;
}

// The engine's steps of a slide, in the order the pages expect them; `beforeRun` comes before
// each call into the engine.
std::string RunSteps(const Slide& slide, ConvertASPState& convert, const std::function<void()>& beforeRun) {
    std::string html;
    const PageSide& side = slide.side;
    if (!vb::Try([&] {
            if (!side.engine) vb::raise(vb::errors::ObjectNotSet);
            script::ScriptControl& engine = *side.engine;
            auto run = [&](const std::string& procedure, std::vector<vb::Variant> args = {}) {
                beforeRun();
                return engine.Run(procedure, args);
            };
            // The page frame's start procedures: the host include files' own when they define
            // them, else the engine's native ones (which Run, knowing only script procedures,
            // would not find).
            auto start = [&](const std::string& procedure) {
                beforeRun();
                engine.ExecuteStatement(procedure);
            };
            convert = ConvertASPState();
            // One name whichever way the page is written ("\News.asp", "news.asp").
            convert.PageFunctionName = PageFunctionNameOf(WithLeadingBackslash(slide.page));
            if (slide.build) {
                beforeRun();
                HTMLInit(side, slide.hs, slide.frame, slide.timeout);
            }
            run("setObjects", {slide.request, slide.response});
            if (slide.build) {
                beforeRun();
                HTMLBuild(side);
                start("startmiscfunctionsasp");
            }
            start("SecurityCheck");
            start("startheaderasp");
            if (slide.add) {
                beforeRun();
                ASPAdd(side, convert, side.appPath + "\\HTML\\" + slide.page, slide.dwell);
            }
            html = vb::CStr(run(convert.PageFunctionName));
            // What the page wrote through the response comes first, as on the host's server.
            if (slide.own) html = slide.own->Written() + html;
            if (side.debugLog) DumpStringToFile(side, "ZephraSlideshowHTML", html);
        })) {
        // A page ended by its Redirect has been answered: no failure.
        if (slide.end->Ended()) {
            vb::Err().Clear();
        } else {
            side.Log("ASPSlide " + std::to_string(vb::Err().Number) + " " + slide.page + " ");
        }
        // A black slide that still refreshes: the appliance's slideshow goes on to its next row.
        html = FailedSlide(slide.dwell);
    }
    convert.PageOutput.Reset();
    return html;
}

// One engine of the page threads, used by one slide at a time: the pages converted into it, and
// whether a slide it ran was stopped (a stopped engine stops every script from then on).
struct ThreadEngine {
    std::shared_ptr<script::ScriptControl> engine;
    uint64_t generation = 0;
    std::vector<std::string> converted;
    std::shared_ptr<std::atomic<bool>> stopped;
    bool busy = false;
};

// The plug-in's page threads, their engines, and how their pages reach the loop while the
// plug-in is there.
struct SlideThreads {
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    forms::Loop* loop = nullptr;
    // Slides refused for want of room, logged on the loop as many a minute as fit in the threads
    // and the queue, the rest counted: an appliance may ask as fast as it likes.
    forms::LogRate refused{static_cast<int>(kRunningSlides + kWaitingSlides), std::chrono::minutes(1)};
    // Counts the settings' readings: an engine of an earlier one is built anew.
    uint64_t generation = 0;
    std::mutex mutex;
    std::vector<ThreadEngine> engines{kRunningSlides};
    // Last, so that its threads end before the rest goes.
    std::unique_ptr<script::PageThreads> threads;

    // A free engine for the slide of this thread: there are as many as threads.
    ThreadEngine& Take() {
        std::lock_guard lock(mutex);
        for (ThreadEngine& one : engines)
            if (!one.busy) {
                one.busy = true;
                return one;
            }
        throw std::logic_error("no free page engine");
    }
    void Give(ThreadEngine& one) {
        std::lock_guard lock(mutex);
        one.busy = false;
    }
};

SlideThreads& ThreadsOf(PluginState& state) {
    SlideThreads& part = state.Part<SlideThreads>();
    if (!part.threads) {
        part.loop = &forms::Loop::current();
        part.threads = std::make_unique<script::PageThreads>(kRunningSlides, kWaitingSlides);
    }
    return part;
}

vb::Variant Reached(const vb::Variant& value, const script::LoopReach& reach) {
    if (!value.isObject() || !value.object()) return value;
    return vb::Variant(script::OnLoop(value.object(), reach));
}

}  // namespace

std::function<void(std::function<void()>)> PagePost(PluginState& state) {
    SlideThreads& part = ThreadsOf(state);
    return [loop = part.loop, alive = std::weak_ptr<int>(part.alive)](std::function<void()> task) {
        loop->post([alive, task = std::move(task)] {
            if (alive.lock()) task();
        });
    };
}

bool isNewASPFile(PluginState& state, const std::string& page) {
    bool isNew = false;
    if (!vb::Try([&] {
            const std::string name = WithLeadingBackslash(page);
            auto& pages = state.web.ConvertedPages;
            if (std::find(pages.begin(), pages.end(), name) != pages.end()) return;
            pages.push_back(name);
            isNew = true;
        }))
        vb::Try([&] { WriteLog(state.Host(), kSource, "isNewASPFile: "); });
    return isNew;
}

std::string ASPSlide(PluginState& state, const vb::Variant& request, const vb::Variant& response,
                     const std::string& page, const std::string& dwell) {
    std::string html;
    if (!vb::Try([&] {
            const Slide slide = Settle(state, request, response, page, dwell, false);
            if (slide.side.engine) slide.end->Use(slide.side.engine->canceller());
            html = RunSteps(slide, state.Part<ConvertASPState>(), [] {});
            // A stopped engine stops every script from then on: the next slide builds another.
            if (slide.end->Ended()) state.web.PageEngineReady = false;
        })) {
        vb::Try([&] {
            WriteLog(state.Host(), kSource, "ASPSlide " + std::to_string(vb::Err().Number) + " " + page + " ");
        });
        html = FailedSlide(dwell);
    }
    return html;
}

std::shared_ptr<script::PageLater> ASPSlideLater(PluginState& state, const vb::Variant& request,
                                                 const vb::Variant& response, const std::string& page,
                                                 const std::string& dwell) {
    auto later = std::make_shared<script::PageLater>();
    SlideThreads& part = ThreadsOf(state);
    const auto post = PagePost(state);
    auto slide = std::make_shared<Slide>();
    if (!vb::Try([&] { *slide = Settle(state, request, response, page, dwell, true); })) {
        vb::Try([&] {
            WriteLog(state.Host(), kSource, "ASPSlide " + std::to_string(vb::Err().Number) + " " + page + " ");
        });
        later->Give(FailedSlide(dwell));
        return later;
    }
    if (slide->build) ++part.generation;
    const uint64_t generation = part.generation;
    // The plug-in's log is written on the loop; the line is made where the error is.
    slide->side.log = [post, log = slide->side.log](const std::string& line) { post([log, line] { log(line); }); };

    script::PageThreads::Page run;
    // No time-out (0 or less) lets a slide run on; it still holds only its page thread.
    run.timeout = slide->timeout > 0 ? std::chrono::milliseconds(slide->timeout) : kNoTimeout;
    run.run = [slide, later, post, generation, &part](script::PageThreads::Job& job) {
        ThreadEngine& mine = part.Take();
        Slide steps = *slide;
        steps.build = mine.generation != generation || !mine.engine || mine.stopped->load();
        if (steps.build) {
            mine.engine = std::make_shared<script::ScriptControl>();
            mine.generation = generation;
            mine.converted.assign(1, std::string());
            mine.stopped = std::make_shared<std::atomic<bool>>(false);
        }
        const std::string name = WithLeadingBackslash(slide->page);
        steps.add = std::find(mine.converted.begin(), mine.converted.end(), name) == mine.converted.end();
        if (steps.add) mine.converted.push_back(name);
        const std::shared_ptr<script::ScriptControl> engine = mine.engine;
        steps.side.engine = engine;
        const auto stop = [cancel = engine->canceller(), stopped = mine.stopped] {
            stopped->store(true);
            cancel();
        };
        job.EngineMade(stop);
        steps.end->Use(stop);
        const script::LoopReach engineReach{post, mine.stopped};
        steps.hs = script::OnLoop(slide->hs, engineReach);
        steps.frame = script::OnLoop(slide->frame, engineReach);
        const script::LoopReach reach{post, job.StopFlag()};
        steps.request = Reached(slide->request, reach);
        steps.response = Reached(slide->response, reach);
        ConvertASPState convert;
        std::string html =
            RunSteps(steps, convert, [&] { engine->setTimeout(static_cast<int32_t>(job.Left().count())); });
        part.Give(mine);
        if (job.Claim()) later->Give(std::move(html));
    };
    run.cut = [later, slide, post, &part, log = PageSide::Of(state).log](script::PageThreads::Cut cut) {
        if (cut == script::PageThreads::Cut::Busy)
            post([&part, log, line = "ASPSlide " + slide->page + kNotRun] {
                part.refused.Log(part.loop->now(), line, kRefusedCounted, log);
            });
        later->Give(FailedSlide(slide->dwell));
    };
    part.threads->Start(std::move(run));
    return later;
}

}  // namespace zephra
