#include "core/SpeechMaker.h"

#include <algorithm>

#include "core/PluginNames.h"
#include "core/PluginState.h"
#include "vb/Err.h"

namespace zephra {

namespace {

using zephra::kSource;

struct SpeechMakerPart {
    std::unique_ptr<SpeechMaker> maker;
};

}  // namespace

SpeechMaker::SpeechMaker(PluginState& state)
    : state_(state),
      loop_(forms::Loop::current()),
      drops_(
          [this](const std::string& line) {
              vb::Try([&] { state_.Host().Writelog(kSource, line); });
              vb::Err().Clear();
          },
          [](const std::string&, int32_t count) {
              return "xAP speech dropped: " + std::to_string(kWaitingLimit) + " waiting to be made (" +
                     std::to_string(count) + " dropped since the last such line)";
          }),
      worker_(loop_) {}

SpeechMaker::~SpeechMaker() = default;

bool SpeechMaker::Queue(const std::string& text, const std::string& voiceName, const std::string& path, Done done) {
    if (Waiting() >= kWaitingLimit) {
        drops_.Note("");
        return false;
    }
    ++unfinished_;
    worker_.Run([this, text, voiceName, path, done = std::move(done)]() mutable -> std::function<void()> {
        auto lines = std::make_shared<std::vector<SpeechLogLine>>();
        const bool written = MakeSpeechFile(text, voiceName, path, *lines);
        vb::Err().Clear();
        return [this, lines, written, done = std::move(done)] {
            --unfinished_;
            WriteSpeechLog(state_, *lines);
            if (done) done(written);
        };
    });
    return true;
}

void SpeechMaker::Handed(std::function<bool()> stillWaiting) {
    handed_.push_back({std::move(stillWaiting), loop_.now()});
}

bool SpeechMaker::Idle() const { return unfinished_ == 0; }

std::size_t SpeechMaker::Waiting() {
    const forms::Loop::TimePoint now = loop_.now();
    std::erase_if(handed_, [&](const HandedSpeech& h) { return now - h.since >= kHandedLimit || !h.stillWaiting(); });
    return unfinished_ + handed_.size();
}

SpeechMaker& XapSpeechMaker(PluginState& state) {
    std::unique_ptr<SpeechMaker>& maker = state.Part<SpeechMakerPart>().maker;
    if (!maker) maker = std::make_unique<SpeechMaker>(state);
    return *maker;
}

}  // namespace zephra
