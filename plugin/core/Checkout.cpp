#include "core/Checkout.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/LogWriter.h"
#include "core/PluginNames.h"
#include "core/PluginState.h"
#include "core/Zephra.h"
#include "forms/Loop.h"
#include "forms/Timer.h"
#include "vb/Err.h"
#include "vb/Strings.h"

namespace zephra {

namespace {

using zephra::kSource;
constexpr const char* kDebugSource = "dkvZephra Debug";
constexpr const char* kMalfunctionSource = "dkvZephra Zephra Test Malfunction ";

constexpr const char* kTests = "PUSH,AUDIO,TEXT,LED";
constexpr const char* kStarted = " TEST STARTED ON ZEPHRA in ";
constexpr const char* kCompleted = " TEST COMPLETED ON ZEPHRA ";
constexpr const char* kPerforming = "PERFORMING TEST ";
constexpr const char* kOn = " on ";
constexpr const char* kZephra = " Zephra";
constexpr const char* kError = "Main Test Error ";

constexpr const char* kTestPage = "ZephraTestMessage.HTML";
constexpr const char* kTestSpeech = "How are you doing today at 100% Volume, Next at 50%?";
constexpr const char* kTestWav = "ZephraTest.wav";
constexpr const char* kTestText = "Test Message Line 1\r\nTest Message Line 2";

constexpr const char* kFullAfterPush = "BrowserFullScreen reports full screen after push page";
constexpr const char* kNoToggle = "Toggle Browser did not report toggle";
constexpr const char* kStillFull = "Browser Full Screen Property did not change to not full screen";
constexpr const char* kNoVolume = "50% Volume not reported back";
constexpr const char* kTopReports = "TopLED reports ";
constexpr const char* kMailReports = "MailLED reports ";
constexpr const char* kShouldBe = " when should be ";

// The longest a check waits for its command (it is given up long before on an appliance that
// does not answer), and for the appliance to work through the commands of the test before.
constexpr std::chrono::milliseconds kCheckWait{60000};
constexpr std::chrono::milliseconds kDrainWait{30000};
// How often a waiting test looks again: a timer of its own, so nothing else waits on it.
constexpr int32_t kLookEvery = 100;
constexpr const char* kGaveUp = "No answer to ";
constexpr int16_t kToggleWait = 3;
constexpr int16_t kFullVolume = 100;
constexpr int16_t kHalfVolume = 50;
constexpr const char* kLedStates[] = {"off", "on", "blink"};

// The tests running now, each until its last step; dropped with the plug-in.
struct RunningTests {
    std::vector<std::shared_ptr<class SelfTest>> tests;
};

// The test runs as a list of steps on the loop. A step that must wait for its command sets the
// wait; the next steps follow from the test's own timer once the wait is over, so that the
// caller returns at once and no other work waits on the test.
class SelfTest : public std::enable_shared_from_this<SelfTest> {
public:
    SelfTest(PluginState& state, std::shared_ptr<Zephra> zephra)
        : state_(state), z_(*zephra), keep_(std::move(zephra)) {
        look_.Enabled(false);
        look_.OnTimer = [this] { Look(); };
    }

    void Start() {
        if (state_.settings.DebugLog) Then([&] { Log(kDebugSource, kStarted + z_.Name()); });
        const std::vector<std::string> tests = vb::Split(kTests, ",");
        for (const std::string& test : tests) {
            if (test != tests.front()) Then([&] { WaitUntil([this] { return Drained(); }, kDrainWait); });
            Then([this, test] { Log(kSource, kPerforming + test + kOn + z_.Name() + kZephra); });
            if (test == "PUSH") Push();
            if (test == "AUDIO") Audio();
            if (test == "TEXT") Text();
            if (test == "LED") Leds();
        }
        if (state_.settings.DebugLog) Then([&] { Log(kDebugSource, kCompleted + z_.Name()); });
        Go();
    }

private:
    // --- The tests, as steps -------------------------------------------------------------

    void Push() {
        Then([this] { Expect(z_.PushPage(kTestPage, ""), kTestPage); });
        Then([this] {
            fullScreen_ = z_.BrowserFullScreen();
            if (fullScreen_) Malfunction(kFullAfterPush);
        });
        Then([this] {
            const std::string tag = z_.ToggleBrowserFullScreen("");
            z_.Waitsecs(kToggleWait);
            Expect(tag, "ToggleBrowserFullScreen");
        });
        Then([this] {
            if (!given_up_ && z_.BrowserFullScreen() == fullScreen_) Malfunction(kNoToggle);
        });
        Then([this] {
            const std::string tag = z_.SetBrowserScreen(false, "");
            z_.Waitsecs(kToggleWait);
            if (tag != "0") Expect(tag, "BrowserFullScreen");
        });
        Then([this] {
            if (!given_up_ && z_.BrowserFullScreen()) Malfunction(kStillFull);
        });
    }

