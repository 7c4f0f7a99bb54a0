// Speech and WAV files for the appliance: the file is placed under the host's web folder
// (spoken there, or copied there from a network or drive path under a rotating name) and
// the appliance is told to fetch and play it, with a time-out that grows with the file.

#include <filesystem>
#include <optional>

#include "core/LogWriter.h"
#include "core/PluginNames.h"
#include "core/PluginState.h"
#include "core/ShareFiles.h"
#include "core/SpeechToWav.h"
#include "core/Zephra.h"
#include "core/ZephraStep.h"
#include "core/ZephraTexts.h"
#include "forms/Loop.h"
#include "vb/Err.h"
#include "vb/ErrorNumbers.h"
#include "vb/Strings.h"
#include "windows/FileSystemObject.h"
#include "windows/PathMap.h"

namespace zephra {

using namespace ztext;

namespace {

constexpr int32_t kWavTimeoutBase = 20000;

// What copying a WAV file from a share found: whether it was copied whole, the copy's playing
// time, and the error when it was not.
struct WavCopy {
    bool copied = false;
    int32_t seconds = 0;
    std::optional<vb::ErrObject> error;
};

// Copies the file (a regular file only: a pipe would hold the copy) and measures the copy; runs
// off the loop and touches nothing of the plug-in. A copy not made whole is removed.
WavCopy CopyWav(const std::string& file, const std::string& copy) {
    WavCopy done;
    windows::FileSystemObject fso;
    const bool copied = vb::Try([&] {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(windows::MapPath(file).native, ec)) vb::raise(vb::errors::FileNotFound);
        fso.CopyFile(file, copy, true);
    });
    if (!copied) {
        done.error = vb::Err();
        vb::Try([&] {
            if (fso.FileExists(copy)) fso.DeleteFile(copy, true);
        });
        vb::Err().Clear();
        return done;
    }
    done.copied = true;
    vb::Try([&] { done.seconds = WavSeconds(copy); });
    vb::Err().Clear();
    return done;
}

// Measures a WAV file below the HTML folder; runs off the loop. It is sent whatever the measure
// found: one that cannot be read gets the shortest time-out.
WavCopy MeasuredWav(const std::string& path) {
    const WavMeasure measured = MeasureWav(path);
    return {true, measured.seconds, measured.error};
}

// The one line of a WAV whose share did not answer within the bound.
void TellSilentShare(homeseer::Host& hs, const std::string& name, const std::string& file) {
    vb::Try([&] {
        WriteLog(hs, std::string(kSource) + " " + name, std::string("Zephra ") + kLogSendWav + file + kShareSilent);
    });
}

}  // namespace

// The command is queued at once, in its place among the others, and waits there while the file is
// copied (`copy`: from a network path into the temporary folder) or measured off the loop,
// bounded: a share that stops answering holds only this appliance's queue, and only until the
// bound. A copy not made is refused; a file that could not be measured goes with the shortest
// time-out, as one of no length.
std::string Zephra::SendGatedWav(const std::string& file, const std::string& tag, bool copy) {
    std::string path;
    std::string command;
    Step(kLogSendWav, [&] {
        const std::string local = copy ? NextTempName(kWavExtension) : file;
        path = state_.Host().GetAppPath() +
               (copy ? std::string(kTempFolderPath) + local : kHtmlFolderPath + WebFolderWavName(local));
        command = kLoadWav + FetchAddress(WebFolderWavName(local));
    });
    if (command.empty()) return {};
    auto gate = std::make_shared<FileGate>();
    gate->command = command;
    gate->refusal = kRefusedFileNotCopied;
    NextGate_ = gate;
    std::string result;
    Step(kLogSendWav, [&] { result = AsyncCommand(command, kWavTimeoutBase, tag); });
    NextGate_.reset();
    if (result.empty()) return result;
    const std::string key = copy ? file : path;
    ShareFiles& share = ShareFilesOf(state_);
    // A look at the same file still stuck on its share: this one does not wait for it.
    if (share.Stuck(key)) {
        WavCopied(gate, !copy, 0);
        return result;
    }
    std::weak_ptr<Zephra> weak = Self();
    share.Run<WavCopy>(
        key, [file, path, copy] { return copy ? CopyWav(file, path) : MeasuredWav(path); },
        [weak, gate, key, path, copy](const std::optional<WavCopy>& done) {
            const std::shared_ptr<Zephra> zephra = weak.lock();
            if (!zephra) return;
            homeseer::Host& hs = zephra->state_.Host();
            if (!done) {
                TellSilentShare(hs, zephra->Name_, key);
            } else if (done->error) {
                vb::Err() = *done->error;
                if (copy) zephra->LogError(kLogSendWav);
                else vb::Try([&] { WriteLog(hs, kSource, "ComputeWavTime for " + path + " "); });
            }
            zephra->WavCopied(gate, done ? done->copied : !copy, done ? done->seconds : 0);
        });
    return result;
}

void Zephra::WavCopied(const std::shared_ptr<FileGate>& gate, bool copied, int32_t seconds) {
    FileReady(gate, copied, seconds * 1000 + kWavTimeoutBase);
}

