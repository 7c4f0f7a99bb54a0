#pragma once
// A window's text box that keeps only its newest part: text is appended at the end and the
// oldest characters beyond the box's size are dropped, so that a box fed for the plug-in's
// whole run holds a bounded text.

#include <cstddef>
#include <string>

namespace zephra {

inline void AppendKept(std::string& box, const std::string& text, std::size_t kept) {
    if (text.size() >= kept) {
        box.assign(text, text.size() - kept, kept);
        return;
    }
    box += text;
    if (box.size() > kept) box.erase(0, box.size() - kept);
}

}  // namespace zephra