    void Audio() {
        Then([this] { z_.SetVolume(kFullVolume, ""); });
        Then([this] { z_.Speak(kTestSpeech, ""); });
        Then([this] { Expect(z_.SetVolume(kHalfVolume, ""), "SetVolume"); });
        Then([this] { z_.Wav(kTestWav, ""); });
        Then([this] {
            if (!given_up_ && z_.Volume() != kHalfVolume) Malfunction(kNoVolume);
        });
    }

    void Text() {
        Then([this] { z_.LetPushText(kTestText); });
    }

    void Leds() {
        for (const char* s : kLedStates) {
            Then([this, s] {
                top_ = z_.SetTopLED(s, "");
                mail_ = z_.SetMailLED(s, "");
                Expect(top_, "SetTopLED");
            });
            Then([this, s] {
                if (!given_up_ && z_.TopLED() != s) Malfunction(kTopReports + z_.TopLED() + kShouldBe + s);
                Expect(mail_, "SetMailLED");
            });
            Then([this, s] {
                if (!given_up_ && z_.MailLED() != s) Malfunction(kMailReports + z_.MailLED() + kShouldBe + s);
            });
        }
        for (int round = 0; round < 2; ++round) {
            Then([this] {
                z_.Waitsecs(1);
                z_.LetTopLED("on");
                z_.LetMailLED("off");
                z_.Waitsecs(1);
                z_.LetTopLED("off");
                z_.LetMailLED("on");
            });
        }
        Then([this] { z_.LetMailLED("off"); });
    }

    // --- Waiting for a command -------------------------------------------------------------

    // The next step waits until the command of `tag` is done (at most kCheckWait); `given_up_`
    // then says whether the appliance failed to take it, which is a malfunction of its own.
    void Expect(const std::string& tag, const std::string& what) {
        expected_ = tag;
        expectedWhat_ = what;
        given_up_ = false;
        WaitUntil([this] { return !z_.CommandWaiting(expected_); }, kCheckWait);
    }

    // After a wait: a command refused, given up or still not done counts as a malfunction.
    void ExpectDone(const std::string& tag, const std::string& what) {
        given_up_ = tag.empty() || z_.CommandWaiting(tag) || z_.GaveUp(tag);
        if (given_up_) Malfunction(kGaveUp + what);
    }

    bool Drained() const { return z_.QueueIdle() && z_.CommandQueue().size() == 1; }

    // --- Running the steps -------------------------------------------------------------------

    void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }

    void WaitUntil(std::function<bool()> done, std::chrono::milliseconds longest) {
        waitDone_ = std::move(done);
        waitEnd_ = forms::Loop::current().now() + longest;
    }

    // Runs steps until one sets a wait, or to the end.
    void Go() {
        auto keepAlive = shared_from_this();
        while (!steps_.empty()) {
            std::function<void()> step = std::move(steps_.front());
            steps_.pop_front();
            Step(step);
            if (waitDone_) {
                look_.Interval(kLookEvery);
                look_.Enabled(true);
                return;
            }
        }
        look_.Enabled(false);
        Finished();
    }

    void Look() {
        auto keepAlive = shared_from_this();
        if (!waitDone_) return;
        bool done = false;
        Step([&] { done = waitDone_(); });
        if (!done && forms::Loop::current().now() < waitEnd_) return;
        waitDone_ = nullptr;
        look_.Enabled(false);
        if (!expectedWhat_.empty()) {
            ExpectDone(expected_, expectedWhat_);
            expected_.clear();
            expectedWhat_.clear();
        }
        Go();
    }

    void Finished() {
        std::vector<std::shared_ptr<SelfTest>>& running = state_.Part<RunningTests>().tests;
        std::erase_if(running, [this](const std::shared_ptr<SelfTest>& t) { return t.get() == this; });
    }

    void Log(const char* source, const std::string& text) { WriteLog(state_.Host(), source, text); }
    void Malfunction(const std::string& text) { Log(kMalfunctionSource, text); }

    // One step under the test's error handler: the error is logged and the test goes on.
    void Step(const std::function<void()>& body) {
        if (vb::Try(body)) return;
        const std::string text = kError + std::to_string(vb::Err().Number) + " ";
        if (!vb::Try([&] { Log(kSource, text); })) vb::Err().Clear();
    }

    PluginState& state_;
    Zephra& z_;
    std::shared_ptr<Zephra> keep_;
    forms::Timer look_;
    std::deque<std::function<void()>> steps_;
    std::function<bool()> waitDone_;
    forms::Loop::TimePoint waitEnd_{};
    std::string expected_;
    std::string expectedWhat_;
    bool given_up_ = false;
    bool fullScreen_ = false;
    std::string top_;
    std::string mail_;
};

}  // namespace

void MainTest(PluginState& state, Zephra& zephra) {
    auto test = std::make_shared<SelfTest>(state, std::static_pointer_cast<Zephra>(zephra.shared_from_this()));
    state.Part<RunningTests>().tests.push_back(test);
    test->Start();
}

std::size_t SelfTestsRunning(PluginState& state) { return state.Part<RunningTests>().tests.size(); }

}  // namespace zephra
