#include "web/SlideshowPage.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "automation/CallByName.h"
#include "automation/Registry.h"
#include "core/LogWriter.h"
#include "core/PageRequest.h"
#include "core/PluginState.h"
#include "core/SettingsTable.h"
#include "core/ShareFiles.h"
#include "core/RequestItems.h"
#include "core/StatusText.h"
#include "core/UrlPath.h"
#include "core/Zephra.h"
#include "script/ImageResizeObject.h"
#include "vb/Conversions.h"
#include "vb/DateTime.h"
#include "vb/Err.h"
#include "vb/ErrorNumbers.h"
#include "vb/Math.h"
#include "vb/Strings.h"
#include "script/PageLater.h"
#include "web/HTMLIncludes.h"
#include "core/HtmlEncode.h"
#include "web/ImageInfo.h"
#include "web/PageFrameDetail.h"
#include "web/PictureShrinker.h"
#include "web/Response.h"
#include "web/ServerTexts.h"
#include "windows/FileSystemObject.h"
#include "windows/ImageResize.h"
#include "windows/PathMap.h"

namespace zephra {

namespace {

constexpr const char* kDebugSource = "dkvZephra Debug";
constexpr int32_t kScreenWidth = 620;
constexpr int32_t kScreenHeight = 460;
// Below the ZephraTemp folder: the pictures copied whole for browsers that are no appliance.
constexpr const char* kOriginalsFolder = "\\Originals";

constexpr const char* kLinksFileUnread = "ZephraSlideshow_ASP: links file ";
constexpr const char* kResizeFailed = "Resize ";
constexpr const char* kSizeUnknown = ": its size cannot be read";
constexpr const char* kOriginalNotRemoved = "Resize: an old copy could not be removed: ";
// How many whole copies stay for browsers that fetch their picture after the page.
constexpr std::size_t kOriginalsKept = 4;

void Debug(PluginState& state, const std::string& text) {
    if (state.settings.DebugLog) vb::Try([&] { state.Host().Writelog(kDebugSource, text); });
}

std::string Backslashed(const std::string& path) { return vb::Replace(path, "/", "\\"); }

// A picture's path as an address in the page: "/" between names, a leading "/" kept, every other
// byte that could end or change the address ("'", "#", "%", blanks...) percent-encoded, and the
// whole written so that it cannot end the attribute it stands in.
std::string PictureAddress(const std::string& server, const std::string& path) {
    const std::string slashed = vb::Replace(path, "\\", "/");
    const std::size_t first = std::min(slashed.find_first_not_of('/'), slashed.size());
    return HTMLEncode(server + slashed.substr(0, first) + UrlEncodedPath(slashed));
}

// A picture below a server path: the two joined by exactly one "/", whether the row's name came
// with a leading separator or not and whether the server path ends with one.
std::string PictureBelow(const std::string& server, const std::string& path) {
    const std::size_t end = server.find_last_not_of('/');
    const std::string base = end == std::string::npos ? std::string() : server.substr(0, end + 1);
    return HTMLEncode(base + "/" + UrlEncodedPath(path));
}

// The size and last-change time of a file; none when it cannot be read.
std::optional<FileStamp> StampOf(const std::string& path) {
    std::optional<FileStamp> stamp;
    vb::Try([&] {
        const std::filesystem::path file = windows::MapPath(path).native;
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        if (ec) return;
        const auto modified = std::filesystem::last_write_time(file, ec);
        if (ec) return;
        stamp = FileStamp{static_cast<int64_t>(size), static_cast<int64_t>(modified.time_since_epoch().count())};
    });
    vb::Err().Clear();
    return stamp;
}

// The copy in ZephraTemp was shrunk from this very picture, unchanged since, to this width, and
// nothing has written over it.
bool CopyStillHolds(PluginState& state, const std::string& copy, const std::string& source, double width) {
    const auto known = state.web.ResizedCopies.find(copy);
    if (known == state.web.ResizedCopies.end()) return false;
    const ResizedCopy& made = known->second;
    return made.source == source && made.width == width && StampOf(source) == made.sourceStamp &&
           StampOf(copy) == made.copyStamp;
}

void RememberCopy(PluginState& state, const std::string& copy, const std::string& source, double width) {
    const std::optional<FileStamp> sourceStamp = StampOf(source);
    const std::optional<FileStamp> copyStamp = StampOf(copy);
    if (sourceStamp && copyStamp) state.web.ResizedCopies[copy] = {source, *sourceStamp, width, *copyStamp};
}

// Deletes the files of the folder that `kept` does not name (in any case); runs where the caller
// stands (the loop, or a thread beside it). The paths that could not be removed, each with its
// error; none at all when the folder cannot be listed.
using NotRemoved = std::vector<std::pair<std::string, vb::ErrObject>>;

NotRemoved DeleteOthers(const std::string& folder, const std::vector<std::string>& kept) {
    const auto named = [](const std::string& wanted) {
        return [&wanted](const std::string& other) { return vb::StrComp(other, wanted, vb::CompareMethod::Text) == 0; };
    };
    NotRemoved failed;
    windows::FileSystemObject fso;
    std::vector<windows::File> files;
    if (!vb::Try([&] { files = fso.GetFolder(folder).Files(); })) {
        vb::Err().Clear();
        return failed;
    }
    for (windows::File& file : files) {
        if (std::any_of(kept.begin(), kept.end(), named(file.Name()))) continue;
        if (!vb::Try([&] { file.Delete(true); })) failed.emplace_back(file.Path(), vb::Err());
    }
    vb::Err().Clear();
    return failed;
}

// Only the copies of the last few showings stay in ZephraTemp\Originals: a browser fetches its
// picture right after its page. Every other file there goes, so that copies do not pile up and a
// picture removed from the slideshow folder is not served from there. With `offLoop` the folder
// is swept off the loop (it may be a share), bounded.
void KeepOriginals(PluginState& state, const std::string& name, bool copied, bool offLoop) {
    std::vector<std::string>& kept = state.web.OriginalCopies;
    std::erase_if(kept,
                  [&name](const std::string& other) { return vb::StrComp(other, name, vb::CompareMethod::Text) == 0; });
    if (copied) kept.push_back(name);
    if (kept.size() > kOriginalsKept) kept.erase(kept.begin());
    const std::string folder = state.settings.ZephraTempPath + kOriginalsFolder;
    auto tell = [&state](const NotRemoved& failed) {
        for (const auto& notRemoved : failed) {
            vb::Err() = notRemoved.second;
            vb::Try([&] { WriteLog(state.Host(), webtext::kSource, kOriginalNotRemoved + notRemoved.first + ":"); });
        }
    };
    if (!offLoop) return tell(DeleteOthers(folder, kept));
    ShareFiles& share = ShareFilesOf(state);
    if (share.Stuck(folder)) return;
    share.Run<NotRemoved>(
        folder, [folder, kept] { return DeleteOthers(folder, kept); },
        [tell](const std::optional<NotRemoved>& failed) {
            if (failed) tell(*failed);
        });
}

// A picture's size, and the header reader's error when it could not read the file.
struct Measured {
    int32_t width = 0;
    int32_t height = 0;
    std::optional<vb::ErrObject> unread;
};

// Measures a picture where the caller stands (the loop, or a thread beside it): touches nothing
// of the plug-in.
Measured MeasureHere(const std::string& path) {
    Measured m;
    ImageInfo info;
    if (!info.ReadHeader(Backslashed(path))) {
        m.unread = vb::Err();
        vb::Err().Clear();
    }
    m.width = info.Width();
    m.height = info.Height();
    // The header reader looks at the first 64 KiB only: past a photo's metadata the decoder finds
    // it (in a regular file only: a pipe would hold it).
    std::error_code ec;
    if ((m.width <= 0 || m.height <= 0) &&
        std::filesystem::is_regular_file(windows::MapPath(Backslashed(path)).native, ec))
        windows::PictureSize(Backslashed(path), m.width, m.height);
    return m;
}

// A file the header reader could not read is named in the log, with its error.
void TellUnread(PluginState& state, const std::string& path, const Measured& m) {
    if (!m.unread) return;
    vb::Err() = *m.unread;
    vb::Try([&] { WriteLog(state.Host(), "dkvZephra", "ReadImageInfo file " + Backslashed(path) + ": "); });
}

// Measures a picture once: its size is cached in the list (or slide row) it belongs to.
void Measure(PluginState& state, const std::string& path, int32_t& width, int32_t& height) {
    const Measured m = MeasureHere(path);
    TellUnread(state, path, m);
    width = m.width;
    height = m.height;
}

// The picture was refused before, for this width, and has not changed since.
bool StillRefused(PluginState& state, const std::string& source, double width) {
    const auto known = state.web.RefusedPictures.find(source);
    if (known == state.web.RefusedPictures.end()) return false;
    if (known->second.width == width && StampOf(source) == known->second.stamp) return true;
    state.web.RefusedPictures.erase(known);
    return false;
}

// A refusal is named once and remembered while the picture stays the same.
void Refuse(PluginState& state, const std::string& source, double width, const std::string& line) {
    if (const std::optional<FileStamp> stamp = StampOf(source)) state.web.RefusedPictures[source] = {*stamp, width};
    vb::Try([&] { state.Host().Writelog(webtext::kSource, line); });
    vb::Err().Clear();
}

// What follows a shrink, made on the loop or off it: a copy made is remembered, a failure named.
void Shrunk(PluginState& state, const std::string& name, const std::string& source, const std::string& copy,
            double width, bool shrunk, const std::string& error) {
    if (!shrunk) {
        // Too large for the appliance and not shrunk: it gets no picture rather than this one.
        Refuse(state, source, width, kResizeFailed + name + ":" + error);
        return;
    }
    RememberCopy(state, copy, source, width);
    if (state.settings.DebugLog) {
        ImageInfo info(state);
        info.ReadImageInfo(copy);
        Debug(state, "Resized " + name + " to " + std::to_string(info.Width()) + "x" + std::to_string(info.Height()));
    }
}

// The picture kinds the resizer is asked to shrink, by the name's extension (exact case).
bool IsResizedKind(const std::string& extension) {
    for (const char* kind : {"jpg", "jpeg", "gif", "png", "bmp"})
        if (extension == kind) return true;
    return false;
}

bool InGroup(int16_t group) { return group >= 1 && group <= kSlideGroups; }

std::string SlidePage(PluginState& state, const std::string& name, const std::string& server, int32_t width,
                      int32_t height, const std::string& refresh, const std::string& folder, bool withPicture);

// The page without the address of the copy it waits on.
std::string WithoutCopy(std::string page, const SlideWait& wait) {
    page.erase(wait.at, wait.address.size());
    return page;
}

// Gives the slide to `later`: at once when it waits on no copy; else, when `waitForCopy`, once the
// copy is made (without it when it could not be), or at once without it.
void GiveWhenShrunk(PluginState& state, const std::string& page, const std::optional<SlideWait>& wait, bool waitForCopy,
                    const std::shared_ptr<script::PageLater>& later) {
    if (!wait) return later->Give(page);
    const std::string without = WithoutCopy(page, *wait);
    if (waitForCopy && SlideShrinker(state).Join(wait->copy, [later, page, without](bool shrunk, const std::string&) {
            later->Give(shrunk ? page : without);
        }))
        return;
    later->Give(without);
}

// The slide of one picture: its page at once when its size is known (or not needed), else once
// it is measured. A caller that can wait has it measured off the loop (a share may hold the file)
// and the slide comes later; `keep` caches the size where the picture is listed.
vb::Variant PictureSlide(PluginState& state, const std::string& name, const std::string& server, int32_t width,
                         int32_t height, const std::string& refresh, const std::string& folder,
                         const std::function<void(int32_t, int32_t)>& keep) {
    using SlideWaits = WebServerState::SlideWaits;
    if (width >= 0 || state.settings.Wallpaper)
        return vb::Variant(BuildSlideshow(state, name, server, width, height, refresh, folder));
    const std::string path = folder + "\\" + name;
    const SlideWaits waits = state.web.SlideMayWait;
    if (waits == SlideWaits::Nothing) {
        Measure(state, path, width, height);
        keep(width, height);
        return vb::Variant(BuildSlideshow(state, name, server, width, height, refresh, folder));
    }
    ShareFiles& share = ShareFilesOf(state);
    // An earlier look at the picture is still stuck on its share: no picture this time.
    if (share.Stuck(path)) return vb::Variant(SlidePage(state, name, server, 0, 0, refresh, folder, false));
    auto later = std::make_shared<script::PageLater>();
    const bool appliance = state.web.SlideClientIsAppliance;
    share.Run<Measured>(
        path, [path] { return MeasureHere(path); },
        [&state, later, name, server, refresh, folder, path, keep, appliance, waits](const std::optional<Measured>& m) {
            if (!m) {
                vb::Try([&] {
                    state.Host().Writelog(webtext::kSource, "ReadImageInfo file " + Backslashed(path) + kShareSilent);
                });
                later->Give(SlidePage(state, name, server, 0, 0, refresh, folder, false));
                return;
            }
            TellUnread(state, path, *m);
            keep(m->width, m->height);
            state.web.SlideClientIsAppliance = appliance;
            const bool shrinkOffLoop = state.web.ShrinkOffLoop;
            state.web.ShrinkOffLoop = true;
            state.web.PendingSlide.reset();
            const std::string page = BuildSlideshow(state, name, server, m->width, m->height, refresh, folder);
            state.web.ShrinkOffLoop = shrinkOffLoop;
            GiveWhenShrunk(state, page, TakeSlideWait(state), waits == SlideWaits::SizeAndCopy, later);
        });
    return vb::Variant(vb::ObjectRef(later));
}

// The next picture of a list as a slide (PictureSlide).
vb::Variant RandomSlide(PluginState& state, PictureList& list, const std::string& server, const std::string& folder) {
    vb::Variant slide;
    page_frame::Trapped(state, "BuildRandomSlideshow: ", [&] {
        const auto count = static_cast<int32_t>(list.files.size());
        int32_t& index = state.web.NextPictureIndex;
        if (state.settings.DontRandomize) {
            // One index serves every list: past the end of a shorter list it wraps too.
            index = index + 1 < count ? index + 1 : 0;
        } else {
            index = std::min(count - 1, static_cast<int32_t>(vb::Rnd() * static_cast<float>(count)));
        }
        const auto i = static_cast<std::size_t>(index);
        const std::string name = list.files[i];
        // The list may be made anew before the size is read.
        auto keep = [&list, i, name](int32_t width, int32_t height) {
            if (i >= list.files.size() || list.files[i] != name || i >= list.widths.size() || i >= list.heights.size())
                return;
            list.widths[i] = width;
            list.heights[i] = height;
        };
        slide = PictureSlide(state, name, server, list.widths[i], list.heights[i],
                             state.settings.SlideshowUpdateInterval, folder, keep);
    });
    if (slide.isEmpty()) return vb::Variant(std::string());
    return slide;
}

vb::Variant GroupRandom(PluginState& state, int16_t group) {
    ZephraSettings& s = state.settings;
    if (InGroup(group) && !s.GroupFiles[static_cast<std::size_t>(group)].files[0].empty()) {
        const auto g = static_cast<std::size_t>(group);
        return RandomSlide(state, s.GroupFiles[g], s.GroupServerPath[g], s.GroupFolderPath[g]);
    }
    return RandomSlide(state, s.SlideFiles, s.ImageServer, s.ImagePath);
}

// The links file's text, read where the caller stands (the loop, or a thread beside it: the HTML
// folder may be a share); none with the error when it cannot be read. A regular file only: a
// pipe would hold its reader.
struct LinksText {
    std::string text;
    std::optional<vb::ErrObject> unread;
};

LinksText ReadLinksFile(const std::string& path) {
    LinksText read;
    windows::FileSystemObject fso;
    if (!vb::Try([&] {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(windows::MapPath(path).native, ec))
                vb::raise(vb::errors::FileNotFound);
            auto stream = fso.OpenTextFile(path);
            read.text = stream->ReadAll();
            stream->Close();
        })) {
        read.unread = vb::Err();
        vb::Err().Clear();
    }
    return read;
}

vb::Variant LinksAnswer(PluginState& state, const ZephraEntry* appliance) {
    ZephraSettings& s = state.settings;
    if (appliance) {
        Zephra& z = *appliance->Object;
        z.LetSlideshow(false);
        z.LetMailLED("off");
        z.LetTopLED("Off");
        state.Host().SetDeviceString(appliance->ZephraDC, FormatValue(state, 0, s.Links));
        state.Host().SetDeviceLastChange(appliance->ZephraDC, vb::Now());
    }
    const bool wrapped = s.Links == s.LinksFile;
    if (!wrapped && vb::InStr(s.Links, ".asp", vb::CompareMethod::Text) > 0)
        return vb::Variant("<HTML><BODY onload='document.status.submit()'><form name='status' action='" + s.Links +
                           "'><input type='hidden' name='dkvZephraSlideshow' value='Stopped' ></form><BODY></HTML>");
    const std::string path = state.Host().GetAppPath() + "\\HTML\\" + s.Links;
    // A links file that cannot be read is named in the log; the answer is then empty.
    auto answer = [&state, path, wrapped](const LinksText& read) {
        if (read.unread) {
            vb::Err() = *read.unread;
            vb::Try([&] { WriteLog(state.Host(), webtext::kSource, kLinksFileUnread + path); });
            return std::string();
        }
        return wrapped ? "<html><Body bgcolor='black'>" + read.text + "</body></html>" : read.text;
    };
    if (state.web.SlideMayWait == WebServerState::SlideWaits::Nothing) return vb::Variant(answer(ReadLinksFile(path)));
    // A caller that can wait has the file read off the loop, bounded.
    ShareFiles& share = ShareFilesOf(state);
    if (share.Stuck(path)) return vb::Variant(std::string());
    auto later = std::make_shared<script::PageLater>();
    share.Run<LinksText>(
        path, [path] { return ReadLinksFile(path); },
        [&state, later, path, answer](const std::optional<LinksText>& read) {
            if (!read) {
                vb::Try([&] { state.Host().Writelog(webtext::kSource, kLinksFileUnread + path + kShareSilent); });
                return later->Give(std::string());
            }
            later->Give(answer(*read));
        });
    return vb::Variant(vb::ObjectRef(later));
}

// The next slide of an appliance's group: rows visited in order, wrapping at the first empty
// row or after row 4; a folder row shows one picture per request while its count lasts.
vb::Variant ApplianceSlide(PluginState& state, const vb::Variant& request, const vb::Variant& response, Zephra& z,
                           bool later) {
    ZephraSettings& s = state.settings;
    z.LetSlideshow(true);
    z.LetSlideshowTime(vb::Now());
    const int16_t group = z.SlideGroup();
    const auto g = static_cast<std::size_t>(InGroup(group) ? group : 0);
    // No group has no rows.
    auto rowName = [&](int16_t row) {
        return g == 0 ? std::string() : s.SlideRowPath[g][static_cast<std::size_t>(row)];
    };
    auto rowSeconds = [&](int16_t row) {
        return g == 0 ? int16_t{30} : s.SlideRowSeconds[g][static_cast<std::size_t>(row)];
    };
    int16_t row = z.SlideGroupIndex();
    if (row < 0 || row >= kSlideRows) row = 0;
    std::string name = rowName(row);

    if (vb::InStr(name, ".") == 0) {
        if (z.SlideCount() > 0) {
            z.LetSlideCount(static_cast<int16_t>(z.SlideCount() - 1));
            return GroupRandom(state, group);
        }
        const int16_t interval = s.SlideshowUpdateSeconds > 0 ? s.SlideshowUpdateSeconds : int16_t{1};
        z.LetSlideCount(static_cast<int16_t>(vb::roundToInteger(static_cast<double>(rowSeconds(row)) / interval)));
    }
    const int16_t next = static_cast<int16_t>(row + 1);
    row = next < kSlideRows && !rowName(next).empty() ? next : int16_t{0};
    z.LetSlideGroupIndex(row);
    name = rowName(row);

    if (vb::InStr(name, ".") == 0) {
        z.LetSlideCount(static_cast<int16_t>(z.SlideCount() - 1));
        return GroupRandom(state, group);
    }
    const std::string extension = vb::Mid(name, vb::InStr(name, "."));
    const std::string seconds = std::to_string(rowSeconds(row));
    if (vb::InStr(".asp .htm .html", extension, vb::CompareMethod::Text) > 0) {
        if (later) return vb::Variant(vb::ObjectRef(ASPSlideLater(state, request, response, name, seconds)));
        return vb::Variant(ASPSlide(state, request, response, name, seconds));
    }
    const auto r = static_cast<std::size_t>(row);
    // The row may name another picture by the time its size is read.
    auto keep = [&s, g, r, name](int32_t width, int32_t height) {
        if (s.SlideRowPath[g][r] != name) return;
        s.SlideRowWidth[g][r] = width;
        s.SlideRowHeight[g][r] = height;
    };
    return PictureSlide(state, name, s.GroupServerPath[g], s.SlideRowWidth[g][r], s.SlideRowHeight[g][r], seconds,
                        s.GroupFolderPath[g], keep);
}

vb::Variant SlideshowAnswer(PluginState& state, const vb::Variant& request, const vb::Variant& response, bool later) {
    vb::Variant answer;
    std::string address;
    state.web.PendingSlide.reset();
    page_frame::Trapped(state, "ZephraSlideshow_ASP: ", [&] {
        address = vb::CStr(
            automation::callByName(request, page_request::kServerVariables, {vb::Variant(page_request::kRemoteAddr)}));
        Debug(state, "Enter SlideshowASP " + address);
        const ZephraEntry* appliance = nullptr;
        for (const ZephraEntry& entry : state.appliances.slots) {
            if (entry.Object && !entry.IP.empty() && entry.IP == address) {
                appliance = &entry;
                break;
            }
        }
        state.web.SlideClientIsAppliance = appliance != nullptr;
        if (vb::CStr(GetQueryStringItem(state, request, "ClientAction")) == "links" || state.SlideshowMenuState == 2) {
            answer = LinksAnswer(state, appliance);
        } else if (!appliance) {
            answer =
                RandomSlide(state, state.settings.SlideFiles, state.settings.ImageServer, state.settings.ImagePath);
        } else {
            answer = ApplianceSlide(state, request, response, *appliance->Object, later);
        }
    });
    Debug(state, "Exit SlideshowASP " + address);
    return answer;
}

}  // namespace

