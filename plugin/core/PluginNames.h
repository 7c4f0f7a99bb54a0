#pragma once
// The plug-in's own names, shared by every module: its name with the host, the source of its log
// lines, and the folder below the application folder where it keeps what it makes for appliances.

#include <string_view>

namespace zephra {

inline constexpr const char* kPluginName = "dkvZephra";
inline constexpr const char* kSource = kPluginName;
inline constexpr char kTempFolderPath[] = "\\HTML\\ZephraTemp\\";
// The same folder without its closing "\", as Settings::ZephraTempPath ends.
inline constexpr std::string_view kTempFolder{kTempFolderPath, sizeof kTempFolderPath - 2};

}  // namespace zephra
