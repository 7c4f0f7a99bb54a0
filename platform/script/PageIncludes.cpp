#include "script/PageIncludes.h"

#include <algorithm>

#include "vb/Strings.h"

namespace script {

namespace {

constexpr const char* kIncludeDirective = "#include";
constexpr const char* kScriptsMark = "..\\Scripts";

struct ChainEntry {
    ChainEntry(std::vector<std::filesystem::path>& chain, std::filesystem::path file) : chain(chain) {
        chain.push_back(std::move(file));
    }
    ~ChainEntry() { chain.pop_back(); }
    std::vector<std::filesystem::path>& chain;
};

}  // namespace

std::string PageIncludes::TakeFromPage(const std::string& text) {
    Chain chain;
    return Take(text, Includer::Page, chain);
}

void PageIncludes::AddPageFile(const std::string& name) {
    Chain chain;
    PageFile(name, chain);
}

void PageIncludes::AddScriptFile(const std::string& name) {
    Chain chain;
    ScriptFile(name, chain);
}

// The text of a file to add, or nothing when it does not exist or is already being loaded.
std::optional<std::string> PageIncludes::ReadOnce(const std::string& name, bool scripts, const Chain& chain,
                                                  std::filesystem::path& identity) {
    const std::optional<Found> file = Find(name, scripts);
    if (!file) return std::nullopt;
    identity = file->identity;
    if (std::find(chain.begin(), chain.end(), identity) != chain.end()) {
        Cycle(name);
        return std::nullopt;
    }
    return Read(*file);
}

// Cuts every include directive out of the text, adding the file it names first. A directive
// whose two quotes are not on its own line stays, and the scan goes on after that line.
std::string PageIncludes::Take(std::string text, Includer includer, Chain& chain) {
    int32_t position = 1;
    for (;;) {
        const int32_t found = vb::InStr(position, text, kIncludeDirective, vb::CompareMethod::Text);
        if (found == 0) break;
        const auto at = static_cast<std::size_t>(found - 1);
        const std::size_t lineEnd = std::min(text.find_first_of("\r\n", at), text.size());
        const std::size_t open = text.find('"', at);
        const std::size_t close = open < lineEnd ? text.find('"', open + 1) : std::string::npos;
        if (open >= lineEnd || close >= lineEnd) {
            // A line that names no file (a comment about includes, say) is left as it is.
            if (lineEnd >= text.size()) break;
            position = static_cast<int32_t>(lineEnd) + 1;
            continue;
        }
        std::string name = text.substr(open + 1, close - open - 1);
        if (includer == Includer::ScriptFile) {
            ScriptFile(vb::Trim(name), chain);
        } else {
            name = vb::Trim(vb::Replace(name, "/", "\\"));
            if (vb::InStr(name, kScriptsMark, vb::CompareMethod::Text) > 0) {
                name = vb::Replace(name, kScriptsMark, "", 1, -1, vb::CompareMethod::Text);
                if (includer == Includer::Page) name = vb::Replace(name, "\\\\", "\\");
                ScriptFile(name, chain);
            } else {
                PageFile(name, chain);
            }
        }
        // In a page, the comment the directive stands in goes with it, blanks and all.
        std::size_t from = at;
        std::size_t to = close + 1;
        if (includer == Includer::Page) {
            const std::size_t lineStart = text.find_last_of("\r\n", at);
            const std::size_t commentOpen = text.rfind("<!--", at);
            const std::size_t commentClose = text.find("-->", close);
            if (commentOpen != std::string::npos && (lineStart == std::string::npos || commentOpen > lineStart) &&
                commentClose != std::string::npos && commentClose < lineEnd) {
                from = commentOpen;
                to = commentClose + 3;
            }
        }
        text.erase(from, to - from);
        position = static_cast<int32_t>(from) + 1;
    }
    return text;
}

void PageIncludes::PageFile(const std::string& name, Chain& chain) {
    Trapped(false, [&] {
        std::filesystem::path identity;
        auto text = ReadOnce(name, false, chain, identity);
        if (!text) return;
        std::string code = vb::Replace(vb::Replace(*text, "<%", ""), "%>", "");
        code = vb::Replace(code, "<!--", "'");
        code = vb::Replace(code, "Response.Write", "fsg.Add", 1, -1, vb::CompareMethod::Text);
        {
            ChainEntry entry(chain, identity);
            code = Take(std::move(code), Includer::PageFile, chain);
        }
        AddCode(code);
    });
}

void PageIncludes::ScriptFile(const std::string& name, Chain& chain) {
    Trapped(true, [&] {
        std::filesystem::path identity;
        auto text = ReadOnce(name, true, chain, identity);
        if (!text) return;
        std::string code;
        {
            ChainEntry entry(chain, identity);
            code = Take(std::move(*text), Includer::ScriptFile, chain);
        }
        AddCode(code);
    });
}

}  // namespace script
