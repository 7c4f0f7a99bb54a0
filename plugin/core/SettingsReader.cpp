#include "core/SettingsReader.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ApplianceList.h"
#include "core/BuildFileList.h"
#include "core/FetchAddressNotice.h"
#include "core/HomeSeerDevices.h"
#include "core/Housekeeping.h"
#include "core/LogWriter.h"
#include "core/PluginNames.h"
#include "core/PluginState.h"
#include "core/QueueTimer.h"
#include "core/SettingsTable.h"
#include "core/ShareFiles.h"
#include "core/TimerPool.h"
#include "core/WebServerState.h"
#include "core/Zephra.h"
#include "vb/Conversions.h"
#include "vb/Err.h"
#include "vb/Strings.h"
#include "windows/FileSystemObject.h"

namespace zephra {

namespace {

using zephra::kSource;
constexpr const char* kDebugSource = "dkvZephra Debug";
constexpr const char* kTag = "InitZephraUtilities ";
constexpr const char* kHtmlFolder = "\\HTML";
constexpr const char* kDebugFile = "\\Data\\dkvZephra\\dkvZephra_TCPServerDebug.txt";
constexpr const char* kStartupFirst = "InitUtilities";
constexpr const char* kStartupLogUnwritten =
    "the start-up log Data\\dkvZephra\\StartupLog.txt could not be written whole: ";
constexpr const char* kStartupSecond = "170";
constexpr const char* kNoSlideshowPath = "Slideshow path has not been specified";
constexpr const char* kStatusPageOff =
    "The plug-in's web server and its status page are off; to turn them on, give \"ServerPort\" a port number "
    "and \"TCPServerOption\" any value but 1 in Config/dkvZephraUtilities.ini, then reload the settings";
constexpr const char* kSlideshowPathMissing = "Slideshow path ";
constexpr const char* kDoesNotExist = " does not exist";
constexpr const char* kGroupMissing = "Slideshow Group ";
constexpr const char* kFileOrFolder = " file or folder ";
constexpr const char* kComplete = "User Configuration Setup Initialization Complete";
constexpr const char* kCrLf = "\r\n";

constexpr int32_t kHousekeepingInterval = 60000;
// Passes of asking before the reading: a second finds what a settings change made while the
// first's looks were waited for in loop time asks anew.
constexpr int kAskingPasses = 3;

// Whether a path is a folder or a file, looked at off the loop.
struct PathThere {
    bool folder = false;
    bool file = false;
};

// A slideshow file or folder as looked at off the loop: whether it is there, and the pictures of
// its tree when it was to be listed.
struct SlideFolder {
    bool exists = false;
    std::vector<FolderListing> listed;
    std::optional<vb::ErrObject> unread;  // the listing raised
};

// Looks at `path` where the caller stands: touches nothing of the plug-in. A file will do when
// `fileWillDo`; a folder is listed for pictures of `kinds` when `list`.
SlideFolder LookAtSlideFolder(const std::string& path, bool fileWillDo, bool list, const PictureKinds& kinds) {
    SlideFolder found;
    if (!vb::Try([&] {
            windows::FileSystemObject files;
            found.exists = files.FolderExists(path) || (fileWillDo && files.FileExists(path));
            if (found.exists && list) found.listed = ListPictures(files.GetFolder(path), kinds);
        })) {
        found.unread = vb::Err();
        vb::Err().Clear();
    }
    return found;
}

// The kind of a slide look: what it finds depends on the picture kinds and whether a file will do.
std::string SlideLookKind(bool fileWillDo, bool list, const PictureKinds& kinds) {
    return std::string("slides ") + (fileWillDo ? "f" : "-") + (list ? "l" : "-") + (kinds.jpg ? "j" : "-") +
           (kinds.gif ? "g" : "-") + (kinds.bmp ? "b" : "-");
}

// The reading runs twice over: asking, into a copy of the settings and saying nothing, what it
// will need of folders that may sit on a share; then, with those looked at, for real.
class SettingsReading : settings::ReadingChecks {
public:
    SettingsReading(PluginState& state, ZephraSettings& into, LooksAhead& looks)
        : state_(state), s_(into), looks_(looks) {}

