// The ".qpl" format: three lines per entry, each a six-character key, the entry's number, '='
// and the value.
#include "playlist/PlaylistFiles.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <unordered_map>

#include "files/WholeFile.h"

namespace velora {

namespace {

constexpr int kLineSize = 255;  // lines of up to 254 characters
constexpr const char* kHoldsCaret = "it holds a '^', which ends a value in a playlist file";
constexpr const char* kHoldsReturn = "it holds a carriage return, which a playlist file reads as a line break";
constexpr const char* kHoldsBackslashN = "it holds a backslash before 'n', which a playlist file reads as a line break";
constexpr const char* kTooLong = "its line would be longer than the 254 characters a playlist file line holds";
constexpr const char* kUrlHoldsTab = "its URL holds a tab";

std::string& KeptDir()
{
    static std::string dir;
    return dir;
}
bool& KeptDirKnown()
{
    static bool known = false;
    return known;
}

// Backslash-n in a stored value is a line break.
std::string Unescape(const char* value)
{
    std::string out;
    for (const char* p = value; *p; ++p) {
        if (p[0] == '\\' && p[1] == 'n') {
            out += '\n';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// A line break inside a value would end the line early and lose the entry on reading.
std::string Escape(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r') {
            out += "\\n";
            if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
        } else if (value[i] == '\n') {
            out += "\\n";
        } else {
            out += value[i];
        }
    }
    return out;
}

}  // namespace

const std::string& GetPlaylistDirName()
{
    if (!KeptDirKnown()) {
        KeptDirKnown() = true;
        const char* dir = getenv("PLAYLIST_DIR");
        const char* home = getenv("HOME");
        if (dir) KeptDir() = dir;
        else if (home) KeptDir() = std::string(home) + "/.ph/playlist/";
        else KeptDir().clear();
    }
    return KeptDir();
}

void ResetPlaylistDirName()
{
    KeptDirKnown() = false;
    KeptDir().clear();
}

namespace {

// One line of the file without its line end: false at the end of the file. `cut` is set when the
// line was longer than a line may be (the rest of it is passed over, never read as a line of its
// own), `nul` when it held a NUL byte.
bool NextLine(FILE* in, char (&line)[kLineSize], bool& cut, bool& nul)
{
    size_t length = 0;
    cut = nul = false;
    int c = 0;
    while ((c = getc(in)) != EOF && c != '\n') {
        if (c == '\0') nul = true;
        if (length + 1 < sizeof line) line[length++] = static_cast<char>(c);
        else cut = true;
    }
    line[length] = '\0';
    return c != EOF || length > 0 || cut || nul;
}

}  // namespace

std::vector<QplEntry> ReadQpl(FILE* in, bool* whole)
{
    std::vector<QplEntry> entries;
    QplEntry current;
    bool started = false, complete = true;
    char line[kLineSize];
    bool cut = false, nul = false;
    while (NextLine(in, line, cut, nul)) {
        if (cut || nul) complete = false;
        // Blank lines and comments ('.' or '#' first) are read past; they hold no entry.
        if (line[0] == '\0' || line[0] == '\r' || line[0] == '.' || line[0] == '#') continue;
        char key[kLineSize] = "";
        char value[kLineSize] = "";
        // A value that is empty does not convert; the key alone still counts.
        if (sscanf(line, "%254[AEILMPRSTUY0123456789 ]=%254[^\n^\r]", key, value) < 1 || strlen(key) < 6) {
            complete = false;
            continue;
        }
        // The value as written runs to the line's end (a CR before it aside).
        const char* written = line + strlen(key) + 1;
        size_t writtenLength = strlen(line) - strlen(key) - 1;
        if (writtenLength > 0 && written[writtenLength - 1] == '\r') --writtenLength;
        if (line[strlen(key)] != '=' || strlen(value) != writtenLength) complete = false;
        if (strncmp(key, "URL   ", 6) == 0) {
            current.url = Unescape(value);
            started = true;
        } else if (strncmp(key, "MIME  ", 6) == 0) {
            current.mime = Unescape(value);
            started = true;
        } else if (strncmp(key, "TITLE ", 6) == 0) {
            current.title = Unescape(value);
            entries.push_back(current);
            current = QplEntry{};
            started = false;
        } else {
            complete = false;
        }
    }
    // An entry without its title line is not kept.
    if (started || ferror(in)) complete = false;
    if (whole) *whole = complete;
    return entries;
}

std::string QplText(const std::vector<QplEntry>& entries)
{
    std::string text;
    size_t n = 0;
    for (const QplEntry& e : entries) {
        const std::string number = std::to_string(n++);
        text += "URL   " + number + "=" + Escape(e.url) + "\n";
        text += "MIME  " + number + "=" + Escape(e.mime) + "\n";
        text += "TITLE " + number + "=" + Escape(e.title) + "\n";
    }
    return text;
}

const char* QplEntryProblem(const QplEntry& entry, size_t number)
{
    // The key and the number before the value: "URL   " and "=" around the entry's number.
    const size_t lead = 7 + std::to_string(number).size();
    for (const std::string* value : {&entry.url, &entry.mime, &entry.title}) {
        if (value->find('^') != std::string::npos) return kHoldsCaret;
        if (value->find('\r') != std::string::npos) return kHoldsReturn;
        if (value->find("\\n") != std::string::npos) return kHoldsBackslashN;
        if (lead + Escape(*value).size() > kLineSize - 1) return kTooLong;
    }
    // The editor keeps an entry as its URL, a tab and its title.
    if (entry.url.find('\t') != std::string::npos) return kUrlHoldsTab;
    return nullptr;
}

int WriteQplFile(const std::string& path, const std::vector<QplEntry>& entries)
{
    return files::WriteWholeFile(path, QplText(entries));
}

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// Each entry's name for the merge: its three values and which time they occur in its list.
std::vector<std::string> MergeKeys(const std::vector<QplEntry>& list)
{
    std::unordered_map<std::string, size_t> seen;
    std::vector<std::string> keys;
    keys.reserve(list.size());
    for (const QplEntry& e : list) {
        std::string key =
            std::to_string(e.url.size()) + ":" + e.url + std::to_string(e.mime.size()) + ":" + e.mime + e.title;
        key += "#" + std::to_string(seen[key]++);
        keys.push_back(std::move(key));
    }
    return keys;
}

// Each entry's place in the list as read; kNone for an entry the list as read did not hold.
std::vector<size_t> PlacesInRead(const std::unordered_map<std::string, size_t>& read, const std::vector<QplEntry>& list)
{
    std::vector<size_t> places;
    places.reserve(list.size());
    for (const std::string& key : MergeKeys(list)) {
        const auto found = read.find(key);
        places.push_back(found == read.end() ? kNone : found->second);
    }
    return places;
}

// Whether the list holds the entries it kept in another order than the list as read.
bool Reordered(const std::vector<size_t>& places)
{
    size_t last = kNone;
    for (size_t p : places) {
        if (p == kNone) continue;
        if (last != kNone && p < last) return true;
        last = p;
    }
    return false;
}

// The entries (as places in the list as read) the list keeps that `other` keeps too, in its order.
std::vector<size_t> KeptByBoth(const std::vector<size_t>& places, const std::vector<bool>& inOther)
{
    std::vector<size_t> both;
    for (size_t p : places)
        if (p != kNone && inOther[p]) both.push_back(p);
    return both;
}

}  // namespace

bool MergeQpl(const std::vector<QplEntry>& asRead, const std::vector<QplEntry>& mine,
              const std::vector<QplEntry>& theirs, std::vector<QplMerged>& merged)
{
    merged.clear();
    std::unordered_map<std::string, size_t> read;
    const std::vector<std::string> readKeys = MergeKeys(asRead);
    for (size_t i = 0; i < readKeys.size(); ++i) read.emplace(readKeys[i], i);
    const std::vector<size_t> minePlaces = PlacesInRead(read, mine), theirPlaces = PlacesInRead(read, theirs);
    std::vector<bool> inMine(asRead.size(), false), inTheirs(asRead.size(), false);
    std::vector<size_t> mineIndex(asRead.size(), kNone);
    for (size_t i = 0; i < mine.size(); ++i)
        if (minePlaces[i] != kNone) {
            inMine[minePlaces[i]] = true;
            mineIndex[minePlaces[i]] = i;
        }
    for (size_t p : theirPlaces)
        if (p != kNone) inTheirs[p] = true;
    const bool mineMoved = Reordered(minePlaces), theirsMoved = Reordered(theirPlaces);
    if (mineMoved && theirsMoved && KeptByBoth(minePlaces, inTheirs) != KeptByBoth(theirPlaces, inMine)) return false;
    // The side whose order is kept ("leading"), and the other, whose additions follow their entries.
    const bool mineLeads = mineMoved && !theirsMoved;
    const std::vector<size_t>& leadPlaces = mineLeads ? minePlaces : theirPlaces;
    const std::vector<size_t>& otherPlaces = mineLeads ? theirPlaces : minePlaces;
    const std::vector<bool>& inLead = mineLeads ? inMine : inTheirs;
    const std::vector<bool>& inOther = mineLeads ? inTheirs : inMine;
    // The other side's additions, by the entry (kept by both) they follow; the last slot: first.
    std::vector<std::vector<size_t>> added(asRead.size() + 1);
    size_t anchor = asRead.size();
    for (size_t i = 0; i < otherPlaces.size(); ++i) {
        const size_t p = otherPlaces[i];
        if (p == kNone) added[anchor].push_back(i);
        else if (inLead[p]) anchor = p;
    }
    auto emitAdded = [&](size_t after) {
        for (size_t i : added[after]) merged.push_back({!mineLeads, i});
    };
    anchor = asRead.size();
    for (size_t i = 0; i < leadPlaces.size(); ++i) {
        const size_t p = leadPlaces[i];
        if (p == kNone) {
            merged.push_back({mineLeads, i});
            continue;
        }
        if (!inOther[p]) continue;  // the other side removed it
        emitAdded(anchor);
        anchor = p;
        merged.push_back({true, mineIndex[p]});  // kept by both: this window's entry
    }
    emitAdded(anchor);
    return true;
}

bool IsPlaylistNameChar(unsigned char c)
{
    return isalnum(c) || c == ' ' || c == '-' || c == '_' || c == '(' || c == ')';
}

bool IsPlaylistNameText(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (!IsPlaylistNameChar(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

bool MakePlaylistDir(const std::string& dir)
{
    const mode_t mask = umask(0);
    bool ok = true;
    for (size_t pos = 1; ok && pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        const std::string part = dir.substr(0, pos);
        struct stat st;
        if (stat(part.c_str(), &st) == 0) continue;
        ok = mkdir(part.c_str(), 0777) == 0 || errno == EEXIST;
    }
    umask(mask);
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace velora
