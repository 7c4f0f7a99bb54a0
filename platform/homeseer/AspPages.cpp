#include "homeseer/AspPages.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <memory>
#include <optional>

#include "automation/Class.h"
#include "forms/LogRate.h"
#include "homeseer/HtmlServer.h"
#include "script/AspPage.h"
#include "script/LoopObject.h"
#include "script/PageBuffer.h"
#include "script/PageIncludes.h"
#include "script/PageRequestParts.h"
#include "script/PageThreads.h"
#include "script/ScriptControl.h"
#include "vb/Conversions.h"
#include "vb/Error.h"
#include "vb/QueryFields.h"
#include "vb/Strings.h"

namespace homeseer {

namespace {

// A page larger than this is not run: the web folder holds pages, not data.
constexpr std::uintmax_t kMaxPageSize = 4 * 1024 * 1024;
constexpr const char* kPageFunction = "ZephraHostPage";
constexpr const char* kHostName = "hs";
constexpr const char* kFailed = "Page ";
constexpr const char* kNotRunBusy = " was not run: too many pages at once";
constexpr const char* kRefusedCounted = " more pages were not run: too many pages at once";
class PageRequestObject : public automation::Dispatch<PageRequestObject> {
public:
    static constexpr std::string_view className = "Request";
    static void describe(automation::Members<PageRequestObject>& m) {
        m.method<&PageRequestObject::ServerVariables>("ServerVariables");
        m.method<&PageRequestObject::QueryString>("QueryString", 0);
        m.get<&PageRequestObject::QueryString>("QueryString", 0);
        m.method<&PageRequestObject::Form>("Form", 0);
        m.get<&PageRequestObject::Form>("Form", 0);
    }
    // A copy of the request: the host may keep the object after the page.
    explicit PageRequestObject(const PageRequest& request)
        : facts_{request.remoteAddress, request.path,      request.query, request.method,
                 request.localAddress,  request.localPort, request.fields},
          query_(vb::DecodedFields(request.query)) {}

    std::string ServerVariables(const std::string& name) const { return script::PageServerVariable(facts_, name); }
    vb::Variant QueryString(const vb::Variant& name) const { return script::PageItem(query_, facts_.query, name); }
    // Pages come by GET and HEAD only: no form is posted.
    vb::Variant Form(const vb::Variant& name) const { return script::PageItem({}, {}, name); }

private:
    const script::PageRequestFacts facts_;
    const script::PageFields query_;
};

class PageResponseObject : public automation::Dispatch<PageResponseObject> {
public:
    static constexpr std::string_view className = "Response";
    static void describe(automation::Members<PageResponseObject>& m) {
        m.method<&PageResponseObject::Write>("Write");
        m.method<&PageResponseObject::Redirect>("Redirect");
        m.get<&PageResponseObject::ContentType>("ContentType");
        m.let<&PageResponseObject::LetContentType>("ContentType");
    }
    void Write(const std::string& text) { written.Add(text); }
    // The page ends here: nothing after the redirect runs.
    void Redirect(const std::string& url) {
        location = url;
        if (end) end();
    }
    std::string ContentType() const { return contentType; }
    void LetContentType(const std::string& type) { contentType = type; }

    script::PageBuffer written;
    std::string location;
    std::string contentType = "text/html";
    std::function<void()> end;  // stops the page's script
};

std::optional<std::string> pageText(const std::filesystem::path& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxPageSize) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

PageAnswer failed(int status, const std::string& text) {
    PageAnswer answer;
    answer.status = status;
    answer.body = "<html><body>" + text + "</body></html>";
    return answer;
}

// A page's includes: files of the web folder, or of the "Scripts" folder beside it, found as the
// server finds files; what goes wrong is logged with the page's name.
class HostIncludes : public script::PageIncludes {
public:
    HostIncludes(const PageRequest& request, script::ScriptControl& engine,
                 const std::function<void(const std::string&)>& log)
        : request_(request), engine_(engine), log_(log) {}

private:
    std::optional<Found> Find(const std::string& name, bool scripts) override {
        if (request_.root.empty()) return std::nullopt;
        std::string path = name;
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!path.starts_with("/")) path.insert(0, "/");
        const std::filesystem::path folder = scripts ? request_.root.parent_path() / "Scripts" : request_.root;
        const std::optional<std::filesystem::path> file = HtmlFileFor(folder, path);
        if (!file) {
            if (path.find("..") != std::string::npos) say(" include refused, it leads out of its folder: " + name);
            return std::nullopt;
        }
        std::error_code ec;
        return Found{file->string(), std::filesystem::canonical(*file, ec)};
    }
    std::string Read(const Found& file) override { return pageText(file.path).value_or(std::string()); }
    void Cycle(const std::string& name) override { say(" include skipped, already being loaded: " + name); }
    void Trapped(bool, const std::function<void()>& step) override {
        try {
            step();
        } catch (const vb::Error& e) {
            say(" include failed: Error " + std::to_string(e.number()) + ": " + e.description());
        }
    }
    void AddCode(const std::string& code) override { engine_.AddCode(code); }

    void say(const std::string& text) {
        if (log_) log_(kFailed + request_.path + text);
    }

    const PageRequest& request_;
    script::ScriptControl& engine_;
    const std::function<void(const std::string&)>& log_;
};

PageAnswer redirected(const PageResponseObject& response) {
    PageAnswer answer;
    answer.contentType = response.contentType;
    answer.status = 302;
    answer.location = response.location;
    return answer;
}

}  // namespace