    // The asking pass: the rows in the reading's order and the steps that look at folders.
    void Ask() {
        Handled([&] { hs_ = &state_.Host(); });
        if (!hs_) return;
        Handled([&] { appPath_ = hs_->GetAppPath(); });
        Handled([&] { ReadStepRows(ReadStep::PowerCycleHour); });
        Handled([&] { MakeTempFolder(); });
        ReadEach(ReadStep::WebServer);
        ReadEach(ReadStep::Keys);
        CollectSlideshowFiles();
        ReadEach(ReadStep::PowerAndDevices);
        ReadSlideGroups();
        if (state_.services.AskPhonebookFiles) Handled([&] { state_.services.AskPhonebookFiles(s_, looks_); });
    }

    void Run() {
        Handled([&] { hs_ = &state_.Host(); });
        if (!hs_) return;
        Prepare();
        Handled([&] { ReadStepRows(ReadStep::PowerCycleHour); });
        Handled([&] { MakeTempFolder(); });
        ReadEach(ReadStep::WebServer);
        Handled([&] { OpenWebServerDebugLog(); });
        ReadEach(ReadStep::Keys);
        CollectSlideshowFiles();
        ReadEach(ReadStep::PowerAndDevices);
        Handled([&] { DefineZephras(state_); });
        ShutDownUncarried();
        Handled([&] { ArmHousekeeping(); });
        ReadSlideGroups();
        Handled([&] { OpenModem(); });
        Handled([&] { MakeCallerIdDevice(); });
        state_.xap.XapCIDSent = false;
        Handled([&] { state_.services.BuildPhonebook(state_); });
        state_.web.PageEngine.reset();
        state_.web.PageEngineReady = false;
        Handled([&] { TellFetchAddressChange(state_); });
        Handled([&] { WriteLog(*hs_, kSource, kComplete); });
    }

    // One row on its own, asking and then for real.
    void AskOne(const settings::Setting& row) {
        vb::Try([&] { ReadOne(row); });
        vb::Err().Clear();
    }
    void ReadOne(const settings::Setting& row) {
        hs_ = &state_.Host();
        appPath_ = hs_->GetAppPath();
        ApplyRaising(row);
    }

private:
    using ReadStep = settings::ReadStep;

    template <class Step>
    void Handled(Step&& body) {
        if (vb::Try(std::forward<Step>(body))) return;
        if (looks_.Asking() || !vb::Try([&] { WriteLog(state_.Host(), kSource, kTag); })) vb::Err().Clear();
    }

    // What a look found, none when the share did not answer (named in the log once taken).
    template <class T>
    std::optional<T> Looked(const std::string& kind, const std::string& path, std::function<T()> work) {
        std::optional<T> found = looks_.Get<T>(kind, path, std::move(work));
        if (!found && !looks_.Asking() && !looks_.Stuck(kind, path)) Log(kTag + path + kShareSilent);
        return found;
    }
    std::optional<PathThere> There(const std::string& path) {
        return Looked<PathThere>("there", path, [path] {
            windows::FileSystemObject files;
            return PathThere{files.FolderExists(path), files.FileExists(path)};
        });
    }
    std::optional<SlideFolder> Slides(const std::string& path, bool fileWillDo, bool list) {
        const PictureKinds kinds = PictureKindsOf(s_);
        return Looked<SlideFolder>(SlideLookKind(fileWillDo, list, kinds), path,
                                   [=] { return LookAtSlideFolder(path, fileWillDo, list, kinds); });
    }
    // A look that raised is raised here, as it would have been on the loop.
    static void Unread(const SlideFolder& found) {
        if (found.unread) vb::RaiseAgain(*found.unread);
    }

    std::string Read(const char* key, const char* defaultValue, const char* section = settings::kMain) {
        return vb::Replace(hs_->GetIniSetting(section, key, defaultValue, settings::FileOf(section)), "\"", "");
    }

