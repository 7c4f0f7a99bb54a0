#pragma once
// Text that anyone on the network, a serial line or a file can send, written into a log line:
// control characters shown escaped ("\n", "\r", "\xHH"), so that the text can neither forge a
// line of its own nor drive the terminal that shows the log, and cut to a bound, the cut said.
// Header only and on the standard library alone, for every program that logs such text.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace forms {

// The text with CR, LF and the other control characters but tab escaped, the C1 controls of
// UTF-8 text (U+0080 to U+009F) as well.
inline std::string LogEscaped(std::string_view text) {
    static constexpr const char* kHex = "0123456789abcdef";
    auto hex = [](unsigned u) { return std::string("\\x") + kHex[u >> 4] + kHex[u & 15]; };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if ((u < 0x20 && c != '\t') || u == 0x7F) out += hex(u);
        else if (u == 0xC2 && next >= 0x80 && next < 0xA0) out += hex(next), ++i;
        else out += c;
    }
    return out;
}

// At most `limit` bytes of the text; a longer text ends with how long it was. For a log that
// escapes what it writes.
inline std::string LogCut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    return std::string(text.substr(0, limit)) + "... (" + std::to_string(text.size()) + " bytes)";
}

// At most `limit` bytes of the text, escaped; a longer text ends with how long it was.
inline std::string LogExcerpt(std::string_view text, std::size_t limit) {
    return LogEscaped(text.substr(0, limit)) + LogCut(text, limit).substr(std::min(text.size(), limit));
}

// "<path>: <reason of errno>" on standard error, as perror writes it, with the path escaped: a
// name that came from the network or a list cannot drive the terminal.
inline void PrintPathError(std::string_view path) {
    const int error = errno;
    std::fprintf(stderr, "%s: %s\n", LogEscaped(path).c_str(), std::strerror(error));
}

}  // namespace forms