namespace {

PageAnswer notRun() { return failed(503, "Service unavailable"); }

}  // namespace

struct AspPages::Threads {
    LoopPost toLoop;
    std::chrono::milliseconds timeout;
    // Bytes of the answers given and still held by the server.
    std::shared_ptr<std::atomic<std::size_t>> answerBytes = std::make_shared<std::atomic<std::size_t>>(0);
    // Pages refused for want of room are logged as many a minute as pages fit in the threads and
    // the queue, the rest counted: any client may ask pages as fast as it likes.
    std::mutex refusedMutex;
    forms::LogRate refused{static_cast<int>(kRunningPages + kWaitingPages), std::chrono::minutes(1)};
    script::PageThreads pages{kRunningPages, kWaitingPages};
};

AspPages::AspPages(vb::ObjectRef hs, std::function<void(const std::string&)> log)
    : hs_(std::move(hs)), log_(std::move(log)) {}

AspPages::AspPages(vb::ObjectRef hs, std::function<void(const std::string&)> log, LoopPost toLoop, int32_t timeoutMs)
    : hs_(std::move(hs)) {
    // The host's log is written on the loop's thread.
    if (log) log_ = [toLoop, log](const std::string& line) { toLoop([log, line] { log(line); }); };
    threads_ = std::make_unique<Threads>();
    threads_->toLoop = std::move(toLoop);
    threads_->timeout = std::chrono::milliseconds(timeoutMs);
}

AspPages::~AspPages() = default;

PageAnswer AspPages::Run(const PageRequest& request) { return run(request, nullptr); }

void AspPages::Start(PageRequest request, std::function<void(PageAnswer)> done) {
    if (!threads_) {
        done(Run(request));
        return;
    }
    auto shared = std::make_shared<PageRequest>(std::move(request));
    if (threads_->answerBytes->load() >= kAnswerBytes) {
        logRefused(shared->path);
        done(notRun());
        return;
    }
    script::PageThreads::Page page;
    page.received = shared->received;
    page.timeout = threads_->timeout;
    page.run = [this, shared, done](script::PageThreads::Job& job) {
        PageAnswer answer = run(*shared, &job);
        if (!job.Claim()) return;
        const std::size_t bytes = answer.body.size();
        *threads_->answerBytes += bytes;
        answer.hold = std::shared_ptr<void>(nullptr, [held = threads_->answerBytes, bytes](void*) { *held -= bytes; });
        done(std::move(answer));
    };
    page.cut = [this, shared, done](script::PageThreads::Cut cut) {
        if (cut == script::PageThreads::Cut::TimeUp) return done(failed(500, "Page error"));
        if (cut == script::PageThreads::Cut::Busy) logRefused(shared->path);
        done(notRun());
    };
    threads_->pages.Start(std::move(page));
}

void AspPages::logRefused(const std::string& path) {
    if (!log_) return;
    std::lock_guard lock(threads_->refusedMutex);
    threads_->refused.Log(std::chrono::steady_clock::now(), kFailed + path + kNotRunBusy, kRefusedCounted, log_);
}

void AspPages::Stop() {
    if (threads_) threads_->pages.Stop();
}

PageAnswer AspPages::run(const PageRequest& request, script::PageThreads::Job* job) {
    const auto stopped = [job] { return job && job->Stopped(); };
    if (stopped()) return notRun();
    const std::optional<std::string> text = pageText(request.file);
    if (!text) {
        if (log_) log_(kFailed + request.path + " could not be read");
        return failed(500, "Page error");
    }
    script::AspPage page;
    page.functionName = kPageFunction;
    script::ConvertAspPage(page, script::WithCrLf(*text));
    if (stopped()) return failed(500, "Page error");

    auto requestObject = std::make_shared<PageRequestObject>(request);
    auto response = std::make_shared<PageResponseObject>();
    script::ScriptControl engine;
    response->end = engine.canceller();
    int32_t timeoutMs = kPageTimeoutMs;
    vb::ObjectRef hs = hs_;
    if (job) {
        job->EngineMade(engine.canceller());
        timeoutMs = static_cast<int32_t>(job->Left().count());
        hs = script::OnLoop(hs_, {threads_->toLoop, job->StopFlag()});
    }
    std::string body;
    try {
        engine.AddObject(kHostName, hs, false);
        engine.AddObject("Request", requestObject, false);
        engine.AddObject("Response", response, false);
        engine.setTimeout(timeoutMs);
        script::AddPageBuffers(engine);
        engine.AddObject("fsg", std::make_shared<script::PageBuffer>());
        const std::string script = HostIncludes(request, engine, log_).TakeFromPage(page.script);
        if (stopped()) return failed(500, "Page error");
        engine.AddCode(vb::Replace(script, "<!---->", ""));
        body = vb::CStr(engine.Run(kPageFunction, {}));
    } catch (const vb::Error&) {
        if (!response->location.empty()) return redirected(*response);
        const script::ErrorInfo& e = engine.lastError();
        if (log_)
            log_(kFailed + request.path + " failed: Error " + std::to_string(e.Number) + ": " + e.Description +
                 " (line " + std::to_string(e.Line) + " of its script)");
        return failed(500, "Page error");
    }
    if (!response->location.empty()) return redirected(*response);
    PageAnswer answer;
    answer.contentType = response->contentType;
    answer.body = response->written.value() + body;
    return answer;
}

}  // namespace homeseer
