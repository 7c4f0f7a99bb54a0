#pragma once
// How far a client has taken the answer a server sends it, for the plug-in's web server and the
// host's alike. Progress is counted in bytes the client's system has acknowledged, never in writes
// that finished: a write into a full send buffer finishes only once a third of it has drained,
// which for a reader that takes a few kilobytes a second is longer than any stall limit, so a
// reader that keeps taking at any steady rate is seen to move whatever the buffers' sizes.

#include <chrono>
#include <cstdint>

namespace forms {

// What the system may keep unsent of one answer: a reader that stops taking it is seen to stop
// soon, and a crowd of such readers holds little of the machine's memory.
constexpr int kAnswerSendBuffer = 64 * 1024;

// An answer whose reader has taken none of it for this long is dropped. A reader's system opens
// its window again only once it has taken most of its receive buffer (about 100 KB on Linux), so
// a reader that takes a few hundred bytes a second is seen to move only every few minutes.
constexpr std::chrono::seconds kReaderStall{240};

// The bytes sent on the connected TCP socket `fd` that its peer has acknowledged so far; 0 when
// the system does not tell (not a TCP socket, or closed).
std::uint64_t BytesTaken(int fd);

// When the reader of one answer last took some of it.
class ReaderProgress {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // The answer begins at `at` on a connection whose reader has taken `taken` bytes before it.
    void Start(TimePoint at, std::uint64_t taken = 0) {
        taken_ = taken;
        lastTaken_ = at;
    }
    // The reader has taken `taken` bytes in all by `at`: true when that is more than before.
    bool Note(std::uint64_t taken, TimePoint at) {
        if (taken <= taken_) return false;
        taken_ = taken;
        lastTaken_ = at;
        return true;
    }
    TimePoint LastTaken() const { return lastTaken_; }

private:
    std::uint64_t taken_ = 0;
    TimePoint lastTaken_{};
};

}  // namespace forms
