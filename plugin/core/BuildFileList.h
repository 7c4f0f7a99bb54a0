#pragma once
// Collecting slideshow pictures: the picture files of a folder tree, as paths relative to a
// base folder.

#include <optional>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "vb/Err.h"
#include "windows/Folder.h"

namespace zephra {

class PluginState;

// The kinds of picture a slideshow shows ("jpg" for .jpg and .jpeg, "gif", "bmp").
struct PictureKinds {
    bool jpg = false;
    bool gif = false;
    bool bmp = false;
};
PictureKinds PictureKindsOf(const ZephraSettings& settings);

// One folder of a tree listed for its pictures, and the errors its listing met.
struct FolderListing {
    std::string name;                            // the name on disk
    std::vector<std::string> files;              // full paths (Windows form) of its pictures, in order
    std::optional<vb::ErrObject> filesUnread;    // its files could not be listed
    std::optional<vb::ErrObject> foldersUnread;  // its subfolders could not be listed
};

// Lists `folder` and its subfolders (depth first) for pictures of `kinds`, where the caller
// stands: touches nothing of the plug-in, so it may run off the loop.
std::vector<FolderListing> ListPictures(const windows::Folder& folder, const PictureKinds& kinds);

// Appends to `files` the pictures of a listed tree as BuildFileList below does, logging as it
// would have while listing.
void BuildFileList(PluginState& state, const std::vector<FolderListing>& listed, const std::string& server,
                   const std::string& base, PictureList& files);

// Appends to `files` every picture of `folder` and its subfolders (depth first) whose kind
// is switched on ("jpg" for .jpg and .jpeg, "gif", "bmp"), as its path with `base` removed,
// and -1 to both size lists. `base` is found without regard to case, "/" and "\" counting
// as the same. `server` is passed down and not used.
void BuildFileList(PluginState& state, const windows::Folder& folder, const std::string& server,
                   const std::string& base, PictureList& files);

// `path` with every occurrence of `base` removed, letters compared without regard to case
// and "/" equal to "\".
std::string RemoveBasePath(const std::string& path, const std::string& base);

}  // namespace zephra
