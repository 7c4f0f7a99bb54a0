#pragma once
// The slideshow page for the appliances' browsers (module `SlideshowAsp`): each answer is one
// slide whose refresh loads the same page again after the slide's time. An appliance steps
// through the rows of its slide group (.asp pages, single pictures, picture folders); any
// other browser gets pictures of the general list.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/WebServerState.h"
#include "vb/Variant.h"

namespace zephra {

class PluginState;
struct PictureList;
struct PageSide;

// The slideshow page for the appliance that sent `request` (found by its "REMOTE_ADDR");
// the host web server's request and response objects serve as well as the plug-in's own.
std::string ZephraSlideshow_ASP(PluginState& state, const vb::Variant& request, const vb::Variant& response);
// The same answer for a server that can wait for it: a slide of an .asp page comes later, as a
// script::PageLater made on the plug-in's page thread (HTMLIncludes.h ASPSlideLater); one whose
// picture is measured (its folder may be a share that stops answering: bounded, the slide then
// goes without it) or shrunk off the loop comes later too, once that is done; any other is its
// text at once.
vb::Variant ZephraSlideshowAnswer(PluginState& state, const vb::Variant& request, const vb::Variant& response);
// The same for a caller that must answer at once (the host's pages): a picture still to be
// shrunk is shrunk off the loop, and this page goes without it; a later one shows the copy.
std::string ZephraSlideshowAtOnce(PluginState& state, const vb::Variant& request, const vb::Variant& response);
// The same as ZephraSlideshowAnswer for the host's pages, which wait on a thread of their own:
// an .asp slide and a picture being measured come later, and a picture still to be shrunk goes
// as ZephraSlideshowAtOnce.
vb::Variant ZephraSlideshowAnswerAtOnce(PluginState& state, const vb::Variant& request, const vb::Variant& response);
// The page of the next picture of a list, measuring it first (at once) when its size is not known.
std::string BuildRandomSlideshow(PluginState& state, PictureList& list, const std::string& server,
                                 const std::string& folder);
// The start of every slide up to its body: the refresh that loads the slideshow page again
// after `seconds`.
std::string SlideHead(const std::string& seconds);
// The page of one picture, fitted into 620 by 460 pixels, refreshing after `refresh` seconds.
std::string BuildSlideshow(PluginState& state, const std::string& name, const std::string& server, int32_t width,
                           int32_t height, const std::string& refresh, const std::string& folder);
// The picture's address below the server path: shrunk into "\HTML\ZephraTemp" for an
// appliance when it is too large (once while the picture stays the same), copied there for any
// other browser; "" for a picture too large for the appliance that could not be shrunk or whose
// size cannot be read (named once in the log, and not tried again while it stays the same).
// While the state's ShrinkOffLoop is set, a copy still to be made is made off the loop and the
// page waits on it (TakeSlideWait); otherwise it is made at once.
std::string Resize(PluginState& state, const std::string& name, int32_t height, int32_t width,
                   const std::string& folder);
// The copy the page just built waits on, taken once; none when its picture is ready.
std::optional<SlideWait> TakeSlideWait(PluginState& state);
// Appends the text to application folder & "\HTML\" & name & ".html".
void DumpStringToFile(PluginState& state, const std::string& name, const std::string& text);
void DumpStringToFile(const PageSide& side, const std::string& name, const std::string& text);

}  // namespace zephra
