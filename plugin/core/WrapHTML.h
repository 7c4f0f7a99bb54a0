#pragma once
// Text pages: a text message written as a web page under the host's web folder, for an
// appliance's browser to show: the text in large bold type on a coloured background with a
// "Return" button, and either a timer that goes back after `delay` seconds or, with no
// delay, a hidden frame that loads the appliance's own "toggleBrowser.shtml".

#include <cstdint>
#include <functional>
#include <string>

namespace zephra {

class PluginState;

// A text page as planned on the loop: the page before and after the links file's text, the
// links file (none when the links are not included) and the page's path.
struct TextPage {
    std::string head;
    std::string links;
    std::string tail;
    std::string path;
};
// The page at application folder & "/html/" & `fileName`, lines ended by CR LF; CR LF in the
// text becomes "<BR>", nothing else is escaped.
TextPage PlanTextPage(PluginState& state, const std::string& fileName, const std::string& background,
                      const std::string& foreground, const std::string& fontSize, const std::string& fontFace,
                      const std::string& text, int16_t delay);
// Reads the links file and writes the page (replaced whole) off the loop, each bounded as a file
// on a share; `done` runs later on the loop, true when the page was written whole. Otherwise the
// old file is left and "WrapHTML " with the path and the reason is logged; a links file that
// cannot be read is named once and the page goes without it.
void MakeTextPage(PluginState& state, TextPage page, std::function<void(bool written)> done);
// PlanTextPage and MakeTextPage, waited for in loop time: for a caller on a stack of its own, which
// alone waits. True when the page was written whole.
bool WrapHTML(PluginState& state, const std::string& fileName, const std::string& background,
              const std::string& foreground, const std::string& fontSize, const std::string& fontFace,
              const std::string& text, int16_t delay);

}  // namespace zephra
