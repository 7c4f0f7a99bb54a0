#pragma once
// Files written whole or not at all: the new text goes into a new file beside the old one, which
// replaces it in one rename only when every byte of it reached the disk.

#include <string>
#include <string_view>

namespace files {

// How far a failed write came: the new file was never made (a read-only or missing folder), or
// it was made and could not be finished or put in place (a full disk, a failing disk).
enum class WholeFileStep { kCreate, kFinish };

// What becomes of a link at the path: the file it names is replaced and the link kept, or (where
// a link must never be followed) the link itself is replaced.
enum class LinkAtPath { kWriteThrough, kReplace };

// Writes `text` as the whole of the file at `path`: into a new file in the same folder (its write,
// fsync and close checked), then renamed over the old one; the old file's permissions are kept.
// On failure the old file is left as it was, the new one is removed, and the answer is the
// system's error number (`step`, when given, says how far it came); 0 when the file was written whole.
int WriteWholeFile(const std::string& path, std::string_view text, WholeFileStep* step = nullptr,
                   LinkAtPath link = LinkAtPath::kWriteThrough);

// Copies the file at `source` as the whole of the file at `path`, as WriteWholeFile writes a text:
// on failure (the source unreadable, a full disk) the old file is left as it was and no part of
// the copy stays. The answer is the system's error number, 0 when the copy is whole.
int CopyWholeFile(const std::string& source, const std::string& path, WholeFileStep* step = nullptr);

}  // namespace files