    // One row: read, then converted and stored by its rule; a value that does not convert is
    // named in the log and the row's default taken. Other errors raise to the caller.
    void Apply(const settings::Setting& row) {
        const std::string text = settings::ReadText(*hs_, row);
        Convert(row.read.rule, text, 0, settings::NamedEntry(row.section, std::string(row.key) + "=" + text),
                row.read.fallback);
    }

    // One row as a caller asks for it: every error raises to the caller.
    void ApplyRaising(const settings::Setting& row) {
        const std::string text = settings::ReadText(*hs_, row);
        settings::ReadValue value{text, s_, *this};
        row.read.rule(value);
    }

    // A stored text through its rule. The settings are typed by hand: a text the rule cannot
    // convert is named (file, section, key and value) and `fallback` is converted instead.
    void Convert(void (*rule)(settings::ReadValue&), const std::string& text, int index, const std::string& named,
                 const char* fallback) {
        settings::ReadValue value{text, s_, *this, index};
        if (vb::Try([&] { rule(value); })) return;
        const std::string failed = kTag + TakePendingError();
        Handled([&] { Log(settings::BadValueLine(failed, named, fallback)); });
        const std::string fallbackText = fallback;
        settings::ReadValue fallbackValue{fallbackText, s_, *this, index};
        rule(fallbackValue);
    }

    // The rows of a step, each on its own: a failure keeps that setting's previous value.
    void ReadEach(ReadStep step) {
        for (const settings::Setting& row : settings::SettingsTable())
            if (row.read.step == step) Handled([&] { Apply(row); });
    }

    // The keys of one index of a family, all read before any is converted: a failure to read
    // keeps every value of that index as it was. A field that does not convert takes the
    // value its rule gives an empty key, named with its key and its column.
    void ReadFamilyIndex(const settings::Family& family, int index) {
        struct FieldText {
            const settings::FamilyField* field;
            std::string text;
            std::string named;
        };
        std::vector<FieldText> texts;
        for (const settings::FamilyKey& key : settings::KeysOf(family, index)) {
            const std::string value = Read(key.name.c_str(), "", family.section);
            const std::vector<std::string> fields = settings::FieldsOf(family, value);
            const std::string named = settings::NamedEntry(family.section, key.name + "=" + value);
            for (std::size_t i = 0; i < key.fields.size(); ++i) {
                const char* column = key.fields[i]->heading;
                texts.push_back(
                    {key.fields[i], fields[i], key.fields.size() > 1 && column ? named + " (" + column + ")" : named});
            }
        }
        for (const FieldText& f : texts) Convert(f.field->rule, f.text, index, f.named, "");
    }

    // The rows of a step as one: a failure ends the step.
    void ReadStepRows(ReadStep step) {
        for (const settings::Setting& row : settings::SettingsTable())
            if (row.read.step == step) Apply(row);
    }

    // What the rows' rules check: a folder that may sit on a share, looked at before the reading.
    bool FolderExists(const std::string& path) override {
        const std::optional<PathThere> there = There(path);
        return there && there->folder;
    }
    bool FileExists(const std::string& path) override {
        const std::optional<PathThere> there = There(path);
        return there && there->file;
    }
    const std::string& AppPath() override { return appPath_; }
    void Log(const std::string& text) override {
        if (!looks_.Asking()) WriteLog(*hs_, kSource, text);
    }

    // 1. A new start: no slideshow state, no half-read caller, an empty appliance list, the
    // start-up log line, and the six timer pairs free.
    void Prepare() {
        state_.SlideshowMenuState = 0;
        state_.modem.NameDetected = false;
        state_.modem.NumberDetected = false;
        // The appliance objects are carried to the appliances defined anew, each keeping the
        // timers it holds: a timer handed on while its old owner still waits on it would tick for
        // the wrong object.
        std::vector<std::shared_ptr<Zephra>> carried;
        for (const ZephraEntry& slot : state_.appliances.slots)
            if (slot.Object) carried.push_back(slot.Object);
        state_.appliances.Reset();
        state_.appliances.Carried = carried;
        if (!vb::Try([&] { WriteStartupLog(*hs_, kStartupFirst, kStartupSecond); }) &&
            !vb::Try([&] { WriteLog(state_.Host(), kSource, kTag + std::string(kStartupLogUnwritten)); }))
            vb::Err().Clear();
        auto held = [&](const std::shared_ptr<Zephra>& owner) {
            return owner && std::find(carried.begin(), carried.end(), owner) != carried.end();
        };
        for (int16_t i = 0; i < kTimerPoolSize; ++i) {
            if (!held(state_.timerPool.TimerOwner[i])) ReleaseTimer(state_, i);
            if (!held(state_.timerPool.IETimerOwner[i])) ReleaseIETimer(state_, i);
        }
        Handled([&] { appPath_ = hs_->GetAppPath(); });
    }

