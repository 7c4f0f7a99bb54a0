// One slow, silent or absent peer holds only its own work, through zephra-host and appliance-sim
// with up to three appliances: a pause queued on one appliance, a jukebox that never accepts, the
// self-test of a silent appliance, a share that stops answering in a power cycle and a slow name
// server each hold only the work meant for them; beside them another appliance's commands, a
// host statement's own wait and the status page keep their pace; the setup window, opened beside
// them on a display of the test's own and closed by a click, holds none of them, nor they it. An
// answer in counts before its time-out; a power cycle whose appliance never returns, or that a
// kill cut short, is finished and said.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Desktop.h"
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

// A jukebox's command port on one address: every connection's text, read until it closes.
class Jukebox {
public:
    Jukebox(const std::string& address, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(fd_, 8) == 0;
        thread_ = std::thread([this] { Serve(); });
    }
    ~Jukebox() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    bool listening() const { return listening_; }
    std::vector<std::string> commands() {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    bool waitFor(const std::string& text, Clock::duration longest) {
        const auto end = Clock::now() + longest;
        while (Clock::now() < end) {
            for (const std::string& c : commands())
                if (c == text) return true;
            std::this_thread::sleep_for(milliseconds(20));
        }
        return false;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string text;
            char buffer[4096];
            for (ssize_t n; (n = ::read(c, buffer, sizeof buffer)) > 0;)
                text.append(buffer, static_cast<std::size_t>(n));
            ::close(c);
            std::lock_guard<std::mutex> lock(mutex_);
            commands_.push_back(text);
        }
    }

    int fd_ = -1;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> commands_;
    std::thread thread_;
};

class SlowPeer : public ::testing::Test {
protected:
    std::filesystem::path simLog_ =
        std::filesystem::temp_directory_path() / ("host-e2e-slowpeer-" + std::to_string(getpid()) + ".log");
    Appliances appliances_{simLog_, {"--appliance", "den=127.0.0.4:0"}};
    simkit::testing::ReservedPort serverPort_;
    // The jukeboxes' command port: the kitchen's listens on it (when a test starts it), the
    // hall's and the den's never accept.
    simkit::testing::ReservedPort jukeboxPort_;
    HostFolder folder_{appliances_,
                       {"Kitchen", "Hall", "Den"},
                       {"ServerPort=" + std::to_string(serverPort_.port()), "PushDelay=1",
                        "SorvexCommandPort=" + std::to_string(jukeboxPort_.port())}};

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
        const std::string answer =
            answerTo(serverPort_.port(), "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\n\r\n",
                     seconds(60));
        if (answer.rfind("HTTP/1.0 200 OK", 0) != 0) return seconds(60);
        return Clock::now() - asked;
    }

    // A page of the host's web server asked on a thread of its own: its whole answer and the
    // time it took.
    std::future<std::pair<std::string, Clock::duration>> Page(const std::string& path) {
        const int web = folder_.webPort();
        return std::async(std::launch::async, [web, path] {
            const auto asked = Clock::now();
            const std::string answer = answerTo(
                web, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\n\r\n", seconds(90));
            return std::make_pair(answer, Clock::now() - asked);
        });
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

// The hall's jukebox never accepts: its command holds the statement that sent it (24 s of
// connects at most), nothing else. A page sends the kitchen's jukebox a command meanwhile: it
// goes at once on a connection of its own, not refused; the den's pause keeps its time and the
// status page its pace.
TEST_F(SlowPeer, AJukeboxThatNeverAcceptsHoldsOnlyItsOwnCommand) {
    Jukebox kitchen(appliances_.http("kitchen").substr(0, appliances_.http("kitchen").find(':')), jukeboxPort_.port());
    ASSERT_TRUE(kitchen.listening());
    folder_.write("HTML/jukebox.asp", "<% hs.Plugin(\"dkvZephra\").ZephraSorvex \"kitchen\", \"two\" %>done");
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder_.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));

    const auto denAsked = Clock::now();
    host.writeLine(R"(ZephraVolume "den", 20 : ZephraWaitsecs "den", 3 : ZephraVolume "den", 21)");
    std::this_thread::sleep_for(milliseconds(500));
    const auto hallAsked = Clock::now();
    host.writeLine(R"(ZephraSorvex "hall", "one")");
    host.writeLine("? \"<jukebox done>\"");
    std::this_thread::sleep_for(seconds(1));

    const auto pageAsked = Clock::now();
    const std::string page =
        answerTo(folder_.webPort(), "GET /jukebox.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\n\r\n",
                 seconds(60));
    EXPECT_TRUE(holds(page, "done")) << page;
    EXPECT_TRUE(kitchen.waitFor("two", kPrompt));
    EXPECT_LT(Clock::now() - pageAsked, kPrompt);
    const Clock::duration denSecond = Arrival("den", "/volume.shtml?21 ok", denAsked);
    EXPECT_GE(denSecond, seconds(3));
    EXPECT_LT(denSecond, seconds(3) + kPrompt);
    EXPECT_LT(StatusPageTime(), kPrompt);

    // The hall's command is given up after its 24 s of connects, and said so.
    ASSERT_TRUE(host.waitForLine("= <jukebox done>", seconds(60)));
    EXPECT_GE(Clock::now() - hallAsked, seconds(20));
    const std::string log = folder_.log();
    EXPECT_TRUE(holds(log, "Unable to connect to Sorvex at Zephra hall")) << log;
    EXPECT_FALSE(holds(log, "Unable to connect to Sorvex at Zephra kitchen")) << log;
    EXPECT_FALSE(holds(log, "another Sorvex command is being sent")) << log;

    // One command to every appliance: the three go at once, so the statement ends with the
    // slowest, well within the minute (three unreachable jukeboxes one after the other took 72 s).
    const auto everyAsked = Clock::now();
    host.writeLine(R"(ZephraSorvexEx "stop")");
    host.writeLine("? \"<stop done>\"");
    ASSERT_TRUE(host.waitForLine("= <stop done>", seconds(90)));
    EXPECT_LT(Clock::now() - everyAsked, seconds(40));
    EXPECT_TRUE(kitchen.waitFor("stop", kPrompt));
    EXPECT_EQ(host.terminate(), 0);
}

