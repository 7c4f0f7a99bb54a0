#include "homeseer/XapWire.h"

#include <algorithm>
#include <optional>

#include "windows/CaseFold.h"

namespace homeseer {

namespace {

constexpr const char* kHeaderName = "xap-header";
constexpr const char* kHeartbeatName = "xap-hbeat";
constexpr std::string_view kBlockEnd = "\n}\n";  // where the plug-in's appended blocks begin

using windows::EqualsNoCase;

std::string headerText(const char* name, const std::string& uid, const std::string& messageClass,
                       const std::string& source) {
    return std::string(name) + "\n{\nv=12\nhop=1\nuid=" + uid + "\nclass=" + messageClass + "\nsource=" + source + "\n";
}

// A pair's key or value on one line: a line end inside it would start a line of its own.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> levels(std::string_view address) {
    std::vector<std::string_view> found;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= address.size(); ++i) {
        if (i == address.size() || address[i] == '.' || address[i] == ':') {
            found.push_back(address.substr(start, i - start));
            start = i + 1;
        }
    }
    return found;
}

// A line's key ends at its first "=" (a text value) or "!" (a hex value), whichever comes first.
bool isPairLine(std::string_view line) {
    const auto equals = line.find('=');
    return equals != std::string_view::npos && equals > 0 && line.substr(0, equals).find('!') == std::string_view::npos;
}

bool isHexLine(std::string_view line) {
    const auto bang = line.find('!');
    return bang != std::string_view::npos && bang > 0 && line.substr(0, bang).find('=') == std::string_view::npos;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "key!48656C6C6F": the value as pairs of hexadecimal digits, turned back into its bytes, as
// "key=Hello"; none when the digits are not whole pairs.
std::optional<std::string> decodedHexLine(std::string_view line) {
    const auto bang = line.find('!');
    const std::string_view hex = trimmed(line.substr(bang + 1));
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string decoded(trimmed(line.substr(0, bang)));
    decoded += '=';
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]), low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
    }
    return decoded;
}

}  // namespace

std::optional<std::string> XapBlock::value(std::string_view key) const {
    for (const std::string& line : lines) {
        const auto equals = line.find('=');
        if (equals != std::string::npos && EqualsNoCase(trimmed(std::string_view(line).substr(0, equals)), key))
            return line.substr(equals + 1);
    }
    return std::nullopt;
}

bool XapParsed::heartbeat() const { return EqualsNoCase(header.name, kHeartbeatName); }

namespace {

// One line of a block the node sends: a pair, or (rarely, from appended text) a line that is
// none, kept as text.
struct OutLine {
    std::string key;
    std::string value;
    bool pair = true;
};
struct OutBlock {
    std::string name;
    std::vector<OutLine> lines;
};

bool printable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// A text that must stay plain (a key, a block name, a line that is no pair): on one line, what
// is not printable ASCII shown as "?".
std::string plain(std::string text) {
    text = oneLine(std::move(text));
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E) c = '?';
    }
    return text;
}

// "key=value" when the value is printable ASCII, else "key!" and the value's bytes in
// hexadecimal, as xAP carries other characters.
std::string rendered(const OutLine& line) {
    if (!line.pair) return plain(line.value);
    const std::string value = oneLine(line.value);
    if (printable(value)) return plain(line.key) + "=" + value;
    static const char* hex = "0123456789ABCDEF";
    std::string text = plain(line.key) + "!";
    for (unsigned char c : value) {
        text += hex[c >> 4];
        text += hex[c & 15];
    }
    return text;
}

std::size_t renderedSize(const std::vector<OutBlock>& blocks) {
    std::size_t size = 0;
    for (const OutBlock& block : blocks) {
        size += plain(block.name).size() + 5;  // name LF "{" LF ... "}" LF
        for (const OutLine& line : block.lines) size += rendered(line).size() + 1;
    }
    return size;
}

std::string render(const std::vector<OutBlock>& blocks) {
    std::string text;
    for (const OutBlock& block : blocks) {
        text += plain(block.name) + "\n{\n";
        for (const OutLine& line : block.lines) text += rendered(line) + "\n";
        text += "}\n";
    }
    return text;
}

OutLine lineOf(const std::string& text) {
    const auto split = text.find('=');
    if (split == std::string::npos) return {"", text, false};
    return {text.substr(0, split), text.substr(split + 1), true};
}

// The blocks appended to a body as literal text: LF "}" LF name LF "{" LF lines ...
void appendBlocks(const std::string& appended, std::vector<OutBlock>& blocks) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = appended.find('\n', start);
        lines.push_back(appended.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    enum class Expect { Close, Name, Open, Line } expect = Expect::Close;
    for (const std::string& line : lines) {
        if (line.empty() && expect != Expect::Line) continue;
        switch (expect) {
        case Expect::Close:
            if (line == "}") expect = Expect::Name;
            break;
        case Expect::Name:
            blocks.push_back(OutBlock{line, {}});
            expect = Expect::Open;
            break;
        case Expect::Open:
            expect = Expect::Line;
            if (line != "{") blocks.back().lines.push_back(lineOf(line));
            break;
        case Expect::Line:
            if (line == "}") expect = Expect::Name;
            else blocks.back().lines.push_back(lineOf(line));
            break;
        }
    }
}

