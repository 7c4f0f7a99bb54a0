#pragma once
// Speech to WAV: the appliances have a speaker but no speech engine, so the plug-in speaks a
// text into a 22 050 Hz 16-bit mono WAV file in the folder the host's web server publishes
// ("\HTML\ZephraTemp\"), and the appliance fetches and plays it. Every routine logs its own
// failures (source "dkvZephra") and goes on; nothing is raised to the caller. A speech that was
// not written whole (a full disk) is told by the result and its file removed, so that no
// appliance is sent a broken file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vb/Err.h"

namespace zephra {

class PluginState;

// Speaks `text` into application folder & "\HTML\ZephraTemp\" & `fileName` with the voice
// of the setting "T2WVoice" (section "T2W"), read afresh at each call.
// True when the file was written whole.
bool TextToWavFile(PluginState& state, const std::string& text, const std::string& fileName);
// What TextToWavFile does before the speech is made: the voice read afresh into the settings,
// and the file's path; none when the path could not be had (logged).
std::optional<std::string> SpeechPath(PluginState& state, const std::string& fileName);
// Speaks `text` into the file at `path` with the installed voice whose description is
// `voiceName` (any letter case); the engine's default voice when none matches. A caller on a
// stack of its own alone waits while it is made off the loop, and gets false for a folder that
// did not answer within the share's bound (logged with the path).
// True when the file was written whole.
bool SpeakToFile(PluginState& state, const std::string& text, const std::string& voiceName, const std::string& path);
// A log line of a speech made off the loop's thread, written to the log once back on it.
struct SpeechLogLine {
    std::string source;
    std::string text;
    std::string once;  // when given, the line is written only the first time for this key
};
// The most of a text that is spoken (about two minutes of speech, a file of some 5 MB): a
// longer text, from a script or the network, is cut there with a log line, so that one text
// cannot make a file the appliance would refuse while the plug-in waits for it.
constexpr std::size_t kSpeechTextLimit = 2000;

// SpeakToFile without the plug-in state: usable on any thread; what SpeakToFile would log is
// added to `lines` instead.
bool MakeSpeechFile(const std::string& text, const std::string& voiceName, const std::string& path,
                    std::vector<SpeechLogLine>& lines);
// Writes the lines to the host's log.
void WriteSpeechLog(PluginState& state, const std::vector<SpeechLogLine>& lines);
// The place below the host's web folder of a bare WAV name: the plug-in's temporary speech files
// ("ZephraTempFile" names) lie in its "ZephraTemp/" folder, any other name in the folder itself.
std::string WebFolderWavName(const std::string& name);
// Playing time of a WAV file in whole seconds (halves to even), from its own RIFF header, or from
// its size at 15667 bytes a second when it has no readable header; 0 for "" or a missing file. A name
// without "\" lies below the application folder's "\HTML\", where WebFolderWavName places it.
int32_t ComputeWavTime(PluginState& state, const std::string& file);
// The same for a Windows path, without the plug-in state (any thread); raises what the file's
// reading raises. Only a regular file is read; anything else counts as missing.
int32_t WavSeconds(const std::string& path);
// WavSeconds where the caller stands (off the loop), with the error that ended the reading.
struct WavMeasure {
    int32_t seconds = 0;
    std::optional<vb::ErrObject> error;
};
WavMeasure MeasureWav(const std::string& path);

}  // namespace zephra
