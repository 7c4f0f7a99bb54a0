#pragma once
// The text buffer of .asp pages, `New FastString` (add, Reset, value), as a native object: each
// piece a page adds costs its own length once, however many pieces make the page. A buffer holds at
// most kMaxPageText bytes; a page that writes more fails with error 14 "Out of string space", so
// that no page grows its server without bound. Both servers' page engines take it (AddPageBuffers).

#include <cstddef>
#include <string>
#include <string_view>

#include "automation/Class.h"

namespace script {

class ScriptControl;

// The most text one page's buffer holds.
constexpr std::size_t kMaxPageText = 16 * 1024 * 1024;

class PageBuffer : public automation::Dispatch<PageBuffer> {
public:
    static constexpr std::string_view className = "FastString";
    static void describe(automation::Members<PageBuffer>& m);
    // Appends the piece; error 14 past kMaxPageText.
    void Add(const std::string& text);
    void Reset() { text_.clear(); }
    std::string value() const { return text_; }

private:
    std::string text_;
};

// Gives the engine `New FastString` on native buffers: the script class and the global
// NewPageBuffer() it calls.
void AddPageBuffers(ScriptControl& engine);

}  // namespace script
