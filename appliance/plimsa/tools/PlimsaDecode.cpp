// plimsa-decode: decodes a sound file into raw device samples (unsigned 8-bit or signed 16-bit
// little-endian), read unit by read unit as the plug-in plays it, and prints what the host would
// be told of it. With --stream the header is taken from memory as from a network stream.
//
//   plimsa-decode [--stream] file out.raw
//
// Prints one line: format=<code> channels=<n> rate=<Hz> bits=<8|16> duration=<ms> title=<text>.
// Exit status 0 when played, 1 when out.raw could not be written whole (or a wrong command line),
// 2 when the format is not recognised, 3 when the file is refused.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <string>

#include "DecodeSoundFile.h"
#include "OwnUsage.h"
#include "plimsa/readers/ReaderMessages.h"

namespace {

using namespace plimsa;

constexpr int kUsage = 1;
constexpr int kNotWritten = 1;

// The output file and the first reason a write to it failed (0 while every write went through).
struct Output {
    std::FILE* file;
    int error = 0;
};

int WriteRaw(SoundStream& stream, const uint8_t* data, uint32_t length) {
    auto* out = static_cast<Output*>(stream.owner);
    if (std::fwrite(data, 1, length, out->file) == length) return 0;
    out->error = errno ? errno : EIO;
    return -1;
}

// Flushes and closes the output; the first reason it was not written whole, or 0.
int CloseOutput(Output& out) {
    if (std::fflush(out.file) != 0 && !out.error) out.error = errno;
    if (std::fclose(out.file) != 0 && !out.error) out.error = errno;
    return out.error;
}

}  // namespace

int main(int argc, char** argv) {
    if (qnx::AsksForHelp(argc, argv)) return qnx::ShowUsage(kOwnUsage);
    const bool fromStream = argc > 1 && std::strcmp(argv[1], "--stream") == 0;
    const int first = fromStream ? 2 : 1;
    if (first < argc && argv[first][0] == '-' && argv[first][1])
        return qnx::UsageError(kOwnUsage, std::string("unknown option ") + argv[first], kUsage);
    if (argc - first != 2) return qnx::UsageError(kOwnUsage, "a file and out.raw are needed", kUsage);
    Output out{std::fopen(argv[argc - 1], "wb")};
    if (!out.file) {
        std::perror(argv[argc - 1]);
        return kUsage;
    }
    tools::DecodedFile decoded;
    const int status = tools::DecodeSoundFile(argv[argc - 2], fromStream, WriteRaw, &out, decoded);
    // A cut output is no decoding: said with its name and reason.
    if (const int error = CloseOutput(out); error != 0) {
        std::fprintf(stderr, "plimsa-decode: %s: %s\n", argv[argc - 1], std::strerror(error));
        return kNotWritten;
    }
    if (decoded.repairedBlocks != 0) std::fprintf(stderr, messages::kRepairedBlocks, argv[argc - 2]);
    if (status != tools::kPlayed) {
        // The decoder's text names the file only sometimes: the line always does.
        const std::string file = argv[argc - 2];
        std::string error = decoded.error;
        while (!error.empty() && error.back() == '\n') error.pop_back();
        if (error.find(file) == std::string::npos) error = file + ": " + error;
        std::fprintf(stderr, "plimsa-decode: %s\n", error.c_str());
        return status;
    }
    std::printf("format=%u channels=%u rate=%u bits=%u duration=%u title=%s\n", unsigned{decoded.sampleFormat},
                unsigned{decoded.channels}, decoded.sampleRate, decoded.sampleFormat == kFormatUnsigned8 ? 8u : 16u,
                decoded.duration, decoded.title.c_str());
    return status;
}