std::string ZephraSlideshow_ASP(PluginState& state, const vb::Variant& request, const vb::Variant& response) {
    return vb::CStr(SlideshowAnswer(state, request, response, false));
}

vb::Variant ZephraSlideshowAnswer(PluginState& state, const vb::Variant& request, const vb::Variant& response) {
    state.web.ShrinkOffLoop = true;
    state.web.SlideMayWait = WebServerState::SlideWaits::SizeAndCopy;
    const vb::Variant answer = SlideshowAnswer(state, request, response, true);
    state.web.SlideMayWait = WebServerState::SlideWaits::Nothing;
    state.web.ShrinkOffLoop = false;
    const std::optional<SlideWait> wait = TakeSlideWait(state);
    if (!wait || answer.isObject()) return answer;
    auto later = std::make_shared<script::PageLater>();
    GiveWhenShrunk(state, vb::CStr(answer), wait, true, later);
    return vb::Variant(vb::ObjectRef(later));
}

std::string BuildRandomSlideshow(PluginState& state, PictureList& list, const std::string& server,
                                 const std::string& folder) {
    return vb::CStr(RandomSlide(state, list, server, folder));
}

std::string SlideHead(const std::string& seconds) {
    return "<html><head><meta http-equiv=\"Refresh\" content=\"" + seconds + "; URL=/ZephraSlideshow.asp\"></head>";
}