// A caller's long wait (a jukebox command to the hall, whose port never accepts: 24 s of connects)
// holds only its own caller's return. The host's statements and the host's pages are callers of
// their own: a short wait begun before the long one, or inside it, ends on its own time in either
// order; the den's pause keeps its time and the status page its pace meanwhile.
TEST_F(SlowPeer, ACallersLongWaitHoldsNoOtherCallersReturn) {
    folder_.write("HTML/jukebox.asp", "<% hs.Plugin(\"dkvZephra\").ZephraSorvex \"hall\", \"one\" %>sent");
    folder_.write("HTML/wait.asp", "<% hs.WaitSecs 2 %>waited");
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder_.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));

    // The host's own two seconds first; a page's jukebox command begins inside them.
    const auto waitAsked = Clock::now();
    host.writeLine("hs.WaitSecs 2");
    host.writeLine("? \"<waited>\"");
    std::this_thread::sleep_for(milliseconds(300));
    auto jukebox = Page("/jukebox.asp");
    ASSERT_TRUE(host.waitForLine("= <waited>", seconds(60)));
    const Clock::duration waited = Clock::now() - waitAsked;
    EXPECT_GE(waited, seconds(2));
    EXPECT_LT(waited, seconds(2) + kPrompt);

    // While the page's command still waits: the den's pause keeps its time, a page's own short
    // wait begun inside the long one ends on its own, and the status page keeps its pace.
    const auto denAsked = Clock::now();
    host.writeLine(R"(ZephraVolume "den", 20 : ZephraWaitsecs "den", 3 : ZephraVolume "den", 21)");
    auto shortPage = Page("/wait.asp");
    EXPECT_LT(StatusPageTime(), kPrompt);
    const auto [shortAnswer, shortTime] = shortPage.get();
    EXPECT_TRUE(holds(shortAnswer, "waited")) << shortAnswer;
    EXPECT_GE(shortTime, seconds(2));
    EXPECT_LT(shortTime, seconds(2) + kPrompt);
    const Clock::duration denSecond = Arrival("den", "/volume.shtml?21 ok", denAsked);
    EXPECT_GE(denSecond, seconds(3));
    EXPECT_LT(denSecond, seconds(3) + kPrompt);
    const auto [jukeboxAnswer, jukeboxTime] = jukebox.get();
    EXPECT_TRUE(holds(jukeboxAnswer, "sent")) << jukeboxAnswer;
    EXPECT_GE(jukeboxTime, seconds(20));

    // The other way round: a page's own two seconds first, a host statement's jukebox command
    // begun inside them; the page answers after its own two seconds.
    auto pageWait = Page("/wait.asp");
    std::this_thread::sleep_for(milliseconds(300));
    const auto statementAsked = Clock::now();
    host.writeLine(R"(ZephraSorvex "hall", "one")");
    host.writeLine("? \"<jukebox done>\"");
    const auto [pageAnswer, pageTime] = pageWait.get();
    EXPECT_TRUE(holds(pageAnswer, "waited")) << pageAnswer;
    EXPECT_GE(pageTime, seconds(2));
    EXPECT_LT(pageTime, seconds(2) + kPrompt);
    EXPECT_LT(StatusPageTime(), kPrompt);
    ASSERT_TRUE(host.waitForLine("= <jukebox done>", seconds(60)));
    EXPECT_GE(Clock::now() - statementAsked, seconds(20));
    EXPECT_EQ(LogLines(folder_.log(), "Unable to connect to Sorvex at Zephra hall").size(), 2u) << folder_.log();
    EXPECT_EQ(host.terminate(), 0);
}

