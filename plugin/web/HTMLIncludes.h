#pragma once
// The page engine (module `HTMLIncludes`): one script control that runs the slideshow's .asp
// pages, lives until the settings are read again, and holds the host's include files; the page
// runner ASPSlide; and the wrappers through which pages reach the page frame.

#include <functional>
#include <memory>
#include <string>

#include "vb/Variant.h"

namespace script {
class ScriptControl;
class PageLater;
}  // namespace script

namespace zephra {

class PluginState;

// What building and running the page engine needs of the plug-in, so that it runs on a page's
// thread as well as on the loop: the engine, the host's application folder, the debug flag and
// the plug-in's log.
struct PageSide {
    std::shared_ptr<script::ScriptControl> engine;
    std::string appPath;
    bool debugLog = false;
    // Takes a line of the plug-in's log, its pending error already added.
    std::function<void(const std::string&)> log;

    // The plug-in's own, on the loop.
    static PageSide Of(PluginState& state);
    // Writes `text` and the pending error (line and description) to the plug-in's log.
    void Log(const std::string& text) const;
    // Runs the body; a run-time error is logged as `tag` and false returned.
    bool Trapped(const char* tag, const std::function<void()>& body) const;
};

// Fills a new engine: language, the host object "hs" with its members, the time-out
// ("ScriptTimeout", default 60000 ms), the globals Request and Response with setObjects, and
// what the pages expect natively (FastString, fsg, the page frame's procedures).
void HTMLInit(PluginState& state);
void HTMLInit(const PageSide& side, const vb::ObjectRef& hs, const vb::ObjectRef& frame, int32_t timeout);
// The "ScriptTimeout" setting in milliseconds (60000 when it is no number).
int32_t PageScriptTimeout(PluginState& state);
// Adds the host's four include files.
void HTMLBuild(PluginState& state);
void HTMLBuild(const PageSide& side);
// Adds an include file of the HTML folder, each file it includes first.
void AccumulateHTMLReferences(PluginState& state, const std::string& name);
// The same for a script file of the Scripts folder.
void AccumulateReferences(PluginState& state, const std::string& name);
// Adds a converted page: the files its include directives name, then the page itself.
void AccumulateHTMLString(PluginState& state, const std::string& text);
void AccumulateHTMLString(const PageSide& side, const std::string& text);

// Runs a page of the HTML folder for the slideshow with the request's objects and returns its
// HTML; after a logged failure (naming the page), an empty slide that refreshes after `dwell`.
std::string ASPSlide(PluginState& state, const vb::Variant& request, const vb::Variant& response,
                     const std::string& page, const std::string& dwell);
// The same page run on the plug-in's page thread, so that the loop never waits on it: its time
// ("ScriptTimeout") counts from now and ends it wherever it is; four run at once, each in an
// engine of its own, and pages beyond them wait in a bounded queue or are refused at once. What it calls on the plug-in, the host and the
// request runs on the loop. Its text comes later: the page's, or the empty slide after a logged
// failure, a refusal or its time.
std::shared_ptr<script::PageLater> ASPSlideLater(PluginState& state, const vb::Variant& request,
                                                 const vb::Variant& response, const std::string& page,
                                                 const std::string& dwell);
// Runs a task on the loop from any thread while the plug-in is there (dropped after).
std::function<void(std::function<void()>)> PagePost(PluginState& state);
// True (and recorded) the first time a page is asked for in the current engine.
bool isNewASPFile(PluginState& state, const std::string& page);

// The engine built by HTMLInit; raises 91 when there is none.
script::ScriptControl& PageEngine(PluginState& state);

namespace html_includes {
// The page frame's procedures as the pages call them.
std::string FormatCell(PluginState& state, const std::string& text, const std::string& style,
                       const std::string& colspan, const std::string& align);
std::string CustomHeader(PluginState& state, const vb::Variant& header);
// The footer with every quoted "powered.jpg" (any case) made "/powered.jpg".
std::string CustomFooter(PluginState& state);
}  // namespace html_includes

}  // namespace zephra
