// Commands for the appliance's panel: its two LEDs, the backlight, the sounds and their
// volume, and the master volume; and the states the plug-in shows for every command: each is
// shown once its command is queued, and what the appliance last took is kept, so that a command
// given up or dropped leaves the state the appliance has.

#include <algorithm>
#include <utility>

#include "core/ActionTable.h"
#include "core/LogWriter.h"
#include "core/PluginState.h"
#include "core/StatusText.h"
#include "core/Zephra.h"
#include "core/ZephraStep.h"
#include "core/ZephraTexts.h"
#include "vb/Conversions.h"
#include "vb/DateTime.h"
#include "vb/Error.h"
#include "vb/ErrorNumbers.h"
#include "vb/Strings.h"

namespace zephra {

using namespace ztext;

namespace {

constexpr int32_t kCommandTimeout = 5000;
constexpr int kTopLedBase = 10;
constexpr int kMailLedBase = 13;
constexpr int kFirstSound = 18;
constexpr int kFirstSoundsVolume = 37;
constexpr int kFirstVolume = 42;
constexpr int16_t kLastSound = 18;
constexpr int16_t kHighestLevel = 100;

// A sound or level the appliance has not got is the caller's error, raised before anything
// is shown or sent.
void CheckRange(int16_t value, int16_t highest) {
    if (value < 0 || value > highest) vb::raise(vb::errors::InvalidProcedureCall);
}

std::string Bit(bool on) { return on ? "1" : "0"; }

}  // namespace

// The datagram form is used for a client program that subscribed, when the setting says so.
bool Zephra::UseDatagrams() {
    return state_.settings.UseZephraServer && state_.services.IsRegisteredClient(state_, IP_);
}

std::string Zephra::LED(const std::string& which, const std::string& ledState, const std::string& tag) {
    std::string result;
    Step(kLogLED, [&] {
        const std::string lowered = vb::LCase(ledState);
        std::string code = "1";
        std::string word = kOn;
        if (vb::InStr(lowered, kBlink) > 0) {
            code = "2";
            word = kBlink;
        } else if (vb::InStr(lowered, kOff) > 0) {
            code = "0";
            word = kOff;
        }
        std::string command;
        if (UseDatagrams()) command = (which == kTopWhich ? kTopLed : kMailLed) + word;
        else command = kLedPage + which + code;
        const PanelKind kind = which == kTopWhich ? PanelKind::TopLed : PanelKind::MailLed;
        result = QueueShowing(command, kCommandTimeout, tag, {{kind, ledState}});
        MotionStartTime_ = vb::Now();
    });
    return result;
}

// The LED device shows off, on or blink; a state that is not one of these words shows off.
void Zephra::SetLEDStatus(const std::string& code, const std::string& ledState, int base) {
    Step(kLogSetLEDStatus, [&] {
        const std::string lowered = vb::LCase(ledState);
        const int offset = lowered == kBlink ? 2 : lowered == kOn ? 1 : 0;
        WriteDeviceText(code, FormatStatus(state_, base + offset));
    });
}

std::string Zephra::BacklightPower(const std::string& lightState, const std::string& tag) {
    std::string result;
    Step(kLogBacklightPower, [&] {
        const bool on = vb::LCase(lightState) == kOn;
        const char* command = on ? kBacklightOn : kBacklightOff;
        // An appliance asleep has its backlight off, whatever is asked.
        if (!SleepStatus_) return Refuse(command, kRefusedAsleep);
        result = QueueShowing(command, kCommandTimeout, tag, {{PanelKind::Backlight, on ? kOn : kOff}});
    });
    return result;
}

std::string Zephra::SendSoundCommand(int16_t number, const std::string& tag) {
    CheckRange(number, kLastSound);
    const std::string n = std::to_string(number);
    return QueueShowing(UseDatagrams() ? kBeepCmd + n : kSoundPage + n, kCommandTimeout, tag, {{PanelKind::Sounds, n}});
}

std::string Zephra::SendSoundsVolumeCommand(int16_t level, const std::string& tag) {
    CheckRange(level, kHighestLevel);
    std::string result;
    Step(kLogSoundsVolume, [&] {
        const std::string n = std::to_string(level);
        result = QueueShowing(kSoundsVolumePage + n, kCommandTimeout, tag, {{PanelKind::SoundsVolume, n}});
    });
    return result;
}

std::string Zephra::SetVolumeControl(int16_t level, const std::string& tag) {
    CheckRange(level, kHighestLevel);
    std::string result;
    Step(kLogSetVolumeControl, [&] {
        const std::string n = std::to_string(level);
        result = QueueShowing(kVolumePage + n, kCommandTimeout, tag, {{PanelKind::Volume, n}});
    });
    return result;
}

// --- States shown --------------------------------------------------------------------------

Zephra::PanelValue Zephra::PanelValueNow(PanelKind kind) const {
    switch (kind) {
    case PanelKind::MailLed: return {kind, MailLED_};
    case PanelKind::TopLed: return {kind, TopLED_};
    case PanelKind::Backlight: return {kind, Backlight_ ? kOn : kOff};
    case PanelKind::Sounds: return {kind, std::to_string(Sounds_)};
    case PanelKind::SoundsVolume: return {kind, std::to_string(SoundsVolume_)};
    case PanelKind::Volume:
        // Not known: what its device shows, which the device keeps.
        return {kind, std::to_string(Volume_),
                Volume_ >= 0 || DeviceCode(8).empty() ? std::string() : state_.Host().DeviceString(DeviceCode(8))};
    case PanelKind::Sleep: return {kind, std::to_string(Sleep_)};
    case PanelKind::Browser: return {kind, Bit(BrowserFullScreen_)};
    case PanelKind::Display:
        return {kind, Push_, DeviceCode(0).empty() ? std::string() : state_.Host().DeviceString(DeviceCode(0))};
    }
    return {kind};
}

// Before a state is shown anew: the one shown now stands for what the appliance has, unless
// commands of that state are still on their way.
void Zephra::KeepApplied(PanelKind kind) { Applied_.try_emplace(kind, PanelValueNow(kind)); }

// The command is queued (or sent) before its states are shown: a command refused shows nothing.
std::string Zephra::QueueShowing(const std::string& command, int32_t timeoutMs, const std::string& tag,
                                 const PanelValues& shows) {
    for (const PanelValue& shown : shows) KeepApplied(shown.kind);
    const std::string result = AsyncCommand(command, timeoutMs, tag, shows);
    if (result.empty()) return result;
    for (const PanelValue& shown : shows) ShowPanelValue(shown);
    return result;
}

// The appliance took a command: its states are what it has, and are shown unless a later
// command of the same state is still queued (an answer that comes after its command was given
// up shows what the appliance did after all).
void Zephra::NoteApplied(const PanelValues& shows) {
    for (const PanelValue& shown : shows) Applied_.insert_or_assign(shown.kind, shown);
    ShowAppliedStates(shows, false);
}

void Zephra::ShowPanelValue(const PanelValue& shown) {
    const std::string& value = shown.value;
    const auto level = static_cast<int16_t>(vb::IsNumeric(vb::Variant(value)) ? vb::CInt(vb::Variant(value)) : 0);
    const std::string percent = std::to_string(level) + "%";
    switch (shown.kind) {
    case PanelKind::MailLed:
        MailLED_ = value;
        SetLEDStatus(DeviceCode(4), value, kMailLedBase);
        break;
    case PanelKind::TopLed:
        TopLED_ = value;
        SetLEDStatus(DeviceCode(3), value, kTopLedBase);
        break;
    case PanelKind::Backlight:
        Backlight_ = value == kOn;
        WriteDeviceText(DeviceCode(2), FormatStatus(state_, Backlight_ ? 9 : 8));
        break;
    case PanelKind::Sounds:
        Sounds_ = level;
        WriteDeviceText(DeviceCode(6), FormatStatus(state_, level + kFirstSound));
        break;
    case PanelKind::SoundsVolume:
        SoundsVolume_ = level;
        WriteDeviceText(DeviceCode(7), FormatValue(state_, DetermineVolumeIcon(level) + kFirstSoundsVolume, percent));
        break;
    case PanelKind::Volume:
        Volume_ = level;
        // Not known (-1): the device shows again what it showed then.
        WriteDeviceText(DeviceCode(8), level >= 0
                                           ? FormatValue(state_, DetermineVolumeIcon(level) + kFirstVolume, percent)
                                           : shown.text);
        break;
    case PanelKind::Sleep:
        // Asleep or awake, and the backlight device with it.
        Sleep_ = level;
        SleepStatus_ = Sleep_ != 0;
        if (!DeviceCode(1).empty()) WriteSleepDevices(Sleep_, SleepStatus_);
        break;
    case PanelKind::Browser:
        BrowserFullScreen_ = value == Bit(true);
        WriteDeviceText(DeviceCode(5), FormatStatus(state_, BrowserFullScreen_ ? 17 : 16));
        break;
    case PanelKind::Display:
        Push_ = value;
        WriteDeviceText(DeviceCode(0), shown.text);
        break;
    }
}

// The states the queued commands show, and those of the command under way `withCurrent`.
Zephra::PanelValues Zephra::QueuedShows(bool withCurrent) const {
    PanelValues shows = withCurrent ? CurrentShows_ : PanelValues();
    for (auto entry = queue_.begin() + 1; entry != queue_.end(); ++entry)
        shows.insert(shows.end(), entry->Shows.begin(), entry->Shows.end());
    return shows;
}

// Each state of `settled` (the commands answered, given up or dropped) shows what its last command
// still on its way asks for (the last queued, else the one under way while `currentStillComing`),
// or, when there is none, what the appliance last took.
void Zephra::ShowAppliedStates(const PanelValues& settled, bool currentStillComing) {
    auto lastAsked = [](const PanelValues& values, PanelKind kind, const PanelValue*& found) {
        for (const PanelValue& v : values)
            if (v.kind == kind) found = &v;
    };
    for (const auto& [kind, applied] : Applied_) {
        const PanelValue* settling = nullptr;
        lastAsked(settled, kind, settling);
        if (!settling) continue;
        const PanelValue* target = &applied;
        if (currentStillComing) lastAsked(CurrentShows_, kind, target);
        for (auto entry = queue_.begin() + 1; entry != queue_.end(); ++entry) lastAsked(entry->Shows, kind, target);
        if (PanelValueNow(kind) == *target) continue;
        const PanelValue shown = *target;
        Step(kLogTimeout, [&] { ShowPanelValue(shown); });
    }
}

// The request under way got no answer after its retries: said in the log, and the states it
// asked for are no longer shown unless a later command of that state is still queued.
void Zephra::GiveUpCommand() {
    Step(kLogTimeout, [&] {
        const int32_t tries = std::max<int32_t>(state_.settings.CommandRetries, 1);
        WriteLog(state_.Host(), kSource,
                 Name_ + kGaveUp + CurrentCommand_ + kGaveUpAfter + std::to_string(tries) +
                     (tries == 1 ? kGaveUpTry : kGaveUpTries));
    });
    ShowAppliedStates(CurrentShows_, false);
}

// A command refused before it was queued: said in the log (counted at a bounded rate), and
// counted, so that the caller's answer says it was not served.
void Zephra::Refuse(const std::string& command, const char* reason) { NoteRefused(command, reason); }

// --- Members -------------------------------------------------------------------------------

std::string Zephra::Backlight() const { return std::string(StatusTextTable[Backlight_ ? 9 : 8]); }
void Zephra::LetBacklight(const std::string& value) { BacklightPower(value, ""); }
std::string Zephra::SetBacklight(const std::string& value, const std::string& tag) {
    return BacklightPower(value, tag);
}

void Zephra::LetMailLED(const std::string& value) { SetMailLED(value, ""); }
std::string Zephra::SetMailLED(const std::string& value, const std::string& tag) { return LED(kMailWhich, value, tag); }

void Zephra::LetTopLED(const std::string& value) { SetTopLED(value, ""); }
std::string Zephra::SetTopLED(const std::string& value, const std::string& tag) { return LED(kTopWhich, value, tag); }

void Zephra::LetSounds(int16_t number) { SendSoundCommand(number, ""); }
std::string Zephra::SetSounds(int16_t number, const std::string& tag) { return SendSoundCommand(number, tag); }

void Zephra::LetSoundsVolume(int16_t level) { SendSoundsVolumeCommand(level, ""); }
std::string Zephra::SetSoundsVolume(int16_t level, const std::string& tag) {
    return SendSoundsVolumeCommand(level, tag);
}

std::string Zephra::SetVolume(int16_t level, const std::string& tag) { return SetVolumeControl(level, tag); }
void Zephra::LetVolume(int16_t level) { SetVolumeControl(level, ""); }

}  // namespace zephra