// The setup window opened as a user opens it, beside running waits. While it is open the den's
// pause ends on its own time, a page's own wait ends on its own, a page's jukebox command to the
// hall (whose port never accepts: 24 s of connects) runs, the kitchen's volume sent meanwhile
// arrives at once and the status page keeps its pace. Closed by a click on its "Cancel", the
// statement after the one that opened it runs at once, though the jukebox wait begun while the
// window was open still runs.
TEST_F(SlowPeer, TheOpenSetupWindowHoldsNoWaitAndItsCancelReturnsAtOnce) {
    Desktop desktop;
    ASSERT_TRUE(desktop.ready());
    const std::optional<FromCorner> cancel = desktop.middleOf(ZEPHRA_SETUP_LAYOUT, "CancelButton");
    ASSERT_TRUE(cancel);
    const std::string title = "Zephra Setup";
    folder_.write("HTML/jukebox.asp", "<% hs.Plugin(\"dkvZephra\").ZephraSorvex \"hall\", \"one\" %>sent");
    folder_.write("HTML/wait.asp", "<% hs.WaitSecs 2 %>waited");
    folder_.write("HTML/kitchen.asp", "<% hs.Plugin(\"dkvZephra\").ZephraVolume \"kitchen\", 40 %>sent");
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder_.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));

    // The status page asked every second to the end: its slowest answer.
    std::atomic<bool> stop{false};
    std::atomic<Clock::rep> slowest{0};
    std::atomic<int> answered{0};
    std::thread status([&] {
        while (!stop) {
            const Clock::duration took = StatusPageTime();
            if (took.count() > slowest) slowest = took.count();
            ++answered;
            for (int i = 0; i < 20 && !stop; ++i) std::this_thread::sleep_for(milliseconds(50));
        }
    });
    struct Joined {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Joined() {
            stop = true;
            thread.join();
        }
    } joined{stop, status};

    // The den pauses 20 s; the window opens as the host's menu opens it, the statements after it
    // waiting for it to close.
    const auto denAsked = Clock::now();
    host.writeLine(R"(ZephraVolume "den", 1 : ZephraWaitsecs "den", 20 : ZephraVolume "den", 2)");
    EXPECT_LT(Arrival("den", "/volume.shtml?1 ok", denAsked), kPrompt);
    host.writeLine(R"(SelectMenu "GUI Setup")");
    host.writeLine(R"(ZephraVolume "hall", 31)");
    host.writeLine("? \"<after setup>\"");
    ASSERT_TRUE(desktop.waitShown(title, true, seconds(60)));

    // A page's own two seconds, and the den's pause, end on their own time while it is open.
    const auto [waitAnswer, waitTime] = Page("/wait.asp").get();
    EXPECT_TRUE(holds(waitAnswer, "waited")) << waitAnswer;
    EXPECT_GE(waitTime, seconds(2));
    EXPECT_LT(waitTime, seconds(10));
    const Clock::duration denSecond = Arrival("den", "/volume.shtml?2 ok", denAsked);
    EXPECT_GE(denSecond, seconds(20));
    EXPECT_LT(denSecond, seconds(20) + kPrompt);
    EXPECT_TRUE(desktop.waitShown(title, true, milliseconds(0)));

    // A page's jukebox command to the hall begins its 24-s wait; the kitchen's volume sent by a
    // page meanwhile arrives at once, and a page's own two seconds begun inside it end on time.
    auto jukebox = Page("/jukebox.asp");
    std::this_thread::sleep_for(milliseconds(500));
    const auto kitchenAsked = Clock::now();
    auto kitchen = Page("/kitchen.asp");
    EXPECT_LT(Arrival("kitchen", "/volume.shtml?40 ok", kitchenAsked), kPrompt);
    const auto [kitchenAnswer, kitchenTime] = kitchen.get();
    EXPECT_TRUE(holds(kitchenAnswer, "sent")) << kitchenAnswer;
    EXPECT_LT(kitchenTime, kPrompt);
    const auto [innerAnswer, innerTime] = Page("/wait.asp").get();
    EXPECT_TRUE(holds(innerAnswer, "waited")) << innerAnswer;
    EXPECT_GE(innerTime, seconds(2));
    EXPECT_LT(innerTime, seconds(10));
    EXPECT_TRUE(appliances_.matching("hall", "/volume.shtml?31").empty());

    // "Cancel" clicked while the jukebox wait still runs: the statements after the window's run
    // at once, not when the jukebox wait ends.
    ASSERT_EQ(jukebox.wait_for(seconds(0)), std::future_status::timeout);
    const std::string settings = folder_.read("Config/dkvZephraUtilities.ini");
    const auto clicked = Clock::now();
    ASSERT_TRUE(desktop.click(title, *cancel));
    EXPECT_LT(Arrival("hall", "/volume.shtml?31 ok", clicked), kPrompt);
    EXPECT_TRUE(host.waitForLine("= <after setup>", kPrompt));
    EXPECT_LT(Clock::now() - clicked, kPrompt);
    EXPECT_TRUE(desktop.waitShown(title, false, kPrompt));
    EXPECT_EQ(jukebox.wait_for(seconds(0)), std::future_status::timeout);
    EXPECT_EQ(folder_.read("Config/dkvZephraUtilities.ini"), settings);  // "Cancel" stores nothing

    // The jukebox command is given up after its own 24 s, and said so.
    const auto [jukeboxAnswer, jukeboxTime] = jukebox.get();
    EXPECT_TRUE(holds(jukeboxAnswer, "sent")) << jukeboxAnswer;
    EXPECT_GE(jukeboxTime, seconds(20));
    stop = true;
    EXPECT_LT(Clock::duration(slowest.load()), kPrompt);
    EXPECT_GE(answered.load(), 20);
    const std::string log = folder_.log();
    EXPECT_TRUE(holds(log, "Unable to connect to Sorvex at Zephra hall")) << log;
    EXPECT_FALSE(holds(log, "gave up")) << log;
    EXPECT_EQ(host.terminate(), 0);
}

