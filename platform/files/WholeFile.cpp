#include "files/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <vector>

namespace files {

namespace {

// The file a link at `path` names, links followed, however many; `path` itself when it is no link.
std::string FinalTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size() - 1);
        if (length <= 0) return path;
        std::string next(target.data(), static_cast<size_t>(length));
        const size_t slash = path.rfind('/');
        if (next[0] != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
        path = next;
    }
    return path;
}

// The new file's name: hidden, in the same folder, and ending in no extension a reader of that
// folder takes as one of its files.
std::string NewFileTemplate(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Kept within the longest name a folder takes (255 bytes), however long the file's own name.
    return folder + "." + name.substr(0, 200) + ".new-XXXXXX";
}

int WriteAll(int fd, std::string_view text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Fills a new file beside `path` with `fill` and renames it over `path`: the one way every whole
// file is put in place.
int PutInPlace(const std::string& path, const std::function<int(int fd)>& fill, WholeFileStep* step, LinkAtPath link) {
    if (step) *step = WholeFileStep::kCreate;
    const std::string target = link == LinkAtPath::kWriteThrough ? FinalTarget(path) : path;
    std::string temporary = NewFileTemplate(target);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    if (step) *step = WholeFileStep::kFinish;
    // The old file's permissions, else those a new file is given (0666 less the creation mask).
    struct stat old {};
    mode_t mode = 0;
    if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int failed = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (failed == 0) failed = fill(fd);
    if (failed == 0 && ::fsync(fd) != 0) failed = errno;
    if (::close(fd) != 0 && failed == 0) failed = errno;
    if (failed == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) failed = errno;
    if (failed != 0) ::unlink(temporary.c_str());
    return failed;
}

}  // namespace

int WriteWholeFile(const std::string& path, std::string_view text, WholeFileStep* step, LinkAtPath link) {
    return PutInPlace(
        path, [text](int fd) { return WriteAll(fd, text); }, step, link);
}

int CopyWholeFile(const std::string& source, const std::string& path, WholeFileStep* step) {
    const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        if (step) *step = WholeFileStep::kCreate;
        return errno;
    }
    const int failed = PutInPlace(
        path,
        [from](int fd) {
            std::vector<char> buffer(64 * 1024);
            for (;;) {
                const ssize_t n = ::read(from, buffer.data(), buffer.size());
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return errno;
                if (n == 0) return 0;
                if (const int written = WriteAll(fd, std::string_view(buffer.data(), static_cast<size_t>(n))))
                    return written;
            }
        },
        step, LinkAtPath::kWriteThrough);
    ::close(from);
    return failed;
}

}  // namespace files