std::string BuildSlideshow(PluginState& state, const std::string& name, const std::string& server, int32_t width,
                           int32_t height, const std::string& refresh, const std::string& folder) {
    return SlidePage(state, name, server, width, height, refresh, folder, true);
}

namespace {

std::string SlidePage(PluginState& state, const std::string& name, const std::string& server, int32_t width,
                      int32_t height, const std::string& refresh, const std::string& folder, bool withPicture) {
    const ZephraSettings& s = state.settings;
    std::string page;
    page_frame::Trapped(state, "BuildSlideshow: ", [&] {
        Debug(state, "Now Showing slide " + name + " with original size of " + std::to_string(width) + "x" +
                         std::to_string(height));
        const std::string port = settings::AppliancePort(s);
        page += SlideHead(refresh) + "<body bgcolor='black'";
        if (s.Wallpaper) page += " background='" + PictureAddress("", name) + "'";
        page +=
            "><div align='center'>  <center>  <table height='460' border='0' cellpadding='0' cellspacing='0'>"
            "    <tr>      <td valign='center' align='center'><a href=\"http://" +
            s.HomeseerIP + ":" + port + "/ZephraSlideshow.asp?ClientAction=links\"><img border='0' ";
        const int64_t a = vb::roundToInteger(static_cast<double>(height) * 1000 / kScreenHeight);
        const int64_t b = vb::roundToInteger(static_cast<double>(width) * 1000 / kScreenWidth);
        page += width < 1 || !(b > a) ? " height = '460'" : " width = '620'";
        page += " src='";
        if (s.Wallpaper) {
            page += "/images/Zephra/blank5x5.gif' width='625'>";
        } else if (withPicture) {
            const std::string picture = Resize(state, name, height, width, folder);
            const std::string src = picture.empty() ? std::string() : PictureBelow(server, picture);
            std::optional<SlideWait>& wait = state.web.PendingSlide;
            if (wait && wait->at == std::string::npos) {
                wait->at = page.size();
                wait->address = src;
            }
            page += src + "'>";
        } else {
            page += "'>";
        }
        page += "</a></td>    </tr>  </table>  </center></div></body></html>";
        if (s.DebugLog) DumpStringToFile(state, "ac", page);
    });
    return page;
}

}  // namespace