// The file is ready (or not): a command held for it goes now; one still queued goes when reached.
void Zephra::FileReady(const std::shared_ptr<FileGate>& gate, bool made, int32_t timeout) {
    gate->done = true;
    gate->copied = made;
    gate->timeout = timeout;
    if (CurrentGate_ != gate || !Waiting_) return;
    Waiting_ = false;
    SendTheCommand();
}

// The current command's file is not ready yet: the queue waits (the file's answer ends the wait).
// One that could not be copied is refused, and the queue goes on.
bool Zephra::HeldByGate() {
    if (!CurrentGate_) return false;
    if (!CurrentGate_->done) {
        Waiting_ = true;
        QueueIdle_ = false;
        return true;
    }
    const std::shared_ptr<FileGate> gate = std::move(CurrentGate_);
    CurrentGate_.reset();
    if (gate->copied) {
        if (gate->timeout > 0) CurrentTimeout_ = gate->timeout;
        return false;
    }
    NoteRefused(CurrentCommand_, gate->refusal ? gate->refusal : kRefusedFileNotCopied);
    ShowAppliedStates(CurrentShows_, false);
    Step(kLogSendTheCommand, [&] { DoNextCommand(); });
    return true;
}

std::string Zephra::TempName(int32_t counter, const std::string& extension) const {
    return kTempFilePrefix + vb::Replace(Name_, " ", "") + std::to_string(counter) + extension;
}

// The next of the ten rotating names of this appliance's temporary files.
std::string Zephra::NextTempName(const std::string& extension) {
    TempFileCounter_ = (TempFileCounter_ + 1) % 10;
    return TempName(TempFileCounter_, extension);
}

std::string Zephra::FreeSpeechName() {
    for (int32_t step = 1; step <= 10; ++step) {
        const int32_t counter = (TempFileCounter_ + step) % 10;
        const std::string name = TempName(counter, kWavExtension);
        if (HoldsFile(name) || SpeechesMade_.count(name) > 0) continue;
        TempFileCounter_ = counter;
        return name;
    }
    return {};
}

// A drive path the caller waits for (it answers "" for a file not copied whole) when it has a
// stack of its own; on the loop's own stack, as a network path, the command waits in the queue.
std::string Zephra::SendWav(const std::string& file, const std::string& tag) {
    // A network path, or a name below the HTML folder (which may be a share), is read off the loop.
    const bool shared = file.rfind("\\\\", 0) == 0;
    const bool bare = vb::InStr(file, "\\\\") == 0 && vb::InStr(file, ":") == 0;
    if (shared || bare || !forms::Loop::current().onCallerStack()) return SendGatedWav(file, tag, !bare);
    std::string result;
    std::string local;
    int32_t seconds = 0;
    bool copied = false;
    Step(kLogSendWav, [&] {
        local = NextTempName(kWavExtension);
        const std::string copy = state_.Host().GetAppPath() + kTempFolderPath + local;
        // The drive may be a share: copied off the loop, the caller alone waiting, at most the bound.
        ShareFiles& share = ShareFilesOf(state_);
        if (share.Stuck(file)) return;  // named already, when its look passed the bound
        const std::optional<WavCopy> done = share.Wait<WavCopy>(file, [file, copy] { return CopyWav(file, copy); });
        if (!done) return TellSilentShare(state_.Host(), Name_, file);
        if (done->error) vb::RaiseAgain(*done->error);
        copied = true;
        seconds = done->seconds;
    });
    // A file that could not be copied whole is not sent: the call answers "" and the log says why.
    if (!copied) {
        NoteRefused(kLoadWav + FetchAddress(kTempFolderUrl + local), kRefusedFileNotCopied);
        return result;
    }
    Step(kLogSendWav, [&] {
        result = AsyncCommand(kLoadWav + FetchAddress(WebFolderWavName(local)), seconds * 1000 + kWavTimeoutBase, tag);
    });
    return result;
}

void Zephra::MakingSpeech(const std::string& name, bool making) {
    if (making) SpeechesMade_.insert(name);
    else SpeechesMade_.erase(name);
}

std::string Zephra::TextToWav(const std::string& text) {
    std::string name;
    Step(kLogTextToWav, [&] {
        name = NextTempName(kWavExtension);
        if (!TextToWavFile(state_, text, name)) name.clear();  // not written: nothing to send
    });
    return name;
}

std::string Zephra::SendSpeak(const std::string& text, const std::string& tag) {
    const std::string file = TextToWav(text);
    return file.empty() ? std::string() : SendWav(file, tag);
}

std::string Zephra::Wav(const std::string& file, const std::string& tag) { return SendWav(file, tag); }

std::string Zephra::Speak(const std::string& text, const std::string& tag) { return SendSpeak(text, tag); }

int32_t Zephra::WavTime(const std::string& file) { return ComputeWavTime(state_, file); }

// The spoken file is measured where it was written, in the temporary folder.
int32_t Zephra::SpeakTime(const std::string& text) {
    const std::string file = TextToWav(text);
    if (file.empty()) return 0;
    return ComputeWavTime(state_, state_.Host().GetAppPath() + kTempFolderPath + file);
}

}  // namespace zephra
