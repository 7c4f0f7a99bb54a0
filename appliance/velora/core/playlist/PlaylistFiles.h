// Named playlists as ".qpl" files: the folder they live in, reading one file's entries and writing
// them back, and the names a playlist may take.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace velora {

struct QplEntry {
    std::string url, mime, title;
};

// The playlist folder, worked out once and kept: PLAYLIST_DIR as it is (ending in '/'), else
// HOME + "/.ph/playlist/"; empty when neither is set.
const std::string& GetPlaylistDirName();
// Forgets the kept folder (tests that change the environment).
void ResetPlaylistDirName();

// The entries of a ".qpl" file in file order; an entry is complete at its "TITLE" line. `whole`,
// when given, tells whether the file held nothing else: no line too long or unreadable, no
// comment, no value cut short, no entry without its title, no read error. Only such a file may
// be written back from its entries without losing anything.
std::vector<QplEntry> ReadQpl(FILE* in, bool* whole = nullptr);
// The file text of the entries: "URL   n=", "MIME  n=", "TITLE n=" lines. Line breaks in a value
// are written as the two characters backslash-n, which reading turns back into a line break.
std::string QplText(const std::vector<QplEntry>& entries);
// Why the entry, as entry number `number` of a file, would not read back as it is (a value
// holding '^', a carriage return or a backslash before 'n', a line longer than a line may be,
// a URL holding a tab); nullptr when it reads back the same.
const char* QplEntryProblem(const QplEntry& entry, size_t number);
// Writes the entries as the whole of the file at `path` (a new file renamed over the old one);
// 0, or the system's reason when the old file was kept.
int WriteQplFile(const std::string& path, const std::vector<QplEntry>& entries);

// One entry of a merged list: the entry `index` of this window's list (`fromMine`) or of the file's.
struct QplMerged {
    bool fromMine;
    size_t index;
};
// The merge of two edits of one list (this window's, `mine`, and another window's as its file
// holds it, `theirs`) against the list both started from (`asRead`), entries told apart by their
// three values and which time they occur. Entries either side removed are left out, entries
// either side added stay after the entry they follow there, and the order of the side that
// changed it is kept; an entry both lists hold as they were read comes from `mine`. False (and
// nothing merged) when both changed the order of the entries they both keep, differently. Near
// linear in the lists' lengths.
bool MergeQpl(const std::vector<QplEntry>& asRead, const std::vector<QplEntry>& mine,
              const std::vector<QplEntry>& theirs, std::vector<QplMerged>& merged);

// Whether a playlist name may hold the character: letters, digits, blank, '-', '_', '(' and ')'.
bool IsPlaylistNameChar(unsigned char c);
// Whether a text typed into the name field is accepted (every character allowed).
bool IsPlaylistNameText(const char* text, size_t length);

// Creates each missing folder on the path with mode 0777 (creation mask cleared), stopping at the
// first failure. true when the folder exists afterwards.
bool MakePlaylistDir(const std::string& dir);

}  // namespace velora