std::string Resize(PluginState& state, const std::string& name, int32_t height, int32_t width,
                   const std::string& folder) {
    const ZephraSettings& s = state.settings;
    // After a failure the original picture is used.
    std::string address = name;
    page_frame::Trapped(state, "Resize ", [&] {
        windows::FileSystemObject fso;
        if (!state.web.SlideClientIsAppliance) {
            const std::string source = vb::Replace(Backslashed(folder + "\\" + name), "\\\\", "\\");
            const std::string shortName = vb::Mid(source, vb::InStrRev(source, "\\") + 1);
            // Apart from the copies resized for the appliances, which bear the same names.
            const std::string copies = s.ZephraTempPath + kOriginalsFolder;
            if (state.web.SlideMayWait == WebServerState::SlideWaits::SizeAndCopy) {
                // Copied off the loop (the folder may be a share): the page waits on the copy.
                const std::string copy = copies + "\\" + shortName;
                ShareFiles& share = ShareFilesOf(state);
                auto kept = [&state, name, shortName](bool copied, const std::string& error) {
                    KeepOriginals(state, shortName, copied, true);
                    if (!copied)
                        vb::Try([&] { state.Host().Writelog(webtext::kSource, kResizeFailed + name + error); });
                };
                address.clear();
                if (share.Stuck(source) || !SlideShrinker(state).CopyWhole(share, source, copy, kept)) return;
                state.web.PendingSlide = SlideWait{copy, {}, std::string::npos};
                address = "/ZephraTemp" + vb::Replace(kOriginalsFolder, "\\", "/") + "/" + shortName;
                return;
            }
            if (!fso.FolderExists(copies)) fso.CreateFolder(copies);
            try {
                fso.CopyFile(source, copies + "\\" + shortName, true);
            } catch (...) {
                // A picture gone from the folder leaves no copy of it behind.
                KeepOriginals(state, shortName, false, false);
                throw;
            }
            KeepOriginals(state, shortName, true, false);
            address = "/ZephraTemp" + vb::Replace(kOriginalsFolder, "\\", "/") + "/" + shortName;
            return;
        }
        const std::string extension = vb::Mid(name, vb::InStrRev(name, ".") + 1);
        // A phone names its photos ".JPG": the kind is read in any case.
        if (!IsResizedKind(vb::LCase(extension))) return;
        const std::string source = Backslashed(folder + "\\" + name);
        // A picture whose size neither its header nor its decoder gives cannot be held to the
        // pixel budget: the appliance gets no picture rather than one of any size.
        if (height <= 0 || width <= 0) {
            if (!StillRefused(state, source, 0)) Refuse(state, source, 0, kResizeFailed + name + kSizeUnknown);
            address.clear();
            return;
        }
        if (static_cast<int64_t>(height) * width < s.MaxPixels) return;
        const int32_t separator = std::max(vb::InStrRev(name, "\\"), vb::InStrRev(name, "/"));
        const std::string shortName = separator > 0 ? vb::Mid(name, separator) : "\\" + name;
        // The resizer is an outside component: without it the picture is shown as it is.
        vb::Variant resizer;
        if (!vb::Try([&] { resizer = vb::Variant(automation::CreateObject(script::kImageResizeProgId)); })) {
            vb::Err().Clear();
            return;
        }
        const std::string copy = s.ZephraTempPath + shortName;
        const double newWidth = static_cast<double>(s.MaxPixels) / height;
        // Shrinking a photo takes a second or more: the copy made before serves while the
        // picture is the same, and a picture refused stays refused while it is the same.
        if (CopyStillHolds(state, copy, source, newWidth)) {
            address = "/ZephraTemp" + shortName;
            return;
        }
        if (StillRefused(state, source, newWidth)) {
            address.clear();
            return;
        }
        state.web.ResizedCopies.erase(copy);
        auto done = [&state, name, source, copy, newWidth](bool shrunk, const std::string& error) {
            Shrunk(state, name, source, copy, newWidth, shrunk, error);
        };
        if (state.web.ShrinkOffLoop) {
            // Made off the loop: the page is answered once the copy is there, others meanwhile.
            if (!SlideShrinker(state).Shrink(resizer, source, copy, newWidth, done)) {
                // Its name is being made from another picture: this one is shrunk at a later showing.
                address.clear();
                return;
            }
            state.web.PendingSlide = SlideWait{copy, {}, std::string::npos};
            address = "/ZephraTemp" + shortName;
            return;
        }
        // A caller that must answer now while the copy's name is still being made: no picture this time.
        if (SlideShrinker(state).Join(copy, {})) {
            address.clear();
            return;
        }
        std::string error;
        const bool shrunk = ShrinkPicture(resizer, source, copy, newWidth, error);
        done(shrunk, error);
        if (!shrunk) {
            address.clear();
            return;
        }
        address = "/ZephraTemp" + shortName;
    });
    return address;
}