// The self-test of the silent hall runs as events of its own: the statement that starts it ends at
// once, the den's pause keeps its time, and each check whose command the hall never took is a
// malfunction in the log.
TEST(SlowPeerSelfTest, TheSelfTestOfASilentApplianceHoldsNoOneAndSaysWhatFailed) {
    const std::filesystem::path simLog =
        std::filesystem::temp_directory_path() / ("host-e2e-selftest-" + std::to_string(getpid()) + ".log");
    {
        Appliances appliances(simLog, {"--appliance", "den=127.0.0.4:0", "--silent", "hall"});
        HostFolder folder(appliances, {"Kitchen", "Hall", "Den"});
        ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
        ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
        const auto started = Clock::now();
        host.writeLine(R"(ZephraVolume "den", 30 : ZephraWaitsecs "den", 3 : ZephraVolume "den", 31)");
        std::this_thread::sleep_for(milliseconds(500));
        host.writeLine("ZephraTest \"hall\"");
        host.writeLine("? \"<test started>\"");
        ASSERT_TRUE(host.waitForLine("= <test started>", seconds(60)));
        EXPECT_LT(Clock::now() - started, kPrompt);
        ASSERT_TRUE(appliances.waitFor("den", "/volume.shtml?31 ok", 1, seconds(60)));
        const Clock::duration denSecond = Clock::now() - started;
        EXPECT_GE(denSecond, seconds(3));
        EXPECT_LT(denSecond, seconds(3) + kPrompt);
        // The push the hall never answered is a malfunction, named.
        const auto deadline = Clock::now() + seconds(120);
        while (!holds(folder.log(), "Zephra Test Malfunction") && Clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(200));
        EXPECT_TRUE(holds(folder.log(), "| dkvZephra Zephra Test Malfunction  | No answer to ZephraTestMessage.HTML"))
            << folder.log();
        EXPECT_EQ(host.terminate(), 0);
    }
    std::filesystem::remove(simLog);
}