    // The objects of appliances no longer configured give their timers back.
    void ShutDownUncarried() {
        std::vector<std::shared_ptr<Zephra>> left = std::move(state_.appliances.Carried);
        state_.appliances.Carried.clear();
        for (const std::shared_ptr<Zephra>& object : left)
            if (object) Handled([&] { object->Shutdown(); });
    }

    // 3. The folder lies below the HTML folder, which may sit on a share: it is made off the loop.
    void MakeTempFolder() {
        s_.ZephraTempPath = appPath_ + std::string(kTempFolder);
        const std::string folder = s_.ZephraTempPath;
        using Failed = std::optional<vb::ErrObject>;
        const std::optional<Failed> failed = Looked<Failed>("made", folder, [folder] {
            Failed error;
            if (!vb::Try([&] {
                    const windows::FileSystemObject fso;
                    if (!fso.FolderExists(folder)) fso.CreateFolder(folder);
                }))
                error = vb::Err();
            vb::Err().Clear();
            return error;
        });
        if (failed && *failed) vb::RaiseAgain(**failed);
    }

    // 5.
    void OpenWebServerDebugLog() {
        if (!s_.OwnWebServer) {
            // Said once: a user who finds no status page learns why from the console.
            if (!state_.web.Loaded && !state_.web.OffTold) {
                state_.web.OffTold = true;
                Log(kStatusPageOff);
            }
            return;
        }
        ReadStepRows(ReadStep::ServerDebug);
        if (!state_.web.Loaded) LoadTCPServer(state_);
        if (!s_.TCPDebug) return;
        const std::string path = appPath_ + kDebugFile;
        state_.web.ServerDebugLog.reset();
        fso_.CreateTextFile(path)->Close();
        state_.web.ServerDebugLog = fso_.OpenTextFile(path, windows::ForAppending);
    }

    // 7. The main slideshow's pictures.
    void CollectSlideshowFiles() {
        s_.SlideFiles.Clear();
        Handled([&] {
            ReadStepRows(ReadStep::SlideshowFolder);
            if (s_.SlideshowPath.empty()) {
                s_.StartSlildeshow = false;
                Log(kNoSlideshowPath);
                return;
            }
            if (s_.ImagePath.empty()) s_.ImagePath = appPath_ + kHtmlFolder;
            if (s_.ImageServer.empty()) s_.ImageServer = settings::ApplianceServer(s_);
            const std::string folder = vb::Replace(s_.ImagePath + "\\" + s_.SlideshowPath, "/", "\\");
            const std::optional<SlideFolder> found = Slides(folder, false, true);
            if (!found) return;
            if (!found->exists) {
                s_.StartSlildeshow = false;
                Log(kSlideshowPathMissing + folder + kDoesNotExist);
                return;
            }
            BuildFileList(state_, found->listed, s_.ImageServer, s_.ImagePath, s_.SlideFiles);
            Unread(*found);
        });
    }

    // 10. The one-minute housekeeping tick runs while there is a sleep poll or a daily
    // power cycle to keep.
    void ArmHousekeeping() {
        forms::Timer& timer = state_.QueueTimerForm().Timer2;
        if (s_.PowerCycleInterval.empty() && s_.SleepMonitorInterval == 0) {
            timer.Enabled(false);
            return;
        }
        s_.SleepCountdown = s_.SleepMonitorInterval;
        timer.Interval(kHousekeepingInterval);
        timer.Enabled(true);
    }

