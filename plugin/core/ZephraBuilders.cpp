// Commands built for the appliance: sleep states, the browser's full-screen toggle, pushed
// pages, pauses, power cycles and the client program's commands.

#include <cctype>

#include "core/LogWriter.h"
#include "core/PluginState.h"
#include "core/SettingsTable.h"
#include "core/StatusText.h"
#include "core/UrlPath.h"
#include "core/Zephra.h"
#include "core/ZephraStep.h"
#include "core/ZephraTexts.h"
#include "vb/Conversions.h"
#include "vb/DateTime.h"
#include "vb/PercentEncode.h"
#include "vb/Strings.h"

namespace zephra {

using namespace ztext;

namespace {

constexpr int32_t kCommandTimeout = 5000;
constexpr int32_t kPushTimeout = 20000;

struct SleepCommand {
    std::string page;
    std::string datagram;
};

}  // namespace

std::string Zephra::SleepControl(const std::string& state, const std::string& tag) {
    std::string result;
    Step(kLogSleepControl, [&] {
        const std::string s = vb::LCase(state);
        // A state the appliance does not know would send an empty command and show a
        // state it is not in.
        if (s != kSleepState && s != kAwakeState && s != kAlwaysAwakeState && s != kPowerCycleState &&
            s != kToggleState) {
            WriteLog(state_.Host(), std::string(kSource) + " " + Name_, kUnknownSleepState + state);
            ++RefusedUnlogged_;  // said by the line above
            return;
        }
        // Without a power device there is nothing to cycle, as in CyclePower.
        if (s == kPowerCycleState && PowerDevice_.empty()) return Refuse(kPower, kRefusedNoPowerDevice);
        SleepCommand command;
        int16_t sleep = 0;
        if (s == kSleepState) {
            command = {kScreenSleep, kScreenOffCmd};
        } else if (s == kAwakeState || s == kAlwaysAwakeState) {
            command = {kScreenAwake, kScreenOnCmd};
            sleep = s == kAwakeState ? 1 : 2;
        } else if (s == kPowerCycleState) {
            command = {kPower, kPower};
            sleep = 3;
        } else if (s == kToggleState) {
            command = {kScreenToggle, kScreenToggle};
            sleep = SleepStatus_ ? 0 : 1;
        }
        const bool datagram = UseDatagrams();
        result = QueueShowing(datagram ? command.datagram : command.page, kCommandTimeout, tag,
                              {{PanelKind::Sleep, std::to_string(sleep)}});
    });
    return result;
}

std::string Zephra::ToggleBrowserControl(const std::string& tag) {
    std::string result;
    Step(kLogToggleBrowserControl, [&] {
        result = QueueShowing(kFullScreenToggle, kCommandTimeout, tag,
                              {{PanelKind::Browser, BrowserFullScreen_ ? "0" : "1"}});
    });
    return result;
}

// "HomeseerIP" and the port of the web server that serves the appliances' pages.
std::string Zephra::ServerAddress() const {
    const ZephraSettings& s = state_.settings;
    return s.HomeseerIP + ":" + settings::AppliancePort(s);
}

std::string Zephra::UrlPath(const std::string& page) { return UrlEncodedPath(page); }

// The address of a file below the HTML folder as a command carries it to the appliance: the
// appliance decodes its command's query once before it fetches, so the path's escapes are
// escaped once more.
std::string Zephra::FetchAddress(const std::string& path) const {
    return ServerAddress() + "/" + vb::Replace(UrlPath(path), "%", "%25");
}

// An address of any web server ("host/path") as a command carries it: written as a URL (a blank,
// a line break or a byte no URL holds escaped; its own marks and escapes kept), then escaped once
// more, as FetchAddress does, for the appliance's one decoding of its command's query, so that a
// "&", "#" or "%" of the address reaches the appliance as part of it.
std::string Zephra::CarriedAddress(const std::string& address) {
    return vb::PercentEncoded(vb::PercentEncoded(address, vb::kUrlMarks), ":/");
}

// A page in the appliance's browser: woken first unless always awake; the page and the
// browser's mode are shown once the page is queued.
std::string Zephra::PushShowing(const std::string& address, const std::string& tag, const PanelValues& shows) {
    if (Sleep() != kAlwaysAwakeState) SleepControl(kAwakeState, tag);
    return QueueShowing(kGotoUrl + address, kPushTimeout, tag, shows);
}

std::string Zephra::PushPageShowing(const std::string& page, const std::string& tag, const PanelValues& shows) {
    std::string result;
    Step(kLogSendPushPage, [&] {
        result = PushShowing(FetchAddress(page), tag, shows);
        if (!result.empty() && page != kSlideshowPage) Slideshow_ = false;
        Debug("PushPageTag=" + tag);
    });
    return result;
}

std::string Zephra::SendPushPage(const std::string& page, const std::string& tag) {
    return PushPageShowing(page, tag, {{PanelKind::Browser, "0"}, {PanelKind::Display, page, page}});
}

std::string Zephra::SendPushIISPage(const std::string& address, const std::string& tag) {
    std::string result;
    Step(kLogSendPushIISPage, [&] {
        result = PushShowing(CarriedAddress(address), tag,
                             {{PanelKind::Browser, "0"}, {PanelKind::Display, address, address}});
    });
    return result;
}

std::string Zephra::PushFullScreenPage(const std::string& page, const std::string& tag) {
    SendPushPage(page, tag);
    Waitsecs(state_.settings.PushDelay);
    return ToggleBrowserControl(tag);
}

void Zephra::ShowSlideshow(const std::string&) {
    if (EnableSlideshow_ == 0) return Refuse(kSlideshowPage, kRefusedNoSlideGroup);
    Slideshow_ = true;
    std::string pushed = PushFullScreenPage(kSlideshowPage, "");
    // A refused push (no tag) shows no slideshow.
    LetSlideshow(!pushed.empty() && vb::CBool(vb::Variant(pushed)));
}

std::string Zephra::SetWaitsecs(int16_t seconds, const std::string& tag) {
    const int32_t twice = 2 * int32_t{seconds};
    if (twice > INT16_MAX || twice < INT16_MIN) vb::raise(vb::errors::Overflow);
    return AsyncCommand(std::string(kWaitSecs) + " " + std::to_string(seconds), twice, tag);
}

void Zephra::Waitsecs(int16_t seconds) { SetWaitsecs(seconds, ""); }

std::string Zephra::CyclePower(const std::string& tag) {
    if (PowerDevice_.empty()) {
        Refuse(kPower, kRefusedNoPowerDevice);
        return {};
    }
    return AsyncCommand(kPower, kCommandTimeout, tag);
}

std::string Zephra::Execute(const std::string& command, const std::string& tag) {
    return AsyncCommand(kExecute + command, kCommandTimeout, tag);
}

namespace {

// A part of a client-program command keeps its own "~" apart from the one between the parts.
constexpr const char* kPercent = "%";
constexpr const char* kPercentEscape = "%25";
constexpr const char* kSeparatorEscape = "%7E";

std::string EscapedPart(const std::string& part) {
    return vb::Replace(vb::Replace(part, kPercent, kPercentEscape), kPartSeparator, kSeparatorEscape);
}

std::string PartOf(const std::string& escaped) {
    return vb::Replace(vb::Replace(escaped, kSeparatorEscape, kPartSeparator), kPercentEscape, kPercent);
}

}  // namespace

std::string Zephra::JoinParts(const std::string& first, const std::string& second) {
    return EscapedPart(first) + kPartSeparator + EscapedPart(second);
}

std::optional<std::pair<std::string, std::string>> Zephra::SplitParts(const std::string& joined) {
    const std::size_t separator = joined.find(kPartSeparator);
    if (separator == std::string::npos) return std::nullopt;
    return std::pair{PartOf(joined.substr(0, separator)), PartOf(joined.substr(separator + 1))};
}

std::string Zephra::SendUDPCommand(const std::string& name, const std::string& argument, const std::string& tag) {
    return AsyncCommand(kSendCmd + JoinParts(name, argument), kCommandTimeout, tag);
}

std::string Zephra::SendUDPCID(const std::string& line1, const std::string& line2, const std::string& tag) {
    return AsyncCommand(kSendCid + JoinParts(line1, line2), kCommandTimeout, tag);
}

std::string Zephra::SetSleep(const std::string& state, const std::string& tag) { return SleepControl(state, tag); }

std::string Zephra::Sleep() const {
    switch (Sleep_) {
    case 2: return kAlwaysAwakeState;
    case 1: return kAwakeState;
    case 3: return kPowerCycleState;
    default: return kSleepState;
    }
}

std::string Zephra::ToggleBrowserFullScreen(const std::string& tag) { return ToggleBrowserControl(tag); }

std::string Zephra::PushPage(const std::string& page, const std::string& tag) { return SendPushPage(page, tag); }

std::string Zephra::PushIISPage(const std::string& page, const std::string& tag) { return SendPushIISPage(page, tag); }

void Zephra::LetPush(const std::string& page) { SendPushPage(page, ""); }

void Zephra::LetSleep(const std::string& state) { SleepControl(state, ""); }

}  // namespace zephra
