#pragma once
// The .asp pages of the host's web folder, run as the host's web server runs them: a page is
// converted to script (script/AspPage.h) and run in a page engine of its own, which holds the
// host object `hs`, the page's `Request` and its `Response`, and the native page buffers
// (script/PageBuffer.h) with `fsg`, so that a page may call the host and the plug-ins (the
// plug-in's slideshow page is such a page). Its include directives are taken as the plug-in's page
// engine takes them (script/PageIncludes.h), from the web folder and the "Scripts" folder beside
// it. A page that fails (a script error, more text than a page buffer holds, or its time is up) is
// logged with the error and answered 500.
//
// The host program runs pages on threads of their own (Start), a few at once, so that the loop
// never waits on a page: what a page calls on the host runs on the loop's thread
// (script/LoopObject.h, script/PageThreads.h). A page's time counts from its request and ends it wherever it is; pages
// beyond those running wait in a bounded queue, and beyond that are answered 503 at once.
//
// `Request` answers ServerVariables(name) ("REMOTE_ADDR", "HTTP_USER_AGENT" and the other
// header fields as "HTTP_" and the name in upper case with "-" as "_", "PATH_INFO", "URL",
// "SCRIPT_NAME", "QUERY_STRING", "REQUEST_METHOD", "LOCAL_ADDR", "SERVER_PORT"; "" for others),
// QueryString(name) and Form(name) (one decoded value, "" when absent, vb/QueryFields.h), and
// QueryString and Form without a name (a collection whose item(name) gives the same, whose value
// is the text as it came, with Count and For Each over its names), read as the plug-in's own
// request reads them (script/PageRequestParts.h). `Response` answers Write(text) (put before the
// page's text), Redirect(url) (answered 302; the page ends there) and ContentType.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/PageThreads.h"
#include "vb/Object.h"

namespace homeseer {

// One request for a page, as the server received it.
struct PageRequest {
    std::filesystem::path root;  // the web folder (its includes are found there and in "Scripts" beside it)
    std::filesystem::path file;  // the page's file in the web folder
    std::string path;            // the decoded path of the target ("/mypage.asp")
    std::string query;           // the target's query, as it came, without "?"
    std::string method;          // "GET" or "HEAD"
    std::string remoteAddress;   // the client's address
    std::string localAddress;    // the address the request came to
    uint16_t localPort = 0;
    std::vector<std::pair<std::string, std::string>> fields;  // the header fields, as they came
    // When the request was whole: the page's time counts from it (unset: from Start).
    std::chrono::steady_clock::time_point received{};
};

struct PageAnswer {
    // 200, 302 after Response.Redirect, 500 when the page failed or its time is up, 503 when it
    // was not run (too many pages at once, or the host is ending)
    int status = 200;
    std::string contentType = "text/html";
    std::string body;
    std::string location;  // where a 302 sends the client
    // Kept by the server until the answer is sent or dropped: its bytes count against the pages'
    // answers under way (AspPages::kAnswerBytes).
    std::shared_ptr<void> hold;
};

class AspPages {
public:
    // A page still running this long after its request is stopped (and answered 500), so that a
    // page looping for ever gives its thread back.
    static constexpr int32_t kPageTimeoutMs = 30000;
    // Pages run at once by Start, and pages that wait for one of them to end.
    static constexpr std::size_t kRunningPages = 4;
    static constexpr std::size_t kWaitingPages = 16;
    // Bytes of answers made by Start and not yet sent: while they are more, pages are answered
    // 503 at once, so that clients that ask pages and never read them cannot grow the host.
    static constexpr std::size_t kAnswerBytes = 64 * 1024 * 1024;

    using LoopPost = std::function<void(std::function<void()>)>;

    // Pages run by Run on the caller's thread: `hs` is the host object, `log` takes the lines of
    // failed pages.
    AspPages(vb::ObjectRef hs, std::function<void(const std::string&)> log);
    // Pages run by Start on threads of their own: `hs` and `log` are reached on the loop's thread
    // through `toLoop`; `timeoutMs`: a page's time from its request.
    AspPages(vb::ObjectRef hs, std::function<void(const std::string&)> log, LoopPost toLoop,
             int32_t timeoutMs = kPageTimeoutMs);
    // Stops the pages still running and waits for their threads.
    ~AspPages();
    AspPages(const AspPages&) = delete;
    AspPages& operator=(const AspPages&) = delete;

    // Runs the page on the calling thread.
    PageAnswer Run(const PageRequest& request);
    // Runs the page on a page thread, at once or once one is free, or answers 503 when too many
    // wait or too many answers are still being sent. `done` is called once, from any thread: with the page's answer, or with 500 once the
    // page's time is up (the page is stopped wherever it is).
    void Start(PageRequest request, std::function<void(PageAnswer)> done);
    // The host is ending: every page is answered 503 and stopped at its next statement.
    void Stop();

private:
    PageAnswer run(const PageRequest& request, script::PageThreads::Job* job);
    void logRefused(const std::string& path);

    vb::ObjectRef hs_;
    std::function<void(const std::string&)> log_;
    struct Threads;
    std::unique_ptr<Threads> threads_;
};

}  // namespace homeseer