    // 11. Slide groups 1 to 3: each group's paths, then its rows.
    void ReadSlideGroups() {
        for (int g = 1; g <= kSlideGroups; ++g) s_.GroupFiles[g].Clear();
        for (int g = 1; g <= kSlideGroups; ++g) {
            std::string server, folder;
            Handled([&] {
                ReadFamilyIndex(settings::SlideGroupPaths(), g - 1);
                server = s_.GroupServerPath[g];
                folder = s_.GroupFolderPath[g];
            });
            for (int r = 0; r < kSlideRows; ++r) Handled([&] { ReadSlideRow(g, r, server, folder); });
        }
    }

    void ReadSlideRow(int g, int r, const std::string& server, const std::string& folder) {
        s_.SlideRowWidth[g][r] = -1;
        s_.SlideRowHeight[g][r] = -1;
        ReadFamilyIndex(settings::SlideRows(), (g - 1) * kSlideRows + r);
        const std::string path = s_.SlideRowPath[g][r];
        if (vb::Trim(path).empty()) return;
        const std::string full = folder + (path.rfind('\\', 0) == 0 ? path : "\\" + path);
        if (s_.ShowSlides && !looks_.Asking())
            WriteLog(*hs_, kDebugSource,
                     "Group " + std::to_string(g) + ", Row " + std::to_string(r) + " for Slideshow ");
        const bool list = path.find('.') == std::string::npos;
        const std::optional<SlideFolder> found = Slides(full, true, list);
        if (!found) return;
        if (!found->exists) {
            Log(kGroupMissing + std::to_string(g) + kFileOrFolder + full + kDoesNotExist);
        } else if (list) {
            BuildFileList(state_, found->listed, server, folder, s_.GroupFiles[g]);
            Unread(*found);
        }
    }

    // 12. The modem port opens once per load; its init string follows a fresh opening only.
    void OpenModem() {
        if (state_.modem.CommPortOpen) return;
        state_.modem.CommPortOpen = state_.services.InitCommPort(state_, s_.CIDCommPort);
        if (state_.modem.CommPortOpen && !s_.CIDModemInitString.empty())
            state_.services.ModemSend(state_, s_.CIDModemInitString + kCrLf);
    }

    // 13.
    void MakeCallerIdDevice() {
        s_.CIDDeviceCode = state_.HouseCode + std::to_string(CallerIdUnit(state_));
        CIDDevice(state_, s_.CIDDeviceCode);
    }

    PluginState& state_;
    ZephraSettings& s_;
    LooksAhead& looks_;
    homeseer::Host* hs_ = nullptr;
    windows::FileSystemObject fso_;
    std::string appPath_;
};

}  // namespace

void InitZephraUtilities(PluginState& state, ShareFiles::Waiting waiting) {
    // The files the reading needs on folders that may sit on a share are looked at first, off the
    // loop; the reading then runs through at once, so that nothing meets a plug-in half read.
    LooksAhead looks;
    for (int pass = 0; pass < kAskingPasses; ++pass) {
        ZephraSettings asked = state.settings;
        SettingsReading(state, asked, looks).Ask();
        // Waited for in place, nothing else ran meanwhile: the settings are still as asked.
        if (!looks.Look(ShareFilesOf(state), waiting) || ShareFiles::InPlace(waiting)) break;
    }
    looks.Take();
    struct Taking {
        LooksAhead*& taking;
        LooksAhead* const before;
        ~Taking() { taking = before; }
    } taking{ReadingLooksOf(state), ReadingLooksOf(state)};
    taking.taking = &looks;
    SettingsReading(state, state.settings, looks).Run();
}

void ReadSetting(PluginState& state, const settings::Setting& row) {
    // One row on its own: what its rule checks is looked at first, as in the whole reading.
    LooksAhead looks;
    ZephraSettings asked = state.settings;
    SettingsReading(state, asked, looks).AskOne(row);
    looks.Look(ShareFilesOf(state), ShareFiles::Waiting::kInLoopTime);
    looks.Take();
    SettingsReading(state, state.settings, looks).ReadOne(row);
}

}  // namespace zephra
