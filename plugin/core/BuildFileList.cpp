#include "core/BuildFileList.h"

#include "core/LogWriter.h"
#include "core/PluginNames.h"
#include "core/PluginState.h"
#include "vb/Err.h"
#include "vb/Strings.h"

namespace zephra {

namespace {

constexpr const char* kDebugSource = "dkvZephra Debug";
using zephra::kSource;
constexpr const char* kFolderList = "Folder Slideshow List: ";
constexpr const char* kBaseText = ", Base=";
constexpr const char* kAdded = "Added to Slideshow List: ";
constexpr const char* kTag = "BuildFileList ";

// The text as paths compare: lower case, every "/" a "\".
std::string Comparable(const std::string& path) { return vb::Replace(vb::LCase(path), "/", "\\"); }

bool IsPicture(const PictureKinds& kinds, const std::string& name) {
    if (name.size() <= 3) return false;
    const std::string ext = vb::LCase(vb::Right(name, 4));
    return ((ext == ".jpg" || ext == "jpeg") && kinds.jpg) || (ext == ".gif" && kinds.gif) ||
           (ext == ".bmp" && kinds.bmp);
}

void ListInto(const windows::Folder& folder, const PictureKinds& kinds, std::vector<FolderListing>& listed) {
    listed.push_back({folder.Name(), {}, std::nullopt, std::nullopt});
    const std::size_t at = listed.size() - 1;
    if (!vb::Try([&] {
            for (const windows::File& file : folder.Files())
                if (IsPicture(kinds, file.Name())) listed[at].files.push_back(file.Path());
        })) {
        listed[at].files.clear();
        listed[at].filesUnread = vb::Err();
        vb::Err().Clear();
    }
    std::vector<windows::Folder> subFolders;
    if (!vb::Try([&] { subFolders = folder.SubFolders(); })) {
        listed[at].foldersUnread = vb::Err();
        vb::Err().Clear();
    }
    for (const windows::Folder& sub : subFolders) ListInto(sub, kinds, listed);
}

void Append(PictureList& list, const std::string& file) {
    if (list.files.size() == 1 && list.files[0].empty()) {
        list.files[0] = file;
        list.widths[0] = -1;
        list.heights[0] = -1;
        return;
    }
    list.files.push_back(file);
    list.widths.push_back(-1);
    list.heights.push_back(-1);
}

}  // namespace

std::string RemoveBasePath(const std::string& path, const std::string& base) {
    if (base.empty()) return path;
    const std::string folded = Comparable(path);
    const std::string key = Comparable(base);
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = folded.find(key); at != std::string::npos; at = folded.find(key, from)) {
        result += path.substr(from, at - from);
        from = at + key.size();
    }
    return result + path.substr(from);
}

PictureKinds PictureKindsOf(const ZephraSettings& settings) { return {settings.jpg, settings.gif, settings.bmp}; }

std::vector<FolderListing> ListPictures(const windows::Folder& folder, const PictureKinds& kinds) {
    std::vector<FolderListing> listed;
    ListInto(folder, kinds, listed);
    return listed;
}

void BuildFileList(PluginState& state, const std::vector<FolderListing>& listed, const std::string& server,
                   const std::string& base, PictureList& files) {
    homeseer::Host& hs = state.Host();
    const ZephraSettings& settings = state.settings;
    (void)server;
    for (const FolderListing& folder : listed) {
        if (settings.ShowSlides) WriteLog(hs, kDebugSource, kFolderList + folder.name + kBaseText + base);
        for (const std::string& file : folder.files) {
            Append(files, RemoveBasePath(file, base));
            if (settings.ShowSlides) WriteLog(hs, kDebugSource, kAdded + files.files.back());
        }
        for (const std::optional<vb::ErrObject>& unread : {folder.filesUnread, folder.foldersUnread}) {
            if (!unread) continue;
            vb::Err() = *unread;
            WriteLog(hs, kSource, kTag);
        }
    }
}

void BuildFileList(PluginState& state, const windows::Folder& folder, const std::string& server,
                   const std::string& base, PictureList& files) {
    BuildFileList(state, ListPictures(folder, PictureKindsOf(state.settings)), server, base, files);
}

}  // namespace zephra
