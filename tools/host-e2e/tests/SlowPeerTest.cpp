// One slow, silent or absent peer holds only its own work, through zephra-host and appliance-sim
// with three appliances: a pause queued on one appliance holds that appliance's queue alone,
// whichever appliance paused first and however long; beside it another appliance's commands,
// a host statement's own wait and the status page keep their pace.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "HostEndToEnd.h"

namespace host_e2e {
namespace {

using simkit::testing::ChildProcess;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Far above what a loaded machine needs to send a command or answer a page, far below the
// pauses under way (30 s) that must not hold them.
constexpr seconds kPrompt{8};

class SlowPeer : public ::testing::Test {
protected:
    std::filesystem::path simLog_ =
        std::filesystem::temp_directory_path() / ("host-e2e-slowpeer-" + std::to_string(getpid()) + ".log");
    Appliances appliances_{simLog_, {"--appliance", "den=127.0.0.4:0"}};
    simkit::testing::ReservedPort serverPort_;
    HostFolder folder_{appliances_,
                       {"Kitchen", "Hall", "Den"},
                       {"ServerPort=" + std::to_string(serverPort_.port()), "PushDelay=1"}};

    ~SlowPeer() override { std::filesystem::remove(simLog_); }

    // How long the appliance took to log `count` lines holding `text`, from `since`; a minute
    // and more when it never did.
    Clock::duration Arrival(const std::string& name, const std::string& text, Clock::time_point since,
                            std::size_t count = 1) {
        if (!appliances_.waitFor(name, text, count, seconds(60))) return seconds(61);
        return Clock::now() - since;
    }

    // The time the status page takes to answer in full; a minute when it does not.
    Clock::duration StatusPageTime() {
        const auto asked = Clock::now();
        const std::string answer = answerTo(serverPort_.port(),
                                            "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\n\r\n",
                                            seconds(60));
        if (answer.rfind("HTTP/1.0 200 OK", 0) != 0) return seconds(60);
        return Clock::now() - asked;
    }

    // The time a host statement of its own two-second wait takes, to its printed value.
    Clock::duration HostWaitTime(ChildProcess& host) {
        const auto asked = Clock::now();
        host.writeLine("hs.WaitSecs 2");
        host.writeLine("? \"<waited>\"");
        if (!host.waitForLine("= <waited>")) return seconds(60);
        return Clock::now() - asked;
    }
};

TEST_F(SlowPeer, APausedApplianceHoldsNoOtherAppliancesCommandsNorTheHostNorThePage) {
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder_.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));

    // The kitchen's push pauses its queue for the push delay (1 s); 0.4 s later the hall pauses
    // for 30 s. The kitchen's toggle and volume come after its own second, not the hall's thirty.
    const auto pushed = Clock::now();
    host.writeLine(R"(ZephraPushFullscreen "kitchen", "x.htm" : ZephraVolume "kitchen", 36)");
    std::this_thread::sleep_for(milliseconds(400));
    const auto hallAsked = Clock::now();
    host.writeLine(R"(ZephraVolume "hall", 36 : ZephraWaitsecs "hall", 30 : ZephraVolume "hall", 37)");
    EXPECT_LT(Arrival("kitchen", "/cgi-bin/firef4 ok", pushed), kPrompt);
    EXPECT_LT(Arrival("kitchen", "/volume.shtml?36 ok", pushed), kPrompt);
    EXPECT_LT(Arrival("hall", "/volume.shtml?36 ok", hallAsked), kPrompt);

    // A shorter pause begun inside the hall's: the den's ends on its own time, and the host's own
    // wait and the status page keep their pace meanwhile.
    const auto denAsked = Clock::now();
    host.writeLine(R"(ZephraVolume "den", 20 : ZephraWaitsecs "den", 3 : ZephraVolume "den", 21)");
    EXPECT_LT(Arrival("den", "/volume.shtml?20 ok", denAsked), kPrompt);
    const Clock::duration denSecond = Arrival("den", "/volume.shtml?21 ok", denAsked);
    EXPECT_GE(denSecond, seconds(3));
    EXPECT_LT(denSecond, seconds(3) + kPrompt);
    const Clock::duration waited = HostWaitTime(host);
    EXPECT_GE(waited, seconds(2));
    EXPECT_LT(waited, seconds(2) + kPrompt);
    EXPECT_LT(StatusPageTime(), kPrompt);

    // A long pause begun first and a short one begun inside it, the other way round: the den
    // pauses 20 s, the kitchen 2 s; the kitchen's next command comes after its own two.
    host.writeLine(R"(ZephraWaitsecs "den", 20 : ZephraVolume "den", 22)");
    std::this_thread::sleep_for(milliseconds(300));
    const auto kitchenAsked = Clock::now();
    host.writeLine(R"(ZephraWaitsecs "kitchen", 2 : ZephraVolume "kitchen", 37)");
    const Clock::duration kitchenSecond = Arrival("kitchen", "/volume.shtml?37 ok", kitchenAsked);
    EXPECT_GE(kitchenSecond, seconds(2));
    EXPECT_LT(kitchenSecond, seconds(2) + kPrompt);
    EXPECT_LT(StatusPageTime(), kPrompt);

    // Each paused queue went on after its own pause, nothing lost: the hall's after its 30 s.
    EXPECT_GE(Arrival("hall", "/volume.shtml?37 ok", hallAsked), seconds(30));
    EXPECT_TRUE(appliances_.waitFor("den", "/volume.shtml?22 ok", 1, seconds(40)));
    EXPECT_EQ(appliances_.matching("hall", "/volume.shtml?37").size(), 1u);
    EXPECT_FALSE(holds(folder_.log(), "gave up")) << folder_.log();
    EXPECT_EQ(host.terminate(), 0);
}

// The loop held past a command's time-out by a long statement while the kitchen's answer
// (2 s late) comes in: the answer that arrived counts, nothing is given up, the status is the
// level the kitchen took.
TEST(SlowPeerLateLoop, AnAnswerThatArrivedCountsBeforeItsTimeOutHoweverLateTheLoopRan) {
    const std::filesystem::path simLog =
        std::filesystem::temp_directory_path() / ("host-e2e-lateloop-" + std::to_string(getpid()) + ".log");
    {
        Appliances appliances(simLog, {"--slow", "kitchen=2000"});
        HostFolder folder(appliances, {"Kitchen"});
        ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
        ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
        for (int level = 41; level <= 43; ++level) {
            SCOPED_TRACE(level);
            const std::string page = "/volume.shtml?" + std::to_string(level);
            host.writeLine("ZephraVolume \"kitchen\", " + std::to_string(level));
            std::this_thread::sleep_for(milliseconds(500));  // the request leaves meanwhile
            // Eight seconds on the loop: past the command's five-second time-out.
            host.writeLine("t = Now : Do While DateDiff(\"s\", t, Now) < 8 : Loop");
            std::this_thread::sleep_for(seconds(10));  // the statement ends, the loop runs on
            host.writeLine("? \"<\" & ZephraVolumeStatus(\"kitchen\") & \">\"");
            const std::optional<std::string> status = host.waitForLine("= <", seconds(60));
            ASSERT_TRUE(status);
            EXPECT_EQ(*status, "= <" + std::to_string(level) + ">");
            EXPECT_EQ(appliances.matching("kitchen", page + " ok").size(), 1u);
        }
        EXPECT_FALSE(holds(folder.log(), "gave up")) << folder.log();
        EXPECT_EQ(host.terminate(), 0);
    }
    std::filesystem::remove(simLog);
}

}  // namespace
}  // namespace host_e2e
