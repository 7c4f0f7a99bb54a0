// The page frame's smaller pieces: table cells, fragment files, the links bar, the scrolling
// text with its weather lines, and the footer.

#include <filesystem>
#include <optional>
#include <string>

#include "core/FastString.h"
#include "core/PluginNames.h"
#include "core/PluginState.h"
#include "core/ShareFiles.h"
#include "forms/Loop.h"
#include "vb/Err.h"
#include "vb/Strings.h"
#include "web/PageFrame.h"
#include "web/PageFrameDetail.h"
#include "windows/FileSystemObject.h"
#include "windows/PathMap.h"

namespace zephra {

using namespace page_frame;

namespace {

// The appliance browser's fixed look of a table style.
struct CellLook {
    const char* style;
    bool bold;
    const char* colour;
    const char* background;
};
constexpr CellLook kCellLooks[] = {
    {"TABLECOLUMN", true, "#FFFFFF", "#31639C"},      {"TABLEHEADER", true, "#FFFFFF", "#63639C"},
    {"TABLEROWODD", false, "#000000", "#C0C0C0"},     {"TABLEROWEVEN", false, "#000000", "#949494"},
    {"TABLECELLCUSTOM", false, "#FFFFFF", "#000000"},
};
constexpr const char* kCellFace = "Verdana, Arial, sans-serif";
constexpr const char* kCellSize = "2";

const CellLook* LookOf(const std::string& style) {
    const std::string upper = vb::UCase(style);
    for (const auto& look : kCellLooks)
        if (upper == look.style) return &look;
    return nullptr;
}

constexpr const char* kFixedLinks =
    "<p><a href=\"/\">Home</a> | <a href=\"/stat\">Status</a> | <a href=\"/tope\">Events</a> | "
    "<a href=\"/elog\">Log</a> | <a href=\"/ctrl\">Control Device</a> | <a href=\"/devs\">Poll Device</a> | "
    "<a href=\"/tvgm\">TV/Video Game</a> | <a href=\"/setp\">Setup</a> | ";
constexpr const char* kScrollMarker = "(******REPLACE_PAGESCROLL******)";
constexpr int32_t kForecastLength = 215;

std::string Forecast(PluginState& state, const std::string& key) {
    std::string text = Setting(state, "WeatherCom_ExtForecast", key, kWeather);
    if (vb::Len(text) > kForecastLength) text = vb::Left(text, kForecastLength) + "...";
    return text;
}

}  // namespace

std::string FormatCell(PluginState& state, const std::string& text, const std::string& style,
                       const std::string& colspan, const std::string& align) {
    FastString content;
    FastString attributes;
    Trapped(state, " FormatCell: ", [&] {
        if (state.Part<PageFrameState>().ApplianceBrowser) {
            if (const CellLook* look = LookOf(style)) {
                const std::string inner = look->bold ? "<b>" + text + "</b>" : text;
                content.Add(std::string("<font face=\"") + kCellFace + "\" size=\"" + kCellSize + "\" color=\"" +
                            look->colour + "\">" + inner + "</font>");
                attributes.Add(std::string("bgcolor=\"") + look->background + "\" ");
            }
        } else {
            content.Add(text);
            attributes.Add("class=\"" + style + "\" ");
        }
        if (!colspan.empty()) attributes.Add("colspan=\"" + colspan + "\" ");
        if (!align.empty()) attributes.Add("align=\"" + align + "\" ");
    });
    return "<td " + attributes.value() + ">" + content.value() + "</td>";
}

namespace {

// A fragment file's whole text, or kNoFile; raises what reading it raises. Touches nothing of
// the plug-in (a thread beside the loop may call it).
std::string ReadFragment(const std::string& path) {
    windows::FileSystemObject fso;
    if (!fso.FileExists(path) || fso.GetFile(path).Size() <= 0) return kNoFile;
    // A regular file only: a pipe would hold its reader.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(windows::MapPath(path).native, ec)) return kNoFile;
    auto stream = fso.OpenTextFile(path);
    std::string whole = stream->ReadAll();
    stream->Close();
    return vb::Trim(whole).empty() ? std::string(kNoFile) : whole;
}

// Every file the frame may read or look for, below the HTML folder.
const char* const kFrameTexts[] = {"meta.htm",  "meta_touchscreen.htm",  "head.htm", "head_touchscreen.htm",
                                   "links.htm", "links_touchscreen.htm", "tail.htm", "javascript\\page_scroll.js"};
const char* const kFrameLooks[] = {"images\\blank.gif"};

// Reads them; a file that fails to read is left out (read again where the page needs it, and its
// error logged there). Runs off the loop.
PageFrameState::Files ReadFrameFiles(const std::string& html) {
    PageFrameState::Files files;
    windows::FileSystemObject fso;
    for (const char* name : kFrameTexts) {
        const std::string path = html + name;
        vb::Try([&] { files.texts[path] = ReadFragment(path); });
    }
    for (const char* name : kFrameLooks) {
        const std::string path = html + name;
        vb::Try([&] {
            if (fso.FileExists(path)) files.present.insert(path);
        });
    }
    vb::Err().Clear();
    return files;
}

// Pages waiting for the frame's files, in the order asked.
struct PageFilesPart {
    std::vector<std::function<void()>> waiting;
};

}  // namespace

// Fragment files of any size are read whole.
std::string FileContents(PluginState& state, const std::string& path) {
    if (const auto& read = state.Part<PageFrameState>().Read) {
        const auto found = read->texts.find(path);
        if (found != read->texts.end()) return found->second;
        if (read->present.empty() && read->texts.empty()) return kNoFile;  // the folder did not answer
    }
    std::string text = kNoFile;
    Trapped(state, "FileContents: ", [&] { text = ReadFragment(path); });
    return text;
}

bool FrameFileExists(PluginState& state, const std::string& path) {
    if (const auto& read = state.Part<PageFrameState>().Read) return read->present.count(path) > 0;
    return windows::FileSystemObject().FileExists(path);
}

void WithPageFiles(PluginState& state, std::function<void()> build) {
    PageFilesPart& part = state.Part<PageFilesPart>();
    part.waiting.push_back(std::move(build));
    if (part.waiting.size() > 1) return;  // a reading under way serves it too
    const std::string html = HostPath(state, "\\html\\");
    auto serve = [&state](std::shared_ptr<const PageFrameState::Files> files) {
        std::vector<std::function<void()>> waiting = std::move(state.Part<PageFilesPart>().waiting);
        state.Part<PageFilesPart>().waiting.clear();
        for (std::function<void()>& page : waiting) {
            state.Part<PageFrameState>().Read = files;
            vb::Try([&] { page(); });
            vb::Err().Clear();
            state.Part<PageFrameState>().Read.reset();
        }
    };
    ShareFiles& share = ShareFilesOf(state);
    // The folder still holds an earlier reading: these pages go without its files at once.
    if (share.Stuck(html)) {
        forms::Loop::current().post([serve] { serve(std::make_shared<const PageFrameState::Files>()); });
        return;
    }
    share.Run<PageFrameState::Files>(
        html, [html] { return ReadFrameFiles(html); },
        [&state, html, serve](const std::optional<PageFrameState::Files>& files) {
            if (!files) vb::Try([&] { state.Host().Writelog(kSource, "FileContents: " + html + kShareSilent); });
            serve(std::make_shared<const PageFrameState::Files>(files.value_or(PageFrameState::Files{})));
        });
}

std::string HSLinks(PluginState& state) {
    FastString links;
    Trapped(state, "HSLinks: ", [&] {
        const bool newer = state.Part<PageFrameState>().HostVersionOk;
        auto hostSetting = [&](const std::string& key) {
            return newer ? Setting(state, kSettingsSection, key, "") : std::string();
        };
        links.Add(kFixedLinks);
        if (hostSetting("gLaunchHSPhone") == "1") links.Add(" <a href=\"vmail0\">Messages</a> | ");
        if (hostSetting("webvenabled") == "True") links.Add("<a href = \"/voic\">Voice</a> | ");
        links.Add("<a href=\"/html_help/hlp_contents.htm\">Help</a> ");
        for (int page = 1; page <= 4; ++page) {
            const std::string file = hostSetting("gCustomPageFile" + std::to_string(page));
            if (file.empty()) continue;
            const std::string description = hostSetting("gCustomPageDesc" + std::to_string(page));
            const bool asIs = vb::Left(file, 1) == "/" || vb::Left(file, 4) == "http";
            links.Add("| <a href=\"" + std::string(asIs ? "" : "/") + file + "\">" + description + "</a>");
        }
        links.Add("| <a href=\"/logo\">Log Out</a>");
        links.Add("</p>");
    });
    return links.value();
}

std::string PageScroll(PluginState& state, const std::string& name) {
    std::string script;
    Trapped(state, "PageScroll: ", [&] {
        FastString lines;
        if (name == "Default") {
            lines.Add(PageScrollWeatherman(state));
        } else {
            const auto pieces = vb::Split(name, "|");
            for (std::size_t i = 0; i < pieces.size(); ++i)
                lines.Add("wcontent[" + std::to_string(i) + "]=\"<font class='pagescrolltext'>" + pieces[i] +
                          "</font>\";");
        }
        if (lines.value().empty()) return;
        const std::string scroller = FileContents(state, HostPath(state, "\\html\\javascript\\page_scroll.js"));
        script = vb::Replace(scroller, kScrollMarker, lines.value());
    });
    return script;
}

std::string PageScrollWeatherman(PluginState& state) {
    FastString lines;
    Trapped(state, "PageScrollWeatherman: ", [&] {
        auto current = [&](const std::string& key) { return Setting(state, kCurrentWeather, key, kWeather); };
        auto highLow = [&](const std::string& key) { return Setting(state, "AccuWeather_HighLowData", key, kWeather); };
        const std::string city = current("Report_City");
        const std::string condition = current("Condition");
        const std::string temperature = current("Temp");
        const std::string high = highLow("High_Temp");
        const std::string low = highLow("Low_Temp");
        const std::string first = Forecast(state, "ExtForecast0");
        const std::string second = Forecast(state, "ExtForecast1");
        const bool alerts = !current("AlertIDs").empty();
        const std::string style = alerts ? " style='color: red;' " : "";
        const std::string link = alerts ? " <a href='/weathericons/weatherstats.asp#alerts'>View Alerts</a> " : "";
        const std::string end = link + " \"; ";
        auto open = [&](int index) {
            return "wcontent[" + std::to_string(index) + "]= \"<font class='pagescrolltext' " + style + ">";
        };
        if (alerts) lines.Add(open(3) + "There are Weather Alerts for " + city + ".</font> " + end);
        lines.Add(open(0) + city + " Currently: " + condition + " Temp: " + temperature +
                  "&#176;F  Todays High: " + high + "&#176;F   Todays Low: " + low + "&#176;F</font> " + end);
        lines.Add(open(1) + "Forecast for " + first + "</font> " + end);
        lines.Add(open(2) + "Forecast for " + second + "</font> " + end);
    });
    return lines.value();
}

std::string XCustomFooter(PluginState& state) {
    FastString footer;
    Trapped(state, "XCustomFooter: ", [&] {
        if (state.Part<PageFrameState>().ApplianceBrowser) {
            footer.Add("<br><br>");
            footer.Add("<div align=\"center\"><form>");
            footer.Add("<input type=button value=\" << \" onClick=\"history.back()\">");
            footer.Add("<input type=button value=\"Refresh\" onClick=\"history.go(0)\">");
            footer.Add("<input type=button value=\" >> \" onClick=\"history.forward()\">");
            footer.Add("</form></div>");
        } else {
            const std::string tail = FileContents(state, HostPath(state, "\\html\\tail.htm"));
            if (tail != kNoFile) footer.Add(tail);
            const bool newer = state.Part<PageFrameState>().HostVersionOk;
            auto shown = [&](const std::string& key) {
                return newer ? Setting(state, kSettingsSection, key, kWebSettings) : std::string("No");
            };
            std::string text;
            if (shown("showhsversion") == "Yes") text += "Version: " + state.Host().Version() + "<br>";
            if (shown("showhssystime") == "Yes") text += "System Uptime: " + state.Host().SystemUpTime();
            if (!text.empty()) footer.Add("<div class=\"footer\">" + text + "</div>");
        }
    });
    footer.Add("</body></html>\r\n");
    return footer.value();
}

}  // namespace zephra
