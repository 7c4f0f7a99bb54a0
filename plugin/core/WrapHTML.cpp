#include "core/WrapHTML.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "core/FastString.h"
#include "core/LogWriter.h"
#include "core/PluginNames.h"
#include "core/PluginState.h"
#include "core/ShareFiles.h"
#include "forms/Loop.h"
#include "vb/Err.h"
#include "vb/ErrorNumbers.h"
#include "vb/Strings.h"
#include "windows/FileSystemObject.h"
#include "windows/PathMap.h"

namespace zephra {

namespace {

using zephra::kSource;
constexpr const char* kTag = "WrapHTML ";
constexpr const char* kHtmlFolder = "/html/";
constexpr const char* kLinksFile = "links file ";
constexpr const char* kHead = "<HTML><HEAD>";
constexpr const char* kScriptStart = "<SCRIPT LANGUAGE='JavaScript'>function delaySubmit(){setTimeout('restore()',";
constexpr const char* kScriptEnd = "000);}function restore(){history.go(-1);}</SCRIPT></HEAD><BODY BGCOLOR='";
constexpr const char* kOnLoad = " onload='delaySubmit()'";
constexpr const char* kCentre = "<BR><BR><BR><p align='center'>";
constexpr const char* kReturnButton =
    "<br><br><div align=\"center\"><form><input type=button value=\"Return\" onClick=\"history.go(-1)\"></form></div>";
constexpr const char* kBodyEnd = "</BODY>";
constexpr const char* kHiddenFrame =
    "<div><center><IFRAME frameborder=0 align='middle' scrolling='no' name='hiddenframe' "
    "src='http://localhost/toggleBrowser.shtml'></IFRAME></center></div>";
constexpr const char* kEnd = "</HTML>";
constexpr const char* kLineEnd = "\r\n";

void Handled(PluginState& state, const std::function<void()>& body) {
    if (!vb::Try(body)) vb::Try([&] { WriteLog(state.Host(), kSource, kTag); });
}

// The links file that could not be read, told once: every text page would say it again.
struct WrapHTMLState {
    std::string missingLinksTold;
};

// What reading the links file found: its text, or the error that ended the reading.
struct LinksRead {
    std::string text;
    std::optional<vb::ErrObject> error;
};

// Reads the links file where the caller stands (off the loop): a regular file only, as a pipe
// would hold the reading until someone wrote to it.
LinksRead ReadLinks(const std::string& path) {
    LinksRead read;
    const windows::FileSystemObject fso;
    if (!vb::Try([&] {
            std::error_code ec;
            if (fso.FileExists(path) && !std::filesystem::is_regular_file(windows::MapPath(path).native, ec))
                vb::raise(vb::errors::FileNotFound);
            read.text = fso.OpenTextFile(path)->ReadAll();
        }))
        read.error = vb::Err();
    vb::Err().Clear();
    return read;
}

// Writes the page whole where the caller stands (off the loop); the error when it was not.
std::optional<vb::ErrObject> WritePage(const std::string& path, const std::string& page) {
    std::optional<vb::ErrObject> error;
    if (!vb::Try([&] { windows::FileSystemObject().WriteWholeTextFile(path, page); })) error = vb::Err();
    vb::Err().Clear();
    return error;
}

// The links file's reading told on the loop: a missing one once, until it is found again. None:
// its share did not answer.
void TellLinks(PluginState& state, const std::string& path, const std::optional<LinksRead>& read) {
    if (!read) {
        vb::Try([&] { WriteLog(state.Host(), kSource, kTag + std::string(kLinksFile) + path + kShareSilent); });
        return;
    }
    std::string& told = state.Part<WrapHTMLState>().missingLinksTold;
    if (!read->error) {
        told.clear();
        return;
    }
    if (told == path) return;
    told = path;
    vb::Err() = *read->error;
    vb::Try([&] { WriteLog(state.Host(), kSource, kTag + std::string(kLinksFile) + path + " "); });
}

}  // namespace

TextPage PlanTextPage(PluginState& state, const std::string& fileName, const std::string& background,
                      const std::string& foreground, const std::string& fontSize, const std::string& fontFace,
                      const std::string& text, int16_t delay) {
    const std::string shown = vb::Replace(text, "\r\n", "<BR>");
    std::string appPath;
    Handled(state, [&] { appPath = state.Host().GetAppPath(); });
    TextPage page;
    std::string* part = &page.head;
    auto line = [&](const std::string& text) { *part += text + kLineEnd; };
    line(kHead);
    FastString body;
    body.Add(kScriptStart);
    body.Add(int64_t{delay});
    body.Add(kScriptEnd);
    body.Add(background + "'");
    if (delay != 0) body.Add(kOnLoad);
    body.Add(">");
    line(body.value());
    if (state.settings.IncludeHeaderLinks) page.links = appPath + kHtmlFolder + state.settings.LinksFile;
    part = &page.tail;
    line(kCentre);
    FastString message;
    message.Add("<FONT SIZE=" + fontSize + " FACE=" + fontFace + " COLOR=" + foreground + "><B>");
    message.Add(shown);
    message.Add("</B></FONT>");
    message.Add(kReturnButton);
    message.Add("</p>");
    line(message.value());
    line(kBodyEnd);
    if (delay == 0) line(kHiddenFrame);
    line(kEnd);
    page.path = appPath + kHtmlFolder + fileName;
    return page;
}

// The links file and the page may each sit on a share: each is one look off the loop, bounded,
// the page written once the links are read (or given up).
void MakeTextPage(PluginState& state, TextPage page, std::function<void(bool written)> done) {
    ShareFiles& share = ShareFilesOf(state);
    auto write = [&state, &share, page, done](const std::string& links) {
        const std::string whole = page.head + links + page.tail;
        share.Run<std::optional<vb::ErrObject>>(
            page.path, [path = page.path, whole] { return WritePage(path, whole); },
            [&state, path = page.path, done](const std::optional<std::optional<vb::ErrObject>>& error) {
                if (!error) {
                    vb::Try([&] { WriteLog(state.Host(), kSource, kTag + path + kShareSilent); });
                } else if (*error) {
                    vb::Err() = **error;
                    vb::Try([&] { WriteLog(state.Host(), kSource, kTag + path + " "); });
                }
                done(error && !*error);
            });
    };
    if (page.links.empty()) return write({});
    // A links file still stuck on its share is left out of the page, as one not found is.
    if (share.Stuck(page.links)) return write({});
    share.Run<LinksRead>(
        page.links, [path = page.links] { return ReadLinks(path); },
        [&state, links = page.links, write](const std::optional<LinksRead>& read) {
            TellLinks(state, links, read);
            write(read && !read->error ? read->text + kLineEnd : std::string());
        });
}

bool WrapHTML(PluginState& state, const std::string& fileName, const std::string& background,
              const std::string& foreground, const std::string& fontSize, const std::string& fontFace,
              const std::string& text, int16_t delay) {
    auto written = std::make_shared<std::optional<bool>>();
    MakeTextPage(state, PlanTextPage(state, fileName, background, foreground, fontSize, fontFace, text, delay),
                 [written](bool made) { *written = made; });
    if (!*written) forms::Loop::current().waitUntil([written] { return written->has_value(); });
    return written->value_or(false);
}

}  // namespace zephra
