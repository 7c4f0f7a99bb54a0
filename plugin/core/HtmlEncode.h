#pragma once
// Text written into a page: every page of the server, its error answers and the text pages
// pushed to the appliances escape alike.

#include <string>

namespace zephra {

// The text with &, <, >, " and ' as character references, for attribute values, cell texts, the
// error answers' bodies and text from the network shown on an appliance.
std::string HTMLEncode(const std::string& text);

// Where a text page's text comes from: the host's own scripts, whose markup takes effect, or
// outside (the network, the phone line, a phone book), which is shown as it stands.
enum class TextFrom { Script, Outside };

// The text as a page holds it: escaped when it came from outside.
inline std::string PageText(const std::string& text, TextFrom from) {
    return from == TextFrom::Outside ? HTMLEncode(text) : text;
}

}  // namespace zephra