// The den's marker file on the share stops answering during its power cycle (a pipe that no one
// writes stands in for a share that hangs): the power-up wait looks at it off the loop, so the
// status page, the kitchen's commands and the host's statements keep their pace.
TEST(SlowPeerShare, AShareThatStopsAnsweringHoldsNothingDuringAPowerCycle) {
    const std::filesystem::path simLog =
        std::filesystem::temp_directory_path() / ("host-e2e-share-" + std::to_string(getpid()) + ".log");
    {
        Appliances appliances(simLog, {"--appliance", "den=127.0.0.4:0"});
        simkit::testing::ReservedPort serverPort;
        HostFolder folder(appliances, {"Kitchen", "Hall", "Den,,C5"},
                          {"ServerPort=" + std::to_string(serverPort.port()), "WindowsShare=\\share",
                           "PowerCycleTime=1", "PowerUpTime=63"});
        folder.write("share/placeholder", "");
        const std::filesystem::path marker = folder.path() / "share" / "den.txt";
        ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
        ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
        host.writeLine("hs.ExecX10 \"C5\", \"on\"");
        host.writeLine(R"(ZephraCyclePower "den")");
        // Power off, 1 s, power on (the old marker gone): then the share stops answering.
        const auto deadline = Clock::now() + seconds(30);
        while (!holds(folder.log(), "den Zephra power cycle") && Clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(50));
        std::this_thread::sleep_for(milliseconds(1800));
        ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0);
        // The first look at the marker comes 3 s after the power is back.
        std::this_thread::sleep_for(seconds(4));
        const auto asked = Clock::now();
        const std::string answer =
            answerTo(serverPort.port(), "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\n\r\n",
                     seconds(30));
        EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK", 0), 0u);
        EXPECT_LT(Clock::now() - asked, kPrompt);
        const auto volumeAsked = Clock::now();
        host.writeLine(R"(ZephraVolume "kitchen", 44)");
        EXPECT_TRUE(appliances.waitFor("kitchen", "/volume.shtml?44 ok", 1, seconds(30)));
        EXPECT_LT(Clock::now() - volumeAsked, kPrompt);
        host.writeLine("? \"<\" & ZephraSleepStatus(\"den\") & \">\"");
        EXPECT_TRUE(host.waitForLine("= <", seconds(30)));
        EXPECT_LT(Clock::now() - volumeAsked, kPrompt);
        // A writer lets a reader that opened the pipe go, whatever the plug-in did.
        for (int i = 0; i < 50; ++i) {
            const int fd = ::open(marker.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            std::this_thread::sleep_for(milliseconds(20));
        }
        EXPECT_EQ(host.terminate(), 0);
    }
    std::filesystem::remove(simLog);
}

