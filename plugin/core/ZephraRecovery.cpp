// The command timer's tick: a page that got no answer in time (retry, next command, counted
// time-outs), the end of a pause or UDP delay, and the steps of a power cycle (power back
// on, the power-up wait, the end of the wait).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "core/LogWriter.h"
#include "core/PluginState.h"
#include "core/ShareFiles.h"
#include "core/StatusText.h"
#include "core/Zephra.h"
#include "core/ZephraStep.h"
#include "core/ZephraTexts.h"
#include "vb/CodePage.h"
#include "vb/Conversions.h"
#include "vb/Strings.h"
#include "windows/PathMap.h"

namespace zephra {

using namespace ztext;

namespace {

const char* BoolText(bool b) { return b ? "True" : "False"; }

constexpr int32_t kMinute = 60000;
constexpr int16_t kCountedTimeoutsBeforeCycle = 6;
constexpr int16_t kPowerCyclesBeforeGivingUp = 3;
// How much of the marker file is read: the appliance writes a word, not a book.
constexpr std::size_t kMarkerReadLimit = 65536;
constexpr const char* kNotBack = " Zephra did not come back after its power cycle: ";
// Power devices switched off for a cycle and not yet back on, each with its appliance's name:
// kept in a file of their own, so that a plug-in killed in a cycle finishes it at its next start.
constexpr const char* kCyclesFile = "dkvZephraPowerCycles.ini";
constexpr const char* kCyclesSection = "Power Cycles";
constexpr const char* kInterrupted = " Zephra power cycle interrupted by a restart: switching ";
constexpr const char* kInterruptedTail = " back on";
constexpr const char* kNoMarker = "no marker on the share within the power-up time";
constexpr const char* kNoAnswer = "no answer since the power came back";

int16_t Incremented(int16_t n) { return n < INT16_MAX ? static_cast<int16_t>(n + 1) : n; }
int16_t Decremented(int16_t n) { return n > INT16_MIN ? static_cast<int16_t>(n - 1) : n; }

// The marker file as a regular file of the share: none when it is something else (a pipe, a
// device) or cannot be read. Runs off the loop: a share that stops answering holds its thread.
std::optional<std::string> RegularMarkerPath(const std::string& marker) {
    const std::string path = windows::MapPath(marker).native;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return path;
}

// The marker file holds "BROWSER" (any case) once the appliance's browser is up.
bool MarkerSaysBrowser(const std::string& marker) {
    const std::optional<std::string> path = RegularMarkerPath(marker);
    if (!path) return false;
    const int fd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    std::string text(kMarkerReadLimit, '\0');
    std::size_t got = 0;
    for (ssize_t n = 1; n > 0 && got<text.size(); got += n> 0 ? static_cast<std::size_t>(n) : 0)
        n = ::read(fd, text.data() + got, text.size() - got);
    ::close(fd);
    text.resize(got);
    return vb::InStr(1, text, kMarkerBrowser, vb::CompareMethod::Text) > 0;
}

bool DeleteMarker(const std::string& marker) {
    const std::optional<std::string> path = RegularMarkerPath(marker);
    return path && ::unlink(path->c_str()) == 0;
}

}  // namespace

void Zephra::Timeout() {
    auto keepAlive = Self();  // a handler may release the object meanwhile
    Step(kLogTimeout, [&] {
        Debug("TimeoutCount=" + std::to_string(TimeoutCount_) +
              ", Timeout Value for This Command=" + std::to_string(CurrentTimeout_) +
              ", Command Was=" + CurrentCommand_ + ", Power Turnon Status=" + BoolText(PowerOffPending_) +
              ", Power Wait Status =" + BoolText(PowerCycleInProgress_) +
              ", PowerUpTime=" + std::to_string(state_.settings.PowerUpTime));
    });
    if (DisablePlugin_) return;
    if (PowerCycleInProgress_ && PowerOffPending_) {
        PowerOn();
    } else if (PowerCycleInProgress_) {
        PowerUpWait();
    } else if (QueuedPause_) {
        PauseTick();
    } else {
        CommandTimedOut();
    }
}

// The power goes off; it comes back at the command timer's tick after "PowerCycleTime" ms.
// Whatever the object was waiting for is over.
void Zephra::SwitchPowerOff(const char* logName) {
    Back_ = false;
    Waiting_ = false;
    QueuedPause_ = false;
    UDPSent_ = false;
    Step(logName, [&] { NoteCycleUnderWay(true); });
    Step(logName, [&] { hsExecX10(PowerDevice_, kOff); });
    PowerOffPending_ = true;
    PowerFollower_ = false;
    Step(logName, [&] { ArmTimer1(state_.settings.PowerCycleTime > 0 ? state_.settings.PowerCycleTime : 5000); });
    Step(logName, [&] { CycleSharers(); });
}

// The other appliances on this power device lose their power with this one: each goes through
// the cycle too, without switching the device itself.
void Zephra::CycleSharers() {
    for (const ZephraEntry& slot : state_.appliances.slots) {
        const std::shared_ptr<Zephra>& other = slot.Object;
        if (!other || other.get() == this || vb::UCase(other->PowerDevice_) != vb::UCase(PowerDevice_)) continue;
        other->FollowPowerCycle(Name_);
    }
}

// Powered off by another appliance's cycle: the request under way is lost with the power; the
// queue waits, as for a power command, until the power-up wait is over.
void Zephra::FollowPowerCycle(const std::string& leader) {
    if (!Timer1_ || DisablePlugin_) return;
    const int32_t dropped = !PowerCycleInProgress_ && !QueueIdle_ && !Waiting_ ? 1 : 0;
    PowerCycleInProgress_ = true;
    Back_ = false;
    Waiting_ = false;
    QueuedPause_ = false;
    UDPSent_ = false;
    isSpeaking_ = false;
    Step(kLogTimeout, [&] { NewBrowser(); });
    if (dropped) ShowAppliedStates(CurrentShows_, false);  // what the lost request asked for was not taken
    Step(kLogTimeout, [&] {
        WriteLog(state_.Host(), kSource,
                 Name_ + kPowerCycle + kCycleShared + leader + kCycleSharedDevice + PowerDevice_ + ": " +
                     std::to_string(dropped) + kCommandsDropped);
    });
    PowerOffPending_ = true;
    PowerFollower_ = true;
    Step(kLogTimeout, [&] { ArmTimer1(state_.settings.PowerCycleTime > 0 ? state_.settings.PowerCycleTime : 5000); });
}

// A full queue or six counted time-outs: the queue is emptied and the power cycled. An
// object without a command timer could not switch the power back on, and one without a power
// device has nothing to switch, so neither starts.
void Zephra::StartPowerCycle(const char* logName, const char* reason) {
    if (!Timer1_ || PowerDevice_.empty()) return;
    // What goes: the queued commands and the request under way, dropped with the browser.
    const int32_t dropped = static_cast<int32_t>(queue_.size()) - 1 + (QueueIdle_ ? 0 : 1);
    PowerCycleInProgress_ = true;
    Step(logName, [&] { ResetQueue(); });
    ShowAppliedStates(CurrentShows_, false);  // the queued commands went with the reset, this one too
    Step(logName, [&] { LogPowerCycle(reason, dropped); });
    SwitchPowerOff(logName);
}

void Zephra::LogPowerCycle(const char* reason, int32_t dropped) {
    WriteLog(state_.Host(), kSource, Name_ + kPowerCycle + reason + ": " + std::to_string(dropped) + kCommandsDropped);
}

// Power back on, once the last boot's marker is gone from the share (looked at off the loop,
// so that the new boot's marker is never the one removed).
void Zephra::PowerOn() {
    Step(kLogTimeout, [&] { StopTimer1(); });
    if (state_.settings.WindowsShare.empty()) return SwitchPowerOn(false);
    Step(kLogTimeout, [&] { OnShare(DeleteMarker, &Zephra::SwitchPowerOn); });
}

// The power-up wait runs its first part below a whole minute, then whole minutes,
// "PowerUpTime" + 5 ms in all.
void Zephra::SwitchPowerOn(bool) {
    if (!PowerCycleInProgress_ || !PowerOffPending_ || DisablePlugin_) return;
    const int32_t powerUpTime = std::max(state_.settings.PowerUpTime, 0);
    // The appliance whose cycle it is switches the power back on.
    if (!PowerFollower_) Step(kLogTimeout, [&] { hsExecX10(PowerDevice_, kOn); });
    if (!PowerFollower_) Step(kLogTimeout, [&] { NoteCycleUnderWay(false); });
    PowerFollower_ = false;
    Step(kLogTimeout, [&] { PowerUpMinutes_ = vb::CInt(vb::Variant(powerUpTime / kMinute + 1)); });
    PowerOffPending_ = false;
    Step(kLogTimeout, [&] { ArmTimer1(powerUpTime % kMinute + 5); });
    if (PolledSleep_ != 1 && PolledSleep_ != 2) PolledSleep_ = 1;
    // The host hands the value back as a device command: "always awake" must survive the cycle.
    Step(kLogTimeout, [&] { state_.Host().SetDeviceValue(DeviceCode(1), PolledSleep_); });
    Step(kLogTimeout, [&] { WriteDeviceTextUntested(DeviceCode(1), FormatStatus(state_, PolledSleep_ + 4)); });
    Step(kLogTimeout, [&] { WriteDeviceTextUntested(DeviceCode(2), FormatStatus(state_, 9)); });
}

void Zephra::NoteCycleUnderWay(bool underWay) {
    state_.Host().SaveIniSetting(kCyclesSection, PowerDevice_, underWay ? Name_ : "", kCyclesFile);
}

void Zephra::FinishInterruptedCycle() {
    if (PowerDevice_.empty() || !Timer1_ || DisablePlugin_) return;
    homeseer::Host& hs = state_.Host();
    if (!vb::equalsFolded(hs.GetIniSetting(kCyclesSection, PowerDevice_, "", kCyclesFile), Name_)) return;
    if (!PowerReportedOff()) {
        NoteCycleUnderWay(false);
        return;
    }
    WriteLog(hs, kSource, Name_ + kInterrupted + PowerDevice_ + kInterruptedTail);
    PowerCycleInProgress_ = true;
    PowerOffPending_ = true;
    PowerFollower_ = false;
    Back_ = false;
    Step(kLogTimeout, [&] { CycleSharers(); });
    PowerOn();
}

// The appliance answered, or its marker says its browser is up.
void Zephra::NoteBack() {
    Back_ = true;
    if (!NotBackTold_) return;
    NotBackTold_ = false;
    SleepStatus_ = true;
    if (!DeviceCode(1).empty()) WriteSleepDevices(Sleep_, true);
}

// A power cycle whose appliance has not come back: said once, and it is not shown awake.
void Zephra::NoteNotBack(const char* why) {
    SleepStatus_ = false;
    if (!DeviceCode(1).empty()) WriteSleepDevices(Sleep_, false);
    if (NotBackTold_) return;
    NotBackTold_ = true;
    WriteLog(state_.Host(), kSource, Name_ + kNotBack + why);
}

void Zephra::NoteGivenUp() {
    constexpr std::size_t kTagsKept = 32;
    if (CurrentTag_.empty()) return;
    GivenUp_.push_back(CurrentTag_);
    if (GivenUp_.size() > kTagsKept) GivenUp_.pop_front();
}

bool Zephra::GaveUp(const std::string& tag) const {
    return !tag.empty() && std::find(GivenUp_.begin(), GivenUp_.end(), tag) != GivenUp_.end();
}

// Runs `work` on the marker file off the loop, bounded (a share that has not answered by then
// answers false), the only share work of the appliance under way: a later call's answer
// supersedes an earlier one's. `then` takes the answer on the loop. While an earlier look at the
// marker is stuck on its share, the share is not looked at again and answers false at once.
void Zephra::OnShare(bool (*work)(const std::string& marker), void (Zephra::*then)(bool)) {
    const uint64_t look = ++ShareLook_;
    ShareFiles& share = ShareFilesOf(state_);
    if (share.Stuck(MarkerFile_)) {
        ShareLookPending_ = false;
        return (this->*then)(false);
    }
    ShareLookPending_ = true;
    std::weak_ptr<Zephra> weak = Self();
    share.Run<bool>(
        MarkerFile_, [work, marker = MarkerFile_] { return work(marker); },
        [weak, then, look](const std::optional<bool>& yes) {
            const std::shared_ptr<Zephra> zephra = weak.lock();
            if (!zephra || zephra->ShareLook_ != look) return;
            zephra->ShareLookPending_ = false;
            (zephra.get()->*then)(yes.value_or(false));
        });
}

// A minute of the power-up wait has passed: the wait goes on for its minutes, and ends early
// once the marker file says the browser is up. The share is looked at off the loop; while an
// earlier look is still unanswered (a share that stopped answering) it shows no marker.
void Zephra::PowerUpWait() {
    PowerUpMinutes_ = Decremented(PowerUpMinutes_);
    if (PowerUpMinutes_ <= 0) {
        EndPowerUpWait();
        return;
    }
    Step(kLogTimeout, [&] { ArmTimer1(kMinute); });
    if (state_.settings.WindowsShare.empty() || ShareLookPending_ || ShareFilesOf(state_).Stuck(MarkerFile_)) return;
    Step(kLogTimeout, [&] { OnShare(MarkerSaysBrowser, &Zephra::MarkerSaidBrowser); });
}

// The marker file's answer: when it says the browser is up, the power-up wait under way ends.
void Zephra::MarkerSaidBrowser(bool browser) {
    if (!browser || !PowerCycleInProgress_ || PowerOffPending_ || DisablePlugin_) return;
    NoteBack();
    PowerUpMinutes_ = 0;
    EndPowerUpWait();
}

// The appliance is up: its power-up state, then the default page or the slideshow, then
// the commands that waited. The page's commands queue behind those, so that none of them is
// sent while another request is still under way.
void Zephra::EndPowerUpWait() {
    PowerCycleInProgress_ = false;
    Step(kLogTimeout, [&] { SetPowerUpState(); });
    // With a share the marker says whether the appliance is up; without one, its first answer does.
    if (!Back_ && !state_.settings.WindowsShare.empty()) Step(kLogTimeout, [&] { NoteNotBack(kNoMarker); });
    Step(kLogTimeout, [&] { StopTimer1(); });
    QueueIdle_ = false;
    Step(kLogTimeout, [&] {
        if (!Slideshow_ || EnableSlideshow_ == 0) {
            if (!state_.settings.DefaultPushPage.empty()) PushFullScreenPage(state_.settings.DefaultPushPage, "");
        } else {
            ShowSlideshow("");
        }
    });
    Step(kLogTimeout, [&] { DoNextCommand(); });
}

// No answer in time (or the end of a pause or UDP delay). A counted time-out recreates the
// browser before the command is sent again or the next one goes, so that the request runs
// in the browser that is kept.
void Zephra::CommandTimedOut() {
    const bool pause = Waiting_;
    Waiting_ = false;
    Step(kLogTimeout, [&] { StopTimer1(); });
    if (UDPSent_) {
        UDPSent_ = false;
        Step(kLogTimeout, [&] { DoNextCommand(); });
        return;
    }
    const bool counted = !PowerDevice_.empty() && state_.settings.noResponseAction;
    if (counted) {
        TimeoutCount_ = Incremented(TimeoutCount_);
        Step(kLogTimeout, [&] { NewBrowser(); });
    }
    RetriesLeft_ = Decremented(RetriesLeft_);
    if (RetriesLeft_ > 0) {
        Step(kLogTimeout, [&] { SendTheCommand(); });
    } else {
        if (CurrentCommand_.rfind(kLoadWav, 0) == 0) isSpeaking_ = false;  // the speech is given up
        // A request given up before it went is dropped, its name lookup too: it must not reach the
        // appliance later. One already sent is read on: its answer tells what the appliance took.
        if (!pause && IEObj_) IEObj_->Stop();
        if (!pause) NoteGivenUp();
        if (!pause && !Back_) Step(kLogTimeout, [&] { NoteNotBack(kNoAnswer); });
        if (!pause) GiveUpCommand();
        Step(kLogTimeout, [&] { DoNextCommand(); });
    }
    if (!counted || TimeoutCount_ < kCountedTimeoutsBeforeCycle) return;
    PowerCycleCount_ = Incremented(PowerCycleCount_);
    if (PowerCycleCount_ < kPowerCyclesBeforeGivingUp) {
        StartPowerCycle(kLogTimeout, kCycleTimeouts);
    } else if (PowerCycleCount_ == kPowerCyclesBeforeGivingUp) {
        const PanelValues dropped = QueuedShows(true);
        EmptyQueue();
        Step(kLogTimeout, [&] { ResetQueue(); });
        Step(kLogTimeout, [&] { StopTimer1(); });  // the request under way went with the browser
        ShowAppliedStates(dropped, false);
        QueueIdle_ = true;
        Step(kLogTimeout, [&] { WriteLog(state_.Host(), kSource, Name_ + kGivenUp); });
    } else {
        PowerCycleCount_ = kPowerCyclesBeforeGivingUp + 1;
    }
}

}  // namespace zephra