namespace {

// The slide with any picture still to be shrunk shrunk off the loop, the page going without it;
// a caller that can take the page later has a picture of unknown size measured off the loop.
vb::Variant WithoutPictureBeingShrunk(PluginState& state, const vb::Variant& request, const vb::Variant& response,
                                      bool later) {
    state.web.ShrinkOffLoop = true;
    state.web.SlideMayWait = later ? WebServerState::SlideWaits::Size : WebServerState::SlideWaits::Nothing;
    const vb::Variant answer = SlideshowAnswer(state, request, response, later);
    state.web.SlideMayWait = WebServerState::SlideWaits::Nothing;
    state.web.ShrinkOffLoop = false;
    const std::optional<SlideWait> wait = TakeSlideWait(state);
    if (!wait || answer.isObject()) return answer;
    return vb::Variant(WithoutCopy(vb::CStr(answer), *wait));
}

}  // namespace

std::string ZephraSlideshowAtOnce(PluginState& state, const vb::Variant& request, const vb::Variant& response) {
    return vb::CStr(WithoutPictureBeingShrunk(state, request, response, false));
}

vb::Variant ZephraSlideshowAnswerAtOnce(PluginState& state, const vb::Variant& request, const vb::Variant& response) {
    return WithoutPictureBeingShrunk(state, request, response, true);
}

std::optional<SlideWait> TakeSlideWait(PluginState& state) {
    std::optional<SlideWait> wait = std::move(state.web.PendingSlide);
    state.web.PendingSlide.reset();
    if (wait && wait->at == std::string::npos) return std::nullopt;
    return wait;
}

void DumpStringToFile(PluginState& state, const std::string& name, const std::string& text) {
    DumpStringToFile(PageSide::Of(state), name, text);
}

void DumpStringToFile(const PageSide& side, const std::string& name, const std::string& text) {
    side.Trapped("DumpStringToFile: ", [&] {
        windows::FileSystemObject fso;
        const std::string path = side.appPath + "\\HTML\\" + name + ".html";
        auto stream = fso.OpenTextFile(path, windows::ForAppending, true);
        stream->Write(text);
        stream->Close();
    });
}

}  // namespace zephra