// The den never comes back from a power cycle the plug-in started (its browser never writes its
// marker, it answers nothing): once the power-up time is over the log says so, and its sleep
// status is not "awake".
TEST(SlowPeerShare, APowerCycleWhoseApplianceNeverComesBackSaysSo) {
    const std::filesystem::path simLog =
        std::filesystem::temp_directory_path() / ("host-e2e-notback-" + std::to_string(getpid()) + ".log");
    {
        Appliances appliances(simLog, {"--appliance", "den=127.0.0.4:0", "--silent", "den"});
        HostFolder folder(appliances, {"Kitchen", "Hall", "Den,,C5"},
                          {"WindowsShare=\\share", "PowerCycleTime=1", "PowerUpTime=3"});
        folder.write("share/placeholder", "");
        ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
        ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
        host.writeLine("hs.ExecX10 \"C5\", \"on\"");
        host.writeLine(R"(t = ZephraCyclePower("den"))");
        const std::string notBack =
            "den Zephra did not come back after its power cycle: no marker on the share within the power-up time";
        const auto deadline = Clock::now() + seconds(60);
        while (!holds(folder.log(), notBack) && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(100));
        EXPECT_TRUE(holds(folder.log(), notBack)) << folder.log();
        host.writeLine("? \"<\" & ZephraSleepStatus(\"den\") & \">\"");
        EXPECT_TRUE(host.waitForLine("= <sleep>", seconds(30)));
        EXPECT_EQ(host.terminate(), 0);
    }
    std::filesystem::remove(simLog);
}

// The host killed one second into a power cycle the plug-in started, while the kitchen's power
// device is off: at the next start the cycle is finished, the device switched back on, and the
// kitchen is served again.
TEST(SlowPeerShare, AKillInAPowerCycleLeavesNoApplianceDarkAfterTheRestart) {
    const std::filesystem::path simLog =
        std::filesystem::temp_directory_path() / ("host-e2e-killcycle-" + std::to_string(getpid()) + ".log");
    {
        Appliances appliances(simLog);
        HostFolder folder(appliances, {"Kitchen,,C5", "Hall"}, {"PowerCycleTime=5", "PowerUpTime=2"});
        auto value = [](ChildProcess& host, const std::string& expression) {
            host.writeLine("? \"<\" & " + expression + " & \">\"");
            const std::optional<std::string> said = host.waitForLine("= <");
            return said ? said->substr(3, said->size() - 4) : std::string("(no answer)");
        };
        {
            ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
            ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
            host.writeLine("hs.ExecX10 \"C5\", \"on\"");
            host.writeLine(R"(ZephraCyclePower "kitchen")");
            EXPECT_EQ(value(host, "hs.DeviceStatus(\"C5\")"), "3");
            std::this_thread::sleep_for(seconds(1));
            ASSERT_EQ(::kill(host.pid(), SIGKILL), 0);
            host.waitExit();
        }
        {
            ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
            ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
            EXPECT_TRUE(
                holds(folder.log(), "kitchen Zephra power cycle interrupted by a restart: switching C5 back on"))
                << folder.log();
            EXPECT_EQ(value(host, "hs.DeviceStatus(\"C5\")"), "2");
            EXPECT_NE(value(host, "ZephraLED(\"kitchen\", \"top on\")"), "");
            EXPECT_TRUE(appliances.waitFor("kitchen", "/led.shtml?t1 ok topled=on", 1, seconds(30)));
            EXPECT_EQ(host.terminate(), 0);
        }
        {
            // Finished: the next start has nothing to finish.
            ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
            ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
            EXPECT_EQ(value(host, "hs.DeviceStatus(\"C5\")"), "2");
            EXPECT_EQ(host.terminate(), 0);
        }
        const std::string log = folder.log();
        std::size_t interrupted = 0;
        for (std::size_t at = log.find("interrupted by a restart"); at != std::string::npos;
             at = log.find("interrupted by a restart", at + 1))
            ++interrupted;
        EXPECT_EQ(interrupted, 1u);
    }
    std::filesystem::remove(simLog);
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

// Host names answered slowly by a name server of the test's own: the test runs in a network and
// mount namespace of its own, with its loopback up and a resolver configuration naming a small
// name server it serves itself on 127.0.0.53. A slow name holds only the commands that need it,
// a command given up is never delivered later, and a slow name for "HomeseerIP" holds neither
// the start nor a settings reload.

// This process (and the programs it starts) in a network and mounts of its own, its loopback up
// and its resolver asking 127.0.0.53 alone, each question once, for up to 30 s; false when the
// system allows none of it.
bool OwnNameServer(const std::filesystem::path& folder) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) != 0) return false;
    if (!MapOwnUser(uid, gid)) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (!LoopbackUp()) return false;
    const std::filesystem::path conf = folder / "resolv.conf";
    {
        std::ofstream out(conf);
        out << "nameserver 127.0.0.53\noptions timeout:30 attempts:1\n";
    }
    return ::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
}

