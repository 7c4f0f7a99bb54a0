// Which output the sound library plays through: the installed one (tests), else the one the
// environment variable ZEPHRA_AUDIO_SINK names, chosen once per process.
#include "SoundBackend.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace qnx::sound {

namespace {

constexpr const char *kUnknownSink = "; name one of null, null:fast, wav:FILE, alsa:DEVICE\n";
constexpr const char *kNoDevice = "%s: no sound device; name an output there (null, wav:FILE, alsa:DEVICE)\n";

std::mutex g_mutex;
std::shared_ptr<Sink> g_installed;
std::shared_ptr<Sink> g_fromEnvironment;

std::shared_ptr<Sink> SinkFromEnvironment()
{
    const char *value = std::getenv(kSinkVariable);
    const SinkName name = ReadSinkName(value);
    switch (name.kind) {
    case SinkName::Kind::Unset:
        if (AlsaCardExists())
            return MakeAlsaSink("default");
        // Without a device nothing can be heard: every play fails, said once.
        std::fprintf(stderr, kNoDevice, kSinkVariable);
        return MakeNoDeviceSink();
    case SinkName::Kind::Null: return MakeNullSink(true);
    case SinkName::Kind::NullFast: return MakeNullSink(false);
    case SinkName::Kind::Alsa: return MakeAlsaSink(name.argument);
    case SinkName::Kind::Wav: return MakeWavSink(name.argument);
    case SinkName::Kind::Unknown: break;
    }
    // An output that cannot be had plays nowhere: every play fails, and the player says so.
    std::fputs(UnknownSinkLine(value).c_str(), stderr);
    return MakeNoDeviceSink();
}

}  // namespace

SinkName ReadSinkName(const char *value)
{
    if (!value || !*value)
        return {};
    const std::string_view choice(value);
    if (choice == "null")
        return {SinkName::Kind::Null, ""};
    if (choice == "null:fast")
        return {SinkName::Kind::NullFast, ""};
    if (choice == "alsa")
        return {SinkName::Kind::Alsa, "default"};
    if (choice.starts_with("alsa:") && choice.size() > 5)
        return {SinkName::Kind::Alsa, std::string(choice.substr(5))};
    if (choice.starts_with("wav:") && choice.size() > 4)
        return {SinkName::Kind::Wav, std::string(choice.substr(4))};
    return {SinkName::Kind::Unknown, std::string(choice)};
}

std::string UnknownSinkLine(const char *value)
{
    return std::string(kSinkVariable) + ": unknown output '" + (value ? value : "") + "'" + kUnknownSink;
}

std::shared_ptr<Sink> CurrentSink()
{
    std::lock_guard lock(g_mutex);
    if (g_installed)
        return g_installed;
    if (!g_fromEnvironment)
        g_fromEnvironment = SinkFromEnvironment();
    return g_fromEnvironment;
}

void InstallSink(std::shared_ptr<Sink> sink)
{
    std::lock_guard lock(g_mutex);
    g_installed = std::move(sink);
}

}  // namespace qnx::sound
