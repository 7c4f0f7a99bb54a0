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
#include "script/PageThreads.h"
#include "script/ScriptControl.h"
#include "vb/Conversions.h"
#include "vb/Error.h"
#include "vb/QueryFields.h"
#include "vb/Strings.h"
#include "windows/CaseFold.h"

namespace homeseer {

namespace {

// A page larger than this is not run: the web folder holds pages, not data.
constexpr std::uintmax_t kMaxPageSize = 4 * 1024 * 1024;
constexpr const char* kPageFunction = "ZephraHostPage";
constexpr const char* kHostName = "hs";
constexpr const char* kFailed = "Page ";
constexpr const char* kNotRunBusy = " was not run: too many pages at once";
constexpr const char* kRefusedCounted = " more pages were not run: too many pages at once";
bool sameName(const std::string& a, const std::string& b) { return windows::EqualsNoCase(a, b); }

std::string valueOf(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& name) {
    for (const auto& [key, value] : pairs)
        if (sameName(key, name)) return value;
    return {};
}

// A collection of a request, as pages use it: item(name) (its default member) gives a name's
// first value, and without a name the text as it came; Count and For Each reach each name once.
class PageItems : public automation::Dispatch<PageItems> {
public:
    static constexpr std::string_view className = "IRequestDictionary";
    static void describe(automation::Members<PageItems>& m) {
        m.method<&PageItems::item>("item", 0);
        m.get<&PageItems::item>("item", 0);
        m.defaultMember("item");
        m.get<&PageItems::Count>("Count");
    }
    PageItems(std::vector<std::pair<std::string, std::string>> pairs, std::string text)
        : pairs_(std::move(pairs)), text_(std::move(text)) {}
    vb::Variant item(const vb::Variant& name) const {
        if (name.isMissing()) return vb::Variant(text_);
        return vb::Variant(valueOf(pairs_, vb::CStr(name)));
    }
    int32_t Count() const { return static_cast<int32_t>(names().size()); }
    std::unique_ptr<vb::Enumerator> enumerate() override {
        std::vector<vb::Variant> values;
        for (const std::string& name : names()) values.emplace_back(name);
        return vb::enumerateValues(std::move(values));
    }

private:
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const auto& pair : pairs_) {
            const std::string& key = pair.first;
            if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return sameName(n, key); }))
                names.push_back(key);
        }
        return names;
    }

    std::vector<std::pair<std::string, std::string>> pairs_;
    std::string text_;
};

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
    explicit PageRequestObject(PageRequest request)
        : request_(std::move(request)), query_(vb::DecodedFields(request_.query)) {}

    std::string ServerVariables(const std::string& name) const {
        const PageRequest& r = request_;
        if (sameName(name, "REMOTE_ADDR") || sameName(name, "REMOTE_HOST")) return r.remoteAddress;
        if (sameName(name, "PATH_INFO") || sameName(name, "URL") || sameName(name, "SCRIPT_NAME")) return r.path;
        if (sameName(name, "QUERY_STRING")) return r.query;
        if (sameName(name, "REQUEST_METHOD")) return r.method;
        if (sameName(name, "LOCAL_ADDR") || sameName(name, "SERVER_NAME")) return r.localAddress;
        if (sameName(name, "SERVER_PORT")) return std::to_string(r.localPort);
        if (name.size() > 5 && sameName(name.substr(0, 5), "HTTP_")) {
            for (const auto& [field, value] : r.fields) {
                std::string asVariable = field;
                for (char& c : asVariable)
                    if (c == '-') c = '_';
                if (sameName(asVariable, name.substr(5))) return value;
            }
        }
        return {};
    }
    vb::Variant QueryString(const vb::Variant& name) const { return itemOf(query_, request_.query, name); }
    // Pages come by GET and HEAD only: no form is posted.
    vb::Variant Form(const vb::Variant& name) const { return itemOf({}, {}, name); }

private:
    static vb::Variant itemOf(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& text,
                              const vb::Variant& name) {
        if (name.isMissing()) return vb::Variant(vb::ObjectRef(std::make_shared<PageItems>(pairs, text)));
        return vb::Variant(valueOf(pairs, vb::CStr(name)));
    }

    const PageRequest request_;
    std::vector<std::pair<std::string, std::string>> query_;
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
