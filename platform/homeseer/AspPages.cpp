#include "homeseer/AspPages.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "automation/Class.h"
#include "homeseer/HtmlServer.h"
#include "homeseer/LoopObject.h"
#include "script/AspPage.h"
#include "script/PageBuffer.h"
#include "script/PageIncludes.h"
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
        for (const auto& [key, value] : pairs_)
            if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return sameName(n, key); }))
                names.push_back(key);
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

// One page started: its request, how it is answered, its time, and how it is stopped.
struct AspPages::Job {
    PageRequest request;
    std::function<void(PageAnswer)> done;
    std::chrono::steady_clock::time_point deadline;
    std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> answered{false};
    std::mutex mutex;
    std::function<void()> cancelScript;  // once its engine is there

    void answer(PageAnswer page) {
        if (!answered.exchange(true)) done(std::move(page));
    }
    void stop() {
        stopped->store(true);
        std::function<void()> cancel;
        {
            std::lock_guard lock(mutex);
            cancel = cancelScript;
        }
        if (cancel) cancel();
    }
    // The page's engine is made: a stop reaches it from now on.
    void engineMade(std::function<void()> cancel) {
        {
            std::lock_guard lock(mutex);
            cancelScript = cancel;
        }
        if (stopped->load()) cancel();
    }
};

struct AspPages::Threads {
    LoopPost toLoop;
    std::chrono::milliseconds timeout;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> waiting;
    std::vector<std::shared_ptr<Job>> running;
    bool stopping = false;
    std::vector<std::thread> workers;
    std::thread watcher;
};

namespace {

PageAnswer notRun() { return failed(503, "Service unavailable"); }

}  // namespace

AspPages::AspPages(vb::ObjectRef hs, std::function<void(const std::string&)> log)
    : hs_(std::move(hs)), log_(std::move(log)) {}

AspPages::AspPages(vb::ObjectRef hs, std::function<void(const std::string&)> log, LoopPost toLoop, int32_t timeoutMs)
    : hs_(std::move(hs)), threads_(std::make_unique<Threads>()) {
    // The host's log is written on the loop's thread.
    if (log) log_ = [toLoop, log](const std::string& line) { toLoop([log, line] { log(line); }); };
    threads_->toLoop = std::move(toLoop);
    threads_->timeout = std::chrono::milliseconds(timeoutMs);
    for (std::size_t i = 0; i < kRunningPages; ++i) threads_->workers.emplace_back([this] { work(); });
    threads_->watcher = std::thread([this] { watch(); });
}

AspPages::~AspPages() {
    if (!threads_) return;
    Stop();
    for (std::thread& worker : threads_->workers) worker.join();
    threads_->watcher.join();
}

PageAnswer AspPages::Run(const PageRequest& request) { return run(request, nullptr); }

void AspPages::Start(PageRequest request, std::function<void(PageAnswer)> done) {
    if (!threads_) {
        done(Run(request));
        return;
    }
    auto job = std::make_shared<Job>();
    const auto from = request.received == std::chrono::steady_clock::time_point{} ? std::chrono::steady_clock::now()
                                                                                  : request.received;
    job->deadline = from + threads_->timeout;
    job->request = std::move(request);
    job->done = std::move(done);
    bool taken = false;
    {
        std::lock_guard lock(threads_->mutex);
        if (!threads_->stopping &&
            threads_->waiting.size() + threads_->running.size() < kRunningPages + kWaitingPages) {
            threads_->waiting.push_back(job);
            taken = true;
        }
    }
    if (!taken) {
        if (log_) log_(kFailed + job->request.path + " was not run: too many pages at once");
        job->answer(notRun());
        return;
    }
    threads_->changed.notify_all();
}

void AspPages::Stop() {
    if (!threads_) return;
    std::vector<std::shared_ptr<Job>> jobs;
    {
        std::lock_guard lock(threads_->mutex);
        threads_->stopping = true;
        jobs.assign(threads_->waiting.begin(), threads_->waiting.end());
        jobs.insert(jobs.end(), threads_->running.begin(), threads_->running.end());
        threads_->waiting.clear();
    }
    threads_->changed.notify_all();
    for (const std::shared_ptr<Job>& job : jobs) {
        job->stop();
        job->answer(notRun());
    }
}

// A page thread: runs the pages that wait, one at a time.
void AspPages::work() {
    Threads& t = *threads_;
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(t.mutex);
            t.changed.wait(lock, [&] { return t.stopping || !t.waiting.empty(); });
            if (t.stopping) return;
            job = std::move(t.waiting.front());
            t.waiting.pop_front();
            t.running.push_back(job);
        }
        t.changed.notify_all();
        job->answer(run(job->request, job.get()));
        std::lock_guard lock(t.mutex);
        std::erase(t.running, job);
    }
}

// Holds every page to its time: one running past it is stopped and answered 500 at once, one
// still waiting is answered 503.
void AspPages::watch() {
    Threads& t = *threads_;
    std::unique_lock lock(t.mutex);
    while (!t.stopping) {
        const auto now = std::chrono::steady_clock::now();
        auto next = std::chrono::steady_clock::time_point::max();
        std::vector<std::shared_ptr<Job>> overdue;
        std::vector<std::shared_ptr<Job>> unrun;
        for (const std::shared_ptr<Job>& job : t.running) {
            if (job->stopped->load()) continue;
            if (job->deadline <= now) overdue.push_back(job);
            else next = std::min(next, job->deadline);
        }
        for (auto it = t.waiting.begin(); it != t.waiting.end();) {
            if ((*it)->deadline <= now) {
                unrun.push_back(*it);
                it = t.waiting.erase(it);
            } else {
                next = std::min(next, (*it)->deadline);
                ++it;
            }
        }
        if (overdue.empty() && unrun.empty()) {
            if (next == std::chrono::steady_clock::time_point::max()) t.changed.wait(lock);
            else t.changed.wait_until(lock, next);
            continue;
        }
        lock.unlock();
        for (const std::shared_ptr<Job>& job : overdue) {
            job->stop();
            job->answer(failed(500, "Page error"));
        }
        for (const std::shared_ptr<Job>& job : unrun) {
            if (log_) log_(kFailed + job->request.path + " was not run: too many pages at once");
            job->answer(notRun());
        }
        lock.lock();
    }
}

PageAnswer AspPages::run(const PageRequest& request, Job* job) {
    const auto stopped = [job] { return job && job->stopped->load(); };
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
        job->engineMade(engine.canceller());
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(job->deadline - std::chrono::steady_clock::now());
        timeoutMs = static_cast<int32_t>(std::max<int64_t>(1, left.count()));
        hs = OnLoop(hs_, {threads_->toLoop, job->stopped});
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