// A name server for A questions: each known name answered with its address after its delay;
// any other name, or another type of question, answered at once with no address.
class NameServer {
public:
    struct Entry {
        std::string address;
        milliseconds delay;
    };
    explicit NameServer(std::map<std::string, Entry> names) : names_(std::move(names)) {
        for (const auto& entry : names_) asked_[entry.first] = 0;
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(53);
        ::inet_pton(AF_INET, "127.0.0.53", &at.sin_addr);
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
        thread_ = std::thread([this] { Serve(); });
    }
    ~NameServer() {
        stop_ = true;
        thread_.join();
        for (std::thread& t : answers_) t.join();
        ::close(fd_);
    }
    bool bound() const { return bound_; }
    // The times a name was asked for.
    int asked(const std::string& name) const {
        auto it = asked_.find(name);
        return it == asked_.end() ? 0 : it->second.load();
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            unsigned char q[512];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(fd_, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 17) continue;
            // The question's name, from its labels.
            std::string name;
            std::size_t at = 12;
            while (at < static_cast<std::size_t>(n) && q[at] != 0) {
                const std::size_t length = q[at];
                if (!name.empty()) name += '.';
                name.append(reinterpret_cast<const char*>(q + at + 1), length);
                at += length + 1;
            }
            const std::size_t questionEnd = at + 5;
            if (questionEnd > static_cast<std::size_t>(n)) continue;
            const bool typeA = q[at + 1] == 0 && q[at + 2] == 1;
            std::string answer(reinterpret_cast<const char*>(q), questionEnd);
            answer[2] = static_cast<char>(0x81);  // a response, recursion desired
            answer[3] = static_cast<char>(0x80);  // recursion available, no error
            answer[6] = answer[7] = answer[8] = answer[9] = answer[10] = answer[11] = 0;
            auto known = names_.find(name);
            milliseconds delay{0};
            if (known != names_.end()) {
                ++asked_[name];
                delay = known->second.delay;
                if (typeA) {
                    answer[7] = 1;
                    in_addr address{};
                    ::inet_pton(AF_INET, known->second.address.c_str(), &address);
                    const unsigned char record[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 0, 0, 4};
                    answer.append(reinterpret_cast<const char*>(record), sizeof record);
                    answer.append(reinterpret_cast<const char*>(&address), 4);
                }
            } else {
                answer[3] = static_cast<char>(0x83);  // no such name
            }
            answers_.emplace_back([this, answer, from, delay] {
                const auto end = Clock::now() + delay;
                while (!stop_ && Clock::now() < end) std::this_thread::sleep_for(milliseconds(20));
                ::sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
            });
        }
    }

    std::map<std::string, Entry> names_;
    std::map<std::string, std::atomic<int>> asked_;
    int fd_ = -1;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> answers_;
    std::thread thread_;
};

// The plug-in's settings with the appliances given by host name: the kitchen by a name answered
// at once, the hall by an address of no appliance and a computer name answered after 10 s.
void WriteNamedAppliances(const HostFolder& folder, const Appliances& appliances, const std::string& homeseerIP) {
    const std::string kitchenPort = appliances.http("kitchen").substr(appliances.http("kitchen").find(':'));
    const std::string hallPort = appliances.http("hall").substr(appliances.http("hall").find(':'));
    folder.write("Config/dkvZephraUtilities.ini", "[Zephra Utilities]\r\nHomeseerIP=" + homeseerIP +
                                                      "\r\nIncludeHeaderLinks=0\r\n[Zephra Names]\r\n"
                                                      "127.0.19.3/slowhall.test" +
                                                      hallPort + "=\"Hall\"\r\n" + "127.0.0.2/kitchen.test" +
                                                      kitchenPort + "=\"Kitchen\"\r\n");
}

