#include "web/HTMLIncludes.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/FastString.h"
#include "core/LogWriter.h"
#include "core/PluginNames.h"
#include "core/PluginState.h"
#include "core/SettingsTable.h"
#include "script/PageBuffer.h"
#include "script/PageIncludes.h"
#include "script/ScriptControl.h"
#include "vb/Conversions.h"
#include "vb/Err.h"
#include "vb/ErrorNumbers.h"
#include "vb/Strings.h"
#include "web/PageFrame.h"
#include "web/PageFrameDetail.h"
#include "web/PageScriptObjects.h"
#include "windows/FileSystemObject.h"
#include "windows/PathMap.h"

namespace zephra {

namespace {

namespace fs = std::filesystem;

using zephra::kSource;
constexpr const char* kCrLf = "\r\n";
constexpr const char* kIncludeCycle = "Page include skipped, already being loaded: ";
constexpr const char* kIncludeRefused = "Page include refused, it leads out of the application folder: ";
constexpr const char* kHostIncludes[] = {"includes\\style.asp", "includes\\misc_functions.asp", "includes\\header.asp",
                                         "includes\\menu_functions.asp"};

std::string Resolve(const PageSide& side, const std::string& name, const char* folder) {
    if (name.find("\\\\") != std::string::npos || name.find(':') != std::string::npos) return name;
    return side.appPath + folder + (vb::Left(name, 1) == "\\" ? "" : "\\") + name;
}

script::ScriptControl& EngineOf(const PageSide& side) {
    if (!side.engine) vb::raise(vb::errors::ObjectNotSet);
    return *side.engine;
}

// The host's include files and the pages' includes, found below the application folder.
class PluginIncludes : public script::PageIncludes {
public:
    explicit PluginIncludes(const PageSide& side) : side_(side) {}

private:
    std::optional<Found> Find(const std::string& name, bool scripts) override {
        const std::string path = Resolve(side_, name, scripts ? "\\Scripts" : "\\HTML");
        windows::FileSystemObject fso;
        if (!fso.FileExists(path)) {
            // A missing file is skipped quietly; one the loader will not read is named.
            if (windows::LeavesAppFolder(path)) side_.Log(kIncludeRefused + name);
            return std::nullopt;
        }
        return Found{path, fs::weakly_canonical(windows::MapPath(path).native)};
    }
    std::string Read(const Found& file) override {
        windows::FileSystemObject fso;
        auto stream = fso.OpenTextFile(file.path);
        std::string text = stream->ReadAll();
        stream->Close();
        return text;
    }
    void Cycle(const std::string& name) override { side_.Log(kIncludeCycle + name); }
    void Trapped(bool scripts, const std::function<void()>& step) override {
        side_.Trapped(scripts ? "AccumulateReferences: " : "AccumulateHTMLReferences: ", step);
    }
    void AddCode(const std::string& code) override { EngineOf(side_).AddCode(code); }

    const PageSide& side_;
};

}  // namespace

script::ScriptControl& PageEngine(PluginState& state) {
    auto engine = std::dynamic_pointer_cast<script::ScriptControl>(state.web.PageEngine);
    if (!engine) vb::raise(vb::errors::ObjectNotSet);
    return *engine;
}

PageSide PageSide::Of(PluginState& state) {
    PageSide side;
    side.engine = std::dynamic_pointer_cast<script::ScriptControl>(state.web.PageEngine);
    side.appPath = state.Host().GetAppPath();
    side.debugLog = state.settings.DebugLog;
    side.log = [&state](const std::string& line) { state.Host().Writelog(kSource, line); };
    return side;
}

void PageSide::Log(const std::string& text) const {
    vb::Try([&] { log(text + TakePendingError()); });
}

bool PageSide::Trapped(const char* tag, const std::function<void()>& body) const {
    if (vb::Try(body)) return true;
    Log(tag);
    return false;
}

int32_t PageScriptTimeout(PluginState& state) {
    const settings::Setting& row = settings::MainSetting("ScriptTimeout");
    const vb::Variant timeout(settings::ReadText(state.Host(), row));
    // A setting that is no number leaves the default rather than the engine half made.
    return vb::IsNumeric(timeout) ? vb::CLng(timeout) : vb::CLng(vb::Variant(row.read.fallback));
}

void HTMLInit(PluginState& state) {
    page_frame::Trapped(state, "HTMLInit: ", [&] {
        state.web.PageEngine = std::make_shared<script::ScriptControl>();
        HTMLInit(PageSide::Of(state), state.hs, std::make_shared<PageFrameObject>(state), PageScriptTimeout(state));
    });
}

void HTMLInit(const PageSide& side, const vb::ObjectRef& hs, const vb::ObjectRef& frame, int32_t timeout) {
    side.Trapped("HTMLInit: ", [&] {
        script::ScriptControl* engine = &EngineOf(side);
        engine->setLanguage("VBScript");
        engine->setAllowUI(true);
        engine->AddObject("hs", hs, true);
        engine->setTimeout(timeout);
        engine->AddObject("fsg", std::make_shared<script::PageBuffer>());
        engine->AddObject("ZephraPageFrame", frame, true);
        script::AddPageBuffers(*engine);
        FastString code;
        for (const char* line : {"Dim Request, Response", "sub setObjects(pRequest,pResponse)",
                                 "Set Request = pRequest", "Set Response = pResponse", "End sub"}) {
            code.Add(line);
            code.Add(kCrLf);
        }
        engine->AddCode(code.value());
    });
}

void HTMLBuild(PluginState& state) { HTMLBuild(PageSide::Of(state)); }

void HTMLBuild(const PageSide& side) {
    side.Trapped("HTMLBuild: ", [&] {
        for (const char* file : kHostIncludes) PluginIncludes(side).AddPageFile(file);
    });
}

void AccumulateHTMLReferences(PluginState& state, const std::string& name) {
    const PageSide side = PageSide::Of(state);
    PluginIncludes(side).AddPageFile(name);
}

void AccumulateReferences(PluginState& state, const std::string& name) {
    const PageSide side = PageSide::Of(state);
    PluginIncludes(side).AddScriptFile(name);
}

void AccumulateHTMLString(PluginState& state, const std::string& text) {
    AccumulateHTMLString(PageSide::Of(state), text);
}

void AccumulateHTMLString(const PageSide& side, const std::string& text) {
    side.Trapped("AccumulateHTMLString: ", [&] {
        std::string code = PluginIncludes(side).TakeFromPage(text);
        EngineOf(side).AddCode(vb::Replace(code, "<!---->", ""));
    });
}

namespace html_includes {

std::string FormatCell(PluginState& state, const std::string& text, const std::string& style,
                       const std::string& colspan, const std::string& align) {
    return zephra::FormatCell(state, text, style, colspan, align);
}

std::string CustomHeader(PluginState& state, const vb::Variant& header) {
    std::string text;
    page_frame::Trapped(state, "CustomHeader: ", [&] { text = zephra::CustomHeader(state, header); });
    return text;
}

std::string CustomFooter(PluginState& state) {
    return vb::Replace(XCustomFooter(state), "\"powered.jpg\"", "\"/powered.jpg\"", 1, -1, vb::CompareMethod::Text);
}

}  // namespace html_includes

}  // namespace zephra
