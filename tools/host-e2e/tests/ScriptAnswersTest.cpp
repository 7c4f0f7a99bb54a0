// What a script call answers through zephra-host is what happened at the appliances of
// appliance-sim: a tag that is busy only while its commands are queued or under way, the
// script's error for a value no appliance takes, no tag and no shown state for a command that
// is refused or dropped, the states of commands given up back to what the appliance has (also
// after a restart), and an address pushed as it was given.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HostEndToEnd.h"
#include "simkit/testing/ReservedPort.h"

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
    bool logged(const std::string& text, std::size_t count = 1,
                std::chrono::seconds within = std::chrono::seconds(30)) {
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

std::string Device(ChildProcess& host, const std::string& code) {
    return Value(host, "hs.DeviceString(\"" + code + "\")");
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

TEST(ScriptAnswers, AValueNoApplianceTakesIsTheScriptsErrorAndNothingIsShownOrSent) {
    Home home("range", {}, {"Kitchen,[1"});
    const char* const devices[] = {"[7", "[8", "[9"};  // sounds, sounds volume, volume
    std::map<std::string, std::string> before;
    ChildProcess& host = home.host();
    for (const char* code : devices) before[code] = Device(host, code);
    const char* const refused[] = {
        "ZephraVolume(\"kitchen\", 500)",       "ZephraVolume(\"kitchen\", -5)", "ZephraSoundsVolume(\"kitchen\", 150)",
        "ZephraSoundsVolume(\"kitchen\", -20)", "ZephraSounds(\"kitchen\", -1)", "ZephraSounds(\"kitchen\", 19)",
        "ZephraVolumeEx(\"kitchen;101\")",
    };
    for (const char* call : refused) {
        SCOPED_TRACE(call);
        host.writeLine(std::string("t = ") + call);
        EXPECT_TRUE(host.waitForLine("Error 5: Invalid procedure call or argument"));
    }
    EXPECT_EQ(Value(host, "ZephraVolumeStatus(\"kitchen\")"), "-1");
    EXPECT_EQ(Value(host, "ZephraSoundsVolumeStatus(\"kitchen\")"), "50");
    for (const char* code : devices) EXPECT_EQ(Device(host, code), before[code]) << code;
    // The ends of each range are taken.
    EXPECT_NE(Value(host, "ZephraVolume(\"kitchen\", 0)"), "");
    EXPECT_NE(Value(host, "ZephraSounds(\"kitchen\", 18)"), "");
    EXPECT_NE(Value(host, "ZephraSoundsVolume(\"kitchen\", 100)"), "");
    EXPECT_TRUE(home.appliances.waitFor("kitchen", "ok soundsvolume=100"));
    home.restart();

    EXPECT_TRUE(holds(Device(home.host(), "[9"), "0%"));
    EXPECT_FALSE(holds(Device(home.host(), "[7"), "Full Screen Browser"));
    EXPECT_FALSE(holds(Device(home.host(), "[9"), "500"));
    home.restart();
    EXPECT_TRUE(home.appliances.matching("kitchen", "bad-argument").empty());
    EXPECT_EQ(home.appliances.matching("kitchen", "/volume.shtml?").size(), 1u);
    EXPECT_EQ(home.appliances.matching("kitchen", "/beep.shtml?0%2018 ok sound=18").size(), 1u);
}

TEST(ScriptAnswers, ACommandTheQueueDropsAnswersNoTagAndShowsNothing) {
    Home home("dropped", {"--silent", "hall"}, {"Kitchen,[1", "Hall,[11"});
    ChildProcess& host = home.host();
    const std::string display = Device(host, "[11");
    const std::string volume = Device(host, "[19");

    // Disabled: nothing is queued, so no tag and no state.
    host.writeLine("ZephraPluginDisable \"hall\", True");
    EXPECT_EQ(Value(host, "ZephraVolume(\"hall\", 10)"), "");
    EXPECT_EQ(Value(host, "ZephraText(\"hall\", \"while disabled\")"), "");
    EXPECT_EQ(Value(host, "ZephraVolumeStatus(\"hall\")"), "-1");
    EXPECT_EQ(Device(host, "[11"), display);
    EXPECT_EQ(Device(host, "[19"), volume);
    host.writeLine("ZephraPluginDisable \"hall\", False");
    EXPECT_EQ(Value(host, "ZephraVolumeStatus(\"hall\")"), "-1");

    // One under way and 21 waiting: the next is refused and not shown.
    host.writeLine("n = 0 : For i = 1 To 22 : n = n - (ZephraVolume(\"hall\", i) <> \"\") : Next");
    EXPECT_EQ(Value(host, "n"), "22");
    EXPECT_EQ(Value(host, "ZephraVolume(\"hall\", 77)"), "");
    EXPECT_EQ(Value(host, "ZephraVolumeStatus(\"hall\")"), "22");

    // The queue reset drops 21 of them: the one under way is what is shown until it is given up.
    host.writeLine("ZephraResetQueue");
    EXPECT_EQ(Value(host, "ZephraVolumeStatus(\"hall\")"), "1");
    EXPECT_TRUE(holds(Device(host, "[19"), "1%"));
    EXPECT_EQ(ValueBecomes(host, "ZephraVolumeStatus(\"hall\")", "-1", std::chrono::seconds(60)), "-1");
    EXPECT_EQ(Device(host, "[19"), volume);
    EXPECT_TRUE(home.logged("hall Zephra gave up volume.shtml?1: no answer"));
    home.restart();

    EXPECT_EQ(Device(home.host(), "[11"), display);
    EXPECT_EQ(Device(home.host(), "[19"), volume);
    home.restart();
    EXPECT_EQ(home.appliances.matching("hall", "/volume.shtml?").size(), 1u);
}

TEST(ScriptAnswers, ACallThatDoesNothingAnswersNoTagAndIsSaid) {
    Home home("nothing", {}, {"Kitchen,[1"});
    ChildProcess& host = home.host();
    EXPECT_NE(Value(host, "ZephraSleep(\"kitchen\", \"sleep\")"), "");
    EXPECT_TRUE(home.appliances.waitFor("kitchen", "/screen.shtml?0 ok awake=0"));
    EXPECT_EQ(Value(host, "ZephraBacklight(\"kitchen\", \"off\")"), "");
    EXPECT_EQ(Value(host, "ZephraSleep(\"kitchen\", \"bogus\")"), "");
    EXPECT_EQ(Value(host, "ZephraSleep(\"kitchen\", \"power cycle\")"), "");
    EXPECT_EQ(Value(host, "ZephraCyclePower(\"kitchen\")"), "");
    EXPECT_EQ(Value(host, "ZephraSlideshow(\"kitchen\")"), "");
    EXPECT_EQ(Value(host, "ZephraBacklightStatus(\"kitchen\")"), "On");
    EXPECT_EQ(WaitForRefusals(home.folder, "| dkvZephra | kitchen Zephra refused ", 4), 4) << home.folder.log();
    EXPECT_TRUE(home.logged("kitchen Zephra refused scrOff.shtml (asleep: its backlight stays off until it is woken)"));
    EXPECT_TRUE(home.logged("Zephra SleepControl unknown sleep state bogus"));
    EXPECT_TRUE(home.appliances.matching("kitchen", "/scrOff").empty());
    EXPECT_TRUE(home.appliances.matching("kitchen", "Slideshow").empty());
    home.restart();
}

TEST(ScriptAnswers, AnAddressPushedReachesTheApplianceAsGiven) {
    Home home("address", {}, {"Kitchen,[1"});
    ChildProcess& host = home.host();
    EXPECT_NE(Value(host, "ZephraPushIISPage(\"kitchen\", \"127.0.0.1:1/x y&z#w\")"), "");
    // As a browser writes that address: the blank escaped, "&z" and "#w" kept in it.
    EXPECT_TRUE(home.appliances.waitFor("kitchen", " ok url=\"http://127.0.0.1:1/x%20y&z#w\""))
        << home.appliances.lines("kitchen").back();
    EXPECT_NE(Value(host, "ZephraPushIISPage(\"kitchen\", \"127.0.0.1:1/a?b=1&c=2\" & vbCrLf & \"d%41\")"), "");
    EXPECT_TRUE(home.appliances.waitFor("kitchen", " ok url=\"http://127.0.0.1:1/a?b=1&c=2%0D%0Ad%41\""))
        << home.appliances.lines("kitchen").back();
    home.restart();
}

// The kitchen's client program takes the plug-in's datagrams: a "~", a "%" or a line break of one
// field reaches it in that field, as the modem's caller names take the same way.
TEST(ScriptAnswers, EachFieldOfADatagramReachesTheClientAsGiven) {
    const int serverPort = simkit::testing::UnassignedPort();
    Home home(
        "fields",
        {"--control", "127.0.0.1:0", "--udp-server", "127.0.0.1:" + std::to_string(serverPort), "--udp-port", "0"},
        {"Kitchen,[1"});
    const std::string client = home.appliances.udp("kitchen");
    home.folder.write("registry/zephra/registry.ini", "[Zephra\\Options]\r\nLocalPort=" + std::to_string(serverPort) +
                                                          "\r\nRemotePort=" + client.substr(client.find(':') + 1) +
                                                          "\r\n");
    ChildProcess& host = home.host();
    // Subscribed once the plug-in listens: the first caller that reaches the client says so.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (home.appliances.matching("kitchen", "udp cid name=\"READY\"").empty() && Clock::now() < deadline) {
        ASSERT_TRUE(home.appliances.control("/sim/subscribe?name=kitchen"));
        host.writeLine("ZephraSendCID \"kitchen\", \"READY\", \"1\"");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_FALSE(home.appliances.matching("kitchen", "udp cid name=\"READY\"").empty());
    EXPECT_NE(Value(host, "ZephraSendCID(\"kitchen\", \"JO~HN\", \"555\")"), "");
    EXPECT_NE(Value(host, "ZephraSendCID(\"kitchen\", \"ANN\" & vbCrLf & \"LEE\", \"5~5%7E\")"), "");
    host.writeLine("ZephraSendCommand \"kitchen\", \"Cmd~x\", \"parm\", \"\"");
    host.writeLine("ZephraSendCommand \"kitchen\", \"Say\", \"50% off~\" & vbCr, \"\"");
    EXPECT_TRUE(home.appliances.waitFor("kitchen", "udp command name=\"Say\""));
    const Lines cids = home.appliances.matching("kitchen", "udp cid name=");
    ASSERT_GE(cids.size(), 3u);
    EXPECT_TRUE(holds(cids[cids.size() - 2], "udp cid name=\"JO~HN\" number=\"555\"")) << cids[cids.size() - 2];
    EXPECT_TRUE(holds(cids.back(), "udp cid name=\"ANN\\r\\nLEE\" number=\"5~5%7E\"")) << cids.back();
    const Lines commands = home.appliances.matching("kitchen", "udp command name=");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_TRUE(holds(commands[0], "udp command name=\"Cmd~x\" argument=\"parm\"")) << commands[0];
    EXPECT_TRUE(holds(commands[1], "udp command name=\"Say\" argument=\"50% off~\\r\"")) << commands[1];
    home.restart();
}

TEST(ScriptAnswers, StatesOfAGivenUpTextPushAndWakeAreTheAppliancesAgain) {
    Home home("givenup", {"--control", "127.0.0.1:0"}, {"Kitchen,[1", "Hall,[11"});
    home.folder.write("HTML/start.htm", "<html><body>start</body></html>");
    const char* const devices[] = {"[11", "[12", "[13", "[16"};  // display, sleep, backlight, browser
    std::map<std::string, std::string> taken;
    ChildProcess& host = home.host();
    auto settled = [&](const std::string& call) {
        host.writeLine("t = " + call);
        return ValueBecomes(host, "ZephraCommandBusy(\"hall\", t)", "False", std::chrono::seconds(90)) == "False";
    };
    EXPECT_TRUE(settled("ZephraText(\"hall\", \"Earlier\")"));
    EXPECT_TRUE(settled("ZephraSleep(\"hall\", \"sleep\")"));
    EXPECT_EQ(home.appliances.matching("hall", "/screen.shtml?0 ok awake=0").size(), 1u);
    EXPECT_EQ(Value(host, "ZephraSleepStatus(\"hall\")"), "sleep");
    for (const char* code : devices) taken[code] = Device(host, code);
    EXPECT_TRUE(holds(taken["[11"], "Earlier"));

    ASSERT_TRUE(home.appliances.control("/sim/silent?name=hall&on=1"));
    host.writeLine("t = ZephraText(\"hall\", \"Hello hall\")");
    EXPECT_EQ(Value(host, "ZephraSleepStatus(\"hall\")"), "awake");  // on its way
    EXPECT_TRUE(holds(Device(host, "[11"), "Hello hall"));
    EXPECT_EQ(ValueBecomes(host, "ZephraCommandBusy(\"hall\", t)", "False", std::chrono::seconds(90)), "False");
    EXPECT_TRUE(home.logged("hall Zephra gave up gotoURL.shtml?M=GOTO_URL&S=http://"));
    // The text's fan-out wakes the hall once more after the page, with a tag of its own.
    EXPECT_TRUE(home.logged("hall Zephra gave up screen.shtml?1: no answer", 2));
    EXPECT_EQ(Value(host, "ZephraSleepStatus(\"hall\")"), "sleep");
    for (const char* code : devices) EXPECT_EQ(Device(host, code), taken[code]) << code;

    host.writeLine("t = ZephraPushPage(\"hall\", \"start.htm\")");
    EXPECT_EQ(Device(host, "[11"), "start.htm");
    EXPECT_EQ(ValueBecomes(host, "ZephraCommandBusy(\"hall\", t)", "False", std::chrono::seconds(90)), "False");
    EXPECT_TRUE(home.logged("hall Zephra gave up gotoURL.shtml?M=GOTO_URL&S=http://", 2));
    EXPECT_TRUE(home.logged("hall Zephra gave up screen.shtml?1: no answer", 3));
    EXPECT_EQ(Value(host, "ZephraSleepStatus(\"hall\")"), "sleep");
    for (const char* code : devices) EXPECT_EQ(Device(host, code), taken[code]) << code;
    home.restart();
    EXPECT_EQ(Device(home.host(), "[11"), taken["[11"]);
    home.restart();
}

TEST(ScriptAnswers, AnAnswerThatComesAfterItsCommandWasGivenUpIsShown) {
    Home home("late", {"--control", "127.0.0.1:0"}, {"Kitchen,[1", "Hall,[11"});
    ChildProcess& host = home.host();
    host.writeLine("t = ZephraVolume(\"hall\", 55)");
    EXPECT_EQ(ValueBecomes(host, "ZephraCommandBusy(\"hall\", t)", "False", std::chrono::seconds(60)), "False");
    ASSERT_TRUE(home.appliances.control("/sim/slow?name=hall&ms=9000"));
    host.writeLine("t = ZephraVolume(\"hall\", 66)");
    EXPECT_TRUE(
        home.appliances.waitFor("hall", "/volume.shtml?66 ok volume=66 slow=9000", 1, std::chrono::seconds(60)));
    EXPECT_TRUE(home.logged("hall Zephra gave up volume.shtml?66: no answer"));
    EXPECT_EQ(ValueBecomes(host, "ZephraVolumeStatus(\"hall\")", "66", std::chrono::seconds(30)), "66");
    EXPECT_TRUE(holds(Device(host, "[19"), "66%"));
    home.restart();
    EXPECT_TRUE(holds(Device(home.host(), "[19"), "66%"));
    home.restart();
}

TEST(ScriptAnswers, ACommandDroppedByAPowerCycleIsNoLongerShown) {
    Home home("cycle", {"--appliance", "den=127.0.0.4:0", "--silent", "den"},
              {"Kitchen,[1,C5", "Hall,[11", "Den,[21,C5"});
    ChildProcess& host = home.host();
    const std::string volume = Device(host, "[29");
    EXPECT_NE(Value(host, "ZephraVolume(\"den\", 30)"), "");
    EXPECT_EQ(Value(host, "ZephraVolumeStatus(\"den\")"), "30");
    EXPECT_NE(Value(host, "ZephraCyclePower(\"kitchen\")"), "");
    ASSERT_TRUE(
        home.logged("den Zephra power cycle along with kitchen on the shared power device C5: 1 commands dropped"))
        << home.folder.log();
    // Long before the power-up ends.
    EXPECT_EQ(Value(host, "ZephraVolumeStatus(\"den\")"), "-1");
    EXPECT_EQ(Device(host, "[29"), volume);
    home.restart();
}

}  // namespace
}  // namespace host_e2e