// Cuts the longest values until the body fits in `room` bytes, longest first, each by as much as
// is still too much; false when even empty values leave it too long.
bool fit(std::vector<OutBlock>& blocks, std::size_t room) {
    std::size_t size = renderedSize(blocks);
    if (size <= room) return true;
    std::vector<std::pair<std::size_t, OutLine*>> values;
    for (OutBlock& block : blocks)
        for (OutLine& line : block.lines)
            if (line.pair && !line.value.empty()) values.emplace_back(rendered(line).size(), &line);
    std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [before, line] : values) {
        const std::size_t perByte = printable(oneLine(line->value)) ? 1 : 2;
        const std::size_t cut = (size - room + perByte - 1) / perByte;
        line->value.resize(line->value.size() > cut ? line->value.size() - cut : 0);
        size = size - before + rendered(*line).size();
        if (size <= room) return true;
    }
    return false;
}

}  // namespace

std::string FrameXapMessage(const XapIdentity& node, const std::string& target, const std::string& messageClass,
                            const std::string& section, const std::string& body, const std::string& subAddress,
                            const std::string& uidPart) {
    const std::string source = subAddress.empty() ? node.source : node.source + ":" + subAddress;
    std::string text = headerText(kHeaderName, node.uidPrefix + (uidPart.empty() ? "00" : uidPart), plain(messageClass),
                                  plain(source));
    if (!target.empty()) text += "target=" + plain(target) + "\n";
    text += "}\n";

    const auto appendedAt = body.find(kBlockEnd);
    const std::string pairs = body.substr(0, appendedAt);
    std::vector<OutBlock> blocks{OutBlock{section.empty() ? messageClass : section, {}}};
    if (!pairs.empty()) {
        std::size_t start = 0;
        for (;;) {
            const auto end = pairs.find('\0', start);
            const std::string pair = pairs.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const auto split = pair.find('\1');
            blocks[0].lines.push_back(
                {pair.substr(0, split), split == std::string::npos ? std::string() : pair.substr(split + 1), true});
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    if (appendedAt != std::string::npos) appendBlocks(body.substr(appendedAt), blocks);
    if (text.size() >= kXapMaxDatagram || !fit(blocks, kXapMaxDatagram - text.size())) return {};
    return text + render(blocks);
}

std::string FrameXapHeartbeat(const XapIdentity& node, int intervalSeconds, int port) {
    return headerText(kHeartbeatName, node.uidPrefix + "00", "xap-hbeat.alive", node.source) +
           "interval=" + std::to_string(intervalSeconds) + "\nport=" + std::to_string(port) + "\n}\n";
}

XapParsing ParseXapDatagram(std::string_view datagram) {
    XapParsing result;
    auto refuse = [&](std::string why) {
        result.error = std::move(why);
        return result;
    };
    if (datagram.size() > kXapMaxDatagram)
        return refuse("longer than " + std::to_string(kXapMaxDatagram) + " bytes (" + std::to_string(datagram.size()) +
                      ")");
    for (unsigned char c : datagram)
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return refuse("binary data");

    enum class Expect { Name, Open, Line } expect = Expect::Name;
    std::vector<XapBlock> blocks;
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < datagram.size()) {
        auto end = datagram.find('\n', start);
        if (end == std::string_view::npos) end = datagram.size();
        std::string_view line = datagram.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty()) continue;
        const std::string where = " in line " + std::to_string(lineNumber);
        switch (expect) {
        case Expect::Name:
            if (line == "{" || line == "}" || line.find('=') != std::string_view::npos)
                return refuse("no block name" + where);
            blocks.push_back(XapBlock{std::string(line), {}});
            expect = Expect::Open;
            break;
        case Expect::Open:
            if (line != "{") return refuse("no \"{\" after the block name" + where);
            expect = Expect::Line;
            break;
        case Expect::Line:
            if (line == "}") {
                expect = Expect::Name;
            } else if (isPairLine(line)) {
                blocks.back().lines.emplace_back(line);
            } else if (!isHexLine(line)) {
                return refuse("not a \"key=value\" line" + where);
            } else if (std::optional<std::string> decoded = decodedHexLine(line)) {
                blocks.back().lines.push_back(std::move(*decoded));
            } else {
                return refuse("a \"key!hex\" value that is not pairs of hexadecimal digits" + where);
            }
            break;
        }
    }
    if (expect == Expect::Open) return refuse("no \"{\" after the block name");
    if (expect == Expect::Line) return refuse("a block is not closed");
    if (blocks.empty()) return refuse("empty");
    if (!EqualsNoCase(blocks[0].name, kHeaderName) && !EqualsNoCase(blocks[0].name, kHeartbeatName))
        return refuse("no xAP header");
    if (!blocks[0].value("class") || !blocks[0].value("source")) return refuse("a header without class or source");
    XapParsed parsed;
    parsed.header = std::move(blocks[0]);
    parsed.body.assign(std::make_move_iterator(blocks.begin() + 1), std::make_move_iterator(blocks.end()));
    result.message = std::move(parsed);
    return result;
}

bool XapAddressMatches(std::string_view pattern, std::string_view address) {
    const std::vector<std::string_view> want = levels(pattern);
    const std::vector<std::string_view> have = levels(address);
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i] == ">") return true;
        if (i >= have.size()) return false;
        if (want[i] != "*" && !EqualsNoCase(want[i], have[i])) return false;
    }
    return want.size() == have.size();
}

}  // namespace homeseer