TEST(SlowName, ASlowNameHoldsOnlyItsOwnApplianceAndACommandGivenUpIsNeverDelivered) {
    windows::testing::TempAppFolder scratch;
    if (!OwnNameServer(scratch.path())) GTEST_SKIP() << "no network and mounts of the test's own";
    NameServer names({{"slowhall.test", {"127.0.0.3", seconds(10)}}, {"kitchen.test", {"127.0.0.2", milliseconds(0)}}});
    ASSERT_TRUE(names.bound());
    const std::filesystem::path simLog = scratch.path() / "sim.log";
    Appliances appliances(simLog);
    HostFolder folder(appliances, {"Kitchen", "Hall"});
    WriteNamedAppliances(folder, appliances, "127.0.0.1");
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));

    const auto asked = Clock::now();
    host.writeLine(R"(ZephraVolume "hall", 20 : ZephraVolume "kitchen", 21)");
    std::this_thread::sleep_for(seconds(1));
    host.writeLine(R"(ZephraVolume "kitchen", 22)");
    // The kitchen's name is looked up at once, beside the hall's slow one: both volumes arrive.
    EXPECT_TRUE(appliances.waitFor("kitchen", "/volume.shtml?21 ok", 1, kPrompt));
    EXPECT_TRUE(appliances.waitFor("kitchen", "/volume.shtml?22 ok", 1, kPrompt));
    EXPECT_LT(Clock::now() - asked, kPrompt + seconds(1));
    // The hall's volume is given up at its time-out; its name's answer after 10 s sends nothing.
    std::this_thread::sleep_for(seconds(14));
    EXPECT_GE(names.asked("slowhall.test"), 1);
    EXPECT_TRUE(appliances.matching("hall", "/volume.shtml?20").empty());
    const std::string log = folder.log();
    EXPECT_TRUE(holds(log, "hall Zephra gave up volume.shtml?20")) << log;
    EXPECT_FALSE(holds(log, "kitchen Zephra gave up")) << log;
    EXPECT_EQ(host.terminate(), 0);
}

TEST(SlowName, ASlowNameForTheHostsAddressHoldsNeitherTheStartNorAReload) {
    windows::testing::TempAppFolder scratch;
    if (!OwnNameServer(scratch.path())) GTEST_SKIP() << "no network and mounts of the test's own";
    NameServer names({{"slowhost.test", {"127.0.0.1", seconds(8)}}, {"kitchen.test", {"127.0.0.2", milliseconds(0)}}});
    ASSERT_TRUE(names.bound());
    const std::filesystem::path simLog = scratch.path() / "sim.log";
    Appliances appliances(simLog);
    simkit::testing::ReservedPort serverPort;
    HostFolder folder(appliances, {"Kitchen"}, {"ServerPort=" + std::to_string(serverPort.port())});
    folder.write("Config/dkvZephraUtilities.ini",
                 "[Zephra Utilities]\r\nHomeseerIP=slowhost.test\r\nIncludeHeaderLinks=0\r\nServerPort=" +
                     std::to_string(serverPort.port()) + "\r\n[Zephra Names]\r\n127.0.0.2/" +
                     appliances.http("kitchen") + "=\"Kitchen\"\r\n");
    const auto started = Clock::now();
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
    EXPECT_LT(Clock::now() - started, kPrompt);
    const std::string statusRequest = "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\n\r\n";
    auto statusTime = [&] {
        const auto at = Clock::now();
        const std::string answer = answerTo(serverPort.port(), statusRequest, seconds(60));
        EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK", 0), 0u);
        return Clock::now() - at;
    };
    EXPECT_LT(statusTime(), kPrompt);
    // Once the name is found, where appliances fetch from is told.
    const auto deadline = Clock::now() + seconds(30);
    while (!holds(folder.log(), "Appliances fetch spoken files and pages from") && Clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(100));
    EXPECT_TRUE(holds(folder.log(), "Appliances fetch spoken files and pages from http://slowhost.test:"))
        << folder.log();
    EXPECT_GE(Clock::now() - started, seconds(7));

    // A reload looks the name up again, off the loop: the page and a command keep their pace.
    const int before = names.asked("slowhost.test");
    host.writeLine("ZephraReloadSettings");
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_GT(names.asked("slowhost.test"), before);
    EXPECT_LT(statusTime(), kPrompt);
    const auto volumeAsked = Clock::now();
    host.writeLine(R"(ZephraVolume "kitchen", 33)");
    EXPECT_TRUE(appliances.waitFor("kitchen", "/volume.shtml?33 ok", 1, kPrompt));
    EXPECT_LT(Clock::now() - volumeAsked, kPrompt);
    EXPECT_EQ(host.terminate(), 0);
}

}  // namespace
}  // namespace host_e2e
