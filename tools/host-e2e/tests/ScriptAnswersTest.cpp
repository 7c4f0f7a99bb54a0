// What a script call answers through zephra-host is what happened at the appliances of
// appliance-sim: a tag that is busy only while its commands are queued or under way.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HostEndToEnd.h"

namespace host_e2e {
namespace {

using simkit::testing::ChildProcess;
using Clock = std::chrono::steady_clock;

// appliance-sim started with `more`, an application folder naming `names`, and zephra-host on it
// (started again by restart(), as after a reboot).
class Home {
public:
    Home(const char* name, const std::vector<std::string>& more, const Lines& names)
        : simLog_(std::filesystem::temp_directory_path() /
                  ("host-e2e-answers-" + std::string(name) + "-" + std::to_string(getpid()) + ".log")),
          appliances(simLog_, more),
          folder(appliances, names) {}
    ~Home() {
        host_.reset();
        std::filesystem::remove(simLog_);
    }

    // zephra-host, ready for statements.
    ChildProcess& host() {
        if (!host_) {
            host_ = std::make_unique<ChildProcess>(ZEPHRA_HOST_PROGRAM, folder.args());
            if (!host_->waitForLine("zephra-host: dkvZephra ready")) ADD_FAILURE() << "zephra-host did not start";
        }
        return *host_;
    }
    // Ends zephra-host as the system would (its exit status 0 expected); host() starts it anew.
    void restart() {
        EXPECT_EQ(host_->terminate(), 0);
        host_.reset();
    }
    // Waits (up to `within`) for the host log's lines holding `text` to count `count`.
    bool logged(const std::string& text, std::size_t count = 1, std::chrono::seconds within = std::chrono::seconds(30)) {
        const auto deadline = Clock::now() + within;
        while (LogLines(folder.log(), text).size() < count && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return LogLines(folder.log(), text).size() == count;
    }

private:
    std::filesystem::path simLog_;

public:
    Appliances appliances;
    HostFolder folder;

private:
    std::unique_ptr<ChildProcess> host_;
};

// Asks `expression` until it prints `wanted` or `within` has passed; what it printed last.
std::string ValueBecomes(ChildProcess& host, const std::string& expression, const std::string& wanted,
                         std::chrono::seconds within) {
    const auto deadline = Clock::now() + within;
    std::string value = Value(host, expression);
    while (value != wanted && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        value = Value(host, expression);
    }
    return value;
}

TEST(ScriptAnswers, ATagIsBusyOnlyWhileItsCommandsAreQueuedOrUnderWay) {
    Home home("busy", {"--appliance", "den=127.0.0.4:0", "--slow", "kitchen=1500"},
              {"Kitchen,[1", "Hall,[11", "Den,[21,C5"});
    ChildProcess& host = home.host();
    // Nothing sent yet: neither "" nor an idle queue's "0" is busy.
    EXPECT_EQ(Value(host, "ZephraCommandBusy(\"hall\", \"\")"), "False");
    EXPECT_EQ(Value(host, "ZephraCommandBusy(\"hall\", \"0\")"), "False");

    // Den switched off by its power device: the speech for all answers "", which is never busy.
    host.writeLine("hs.ExecX10 \"C5\", \"off\"");
    host.writeLine("t = ZephraSpeak(\"\", \"Dinner is ready\")");
    EXPECT_EQ(Value(host, "t"), "");
    EXPECT_EQ(Value(host, "ZephraCommandBusy(\"\", t)"), "False");
    EXPECT_EQ(Value(host, "ZephraCommandBusy(\"den\", t)"), "False");
    EXPECT_TRUE(home.appliances.waitFor("hall", "/loadWav.shtml?"));

    // A tag is busy while its command waits or runs, and not once it is done.
    host.writeLine("v = ZephraVolume(\"kitchen\", 40)");
    EXPECT_EQ(Value(host, "ZephraCommandBusy(\"kitchen\", v)"), "True");
    EXPECT_EQ(Value(host, "ZephraCommandBusy(\"\", v)"), "True");
    EXPECT_EQ(ValueBecomes(host, "ZephraCommandBusy(\"\", v)", "False", std::chrono::seconds(60)), "False");
    EXPECT_EQ(home.appliances.matching("kitchen", "/volume.shtml?40 ok volume=40").size(), 1u);
    EXPECT_EQ(Value(host, "ZephraCommandBusy(\"kitchen\", \"0\")"), "False");
    EXPECT_EQ(Value(host, "ZephraCommandBusy(\"kitchen\", \"\")"), "False");
    EXPECT_EQ(Value(host, "ZephraCommandBusy(\"\", \"\")"), "False");
    EXPECT_TRUE(home.appliances.matching("den", "/").empty());
    home.restart();
}

}  // namespace
}  // namespace host_e2e
