// velora_qpl_fuzz_run: runs the playlist-file fuzz entry over a fixed, repeatable series of
// mutations of its seeds, so that every build (the sanitizer build above all) reads broken
// playlist files for a bounded time.
//
//   velora_qpl_fuzz_run [iterations]          run the mutations (default 20000)
//   velora_qpl_fuzz_run --write-seeds dir     write the seed files for a libFuzzer corpus

#include <random>
#include <string>

#include "QplFuzz.h"
#include "fuzzkit/MutationRun.h"

namespace {

// Pieces of the format, put where they do not belong.
const std::string kPieces[] = {"URL   ", "MIME  ", "TITLE ",     "=",    "\\n",
                               "\\",     "^",      "\r\n",       "\n",   "#",
                               ".",      "0",      "4294967296", "%s%n", std::string(1, '\0')};

void Mutate(std::string& input, std::mt19937& random)
{
    auto pick = [&random](size_t bound) { return fuzzkit::Pick(random, bound); };
    fuzzkit::MutateSteps(input, random, 6, [&](size_t kind, std::string& in) {
        switch (kind) {
        case 1:  // a piece of the format somewhere
            in.insert(pick(in.size() + 1), kPieces[pick(std::size(kPieces))]);
            break;
        case 4:  // a long run of one character (lines past the reader's limit)
            in.insert(pick(in.size() + 1), std::string(200 + pick(400), static_cast<char>(random())));
            break;
        default:  // a line again
            if (!in.empty()) {
                const size_t at = in.rfind('\n', pick(in.size()));
                const size_t from = at == std::string::npos ? 0 : at + 1;
                const size_t end = in.find('\n', from);
                in.insert(from, in.substr(from, end == std::string::npos ? std::string::npos : end - from + 1));
            }
            break;
        }
    });
}

}  // namespace

int main(int argc, char** argv)
{
    return fuzzkit::MutationMain(argc, argv, "velora_qpl_fuzz_run", velora::fuzz::Seeds(), 20261209, Mutate,
                                 velora::fuzz::QplFuzzOne);
}
