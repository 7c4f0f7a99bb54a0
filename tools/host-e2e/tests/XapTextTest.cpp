// Text from the network, the phone line and a phone book through zephra-host as an xAP node:
// shown escaped in the pages the kitchen fetches, held in the code page, logged in UTF-8, and
// sent on within xAP's size and characters (the peer reads every datagram strictly); a storm of
// one query neither fills the log nor keeps a controller's query waiting.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "HostEndToEnd.h"
#include "XapPeer.h"

namespace host_e2e {
namespace {

using simkit::testing::ChildProcess;

// A modem that holds its caller until the test lets it go (a line on its standard input).
const char* const kModemScript =
    "expect AT#CID\n"
    "wait 0\n"
    "RING\n"
    "NMBR = 5554444\n"
    "NAME = <b>MODEM</b>\n";

class XapText : public ::testing::Test {
protected:
    std::filesystem::path simLog_ =
        std::filesystem::temp_directory_path() / ("host-e2e-xaptext-" + std::to_string(getpid()) + ".log");
    Appliances appliances_{simLog_};
    simkit::testing::ReservedPort reserved_;
    int serverPort_ = reserved_.port();
    // The kitchen shows callers; its pages come from the plug-in's own server.
    HostFolder folder_{appliances_,
                       {"Kitchen,,,,0,1"},
                       {"ServerPort=" + std::to_string(serverPort_), "LogCID=1", "BrowserCIDResponse=1", "useFriends=1",
                        "FriendsLocation=C:\\fr", "CIDCommPort=3"}};
    XapPeer peer_;
    ~XapText() override { std::filesystem::remove(simLog_); }

    std::vector<std::string> hostArgs() const {
        return folder_.args({"--xap", "--xap-broadcast", kPeerAddress, "--xap-listen", kHostAddress, "--xap-port",
                             std::to_string(peer_.port()), "--xap-source", kHostSource, "--xap-uid", "FF1234"});
    }

    // The page the kitchen's browser loaded the `count`th time, fetched again from the plug-in's
    // server as the kitchen fetched it.
    std::string kitchenPage(std::size_t count) {
        if (!appliances_.waitFor("kitchen", "ok status=200", count))
            return "(not loaded: " + testing::PrintToString(appliances_.lines("kitchen")) + ")";
        const Lines loaded = appliances_.matching("kitchen", "ok status=200");
        const std::string& line = loaded.at(count - 1);
        const std::string mark = "browse \"http://127.0.0.1:" + std::to_string(serverPort_);
        const std::size_t at = line.find(mark);
        if (at == std::string::npos) return "(no page in: " + line + ")";
        const std::size_t from = at + mark.size();
        const std::string path = line.substr(from, line.find('"', from) - from);
        const std::string answer = answerTo(serverPort_, "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
        return answer.substr(answer.find("\r\n\r\n") + 4);
    }

    // Waits until the host's log holds `text` `count` times.
    bool logged(const std::string& text, std::size_t count = 1) const {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        for (;;) {
            if (occurrences(folder_.log(), text) >= count) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    static std::size_t occurrences(const std::string& text, const std::string& part) {
        std::size_t found = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
        return found;
    }
};

TEST_F(XapText, NetworkModemAndPhoneBookTextsAreShownEscapedAndSentWithinXapsRules) {
    // A phone book with markup for a name, one name written in UTF-8 and one in Latin-1.
    folder_.write("fr/Friends.txt",
                  "5550001111\t<script>alert(1)</script>\r\n"
                  "5550002222\tZo\xC3\xAB \xC3\x9Cnal\r\n"
                  "5550003333\tRen\xE9"
                  "e\r\n");
    const std::filesystem::path script = folder_.write("modem.txt", kModemScript);
    ChildProcess modem(MODEM_SIM_PATH,
                       {"--step", "--stay", "--log", (folder_.path() / "modem.log").string(), script.string()});
    const std::optional<std::string> pty = modem.readLine();
    ASSERT_TRUE(pty);
    setenv("ZEPHRA_COMM3", pty->c_str(), 1);
    ChildProcess host(ZEPHRA_HOST_PROGRAM, hostArgs());
    unsetenv("ZEPHRA_COMM3");
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
    ASSERT_TRUE(peer_.waitFor([](const XapParsed& m) { return m.heartbeat(); })) << folder_.log();

    // A display request whose text holds a script: shown as text.
    peer_.send("xAP-OSD.Display", "dkv.dkvZephra.kitchen",
               "Display.Zephra\n{\nText=<script>document.location='http://127.0.0.9/'</script>Hi\n}\n");
    std::string page = kitchenPage(1);
    EXPECT_TRUE(holds(page, "&lt;script&gt;document.location=&#39;http://127.0.0.9/&#39;&lt;/script&gt;Hi")) << page;
    EXPECT_FALSE(holds(page, "<script>document")) << page;

    // A caller from the network whose name is markup.
    peer_.send("CID.Incoming", "",
               "CID.Incoming\n{\nName=<meta http-equiv=refresh content=0;url=http://127.0.0.9/>\nPhone=5559999\n}\n");
    page = kitchenPage(2);
    EXPECT_TRUE(holds(page, "&lt;meta http-equiv=refresh content=0;url=http://127.0.0.9/&gt;")) << page;
    EXPECT_FALSE(holds(page, "<meta")) << page;

    // A caller whose name comes from the phone book.
    peer_.send("CID.Incoming", "", "CID.Incoming\n{\nPhone=5550001111\n}\n");
    page = kitchenPage(3);
    EXPECT_TRUE(holds(page, "&lt;script&gt;alert(1)&lt;/script&gt;")) << page;
    EXPECT_FALSE(holds(page, "<script>alert")) << page;

    // Names outside ASCII: held in the code page whichever way the file was written, logged in
    // UTF-8, and sent in the caller-ID device's event as hex (the peer decodes the same bytes).
    peer_.send("CID.Incoming", "", "CID.Incoming\n{\nPhone=5550002222\n}\n");
    EXPECT_TRUE(logged("(555) 000-2222 : Zo\xC3\xAB \xC3\x9Cnal")) << folder_.log();
    std::optional<XapParsed> event = peer_.waitFor([](const XapParsed& m) {
        return m.header.value("class") == "xapBSC.Event" &&
               holds(value(m, "output.state", "DisplayText"), "Zo\xEB \xDCnal");
    });
    EXPECT_TRUE(event) << peer_.heard();
    peer_.send("CID.Incoming", "", "CID.Incoming\n{\nPhone=5550003333\n}\n");
    EXPECT_TRUE(
        logged("(555) 000-3333 : Ren\xC3\xA9"
               "e"))
        << folder_.log();
    EXPECT_TRUE(peer_.waitFor([](const XapParsed& m) {
        return m.header.value("class") == "xapBSC.Event" && holds(value(m, "output.state", "DisplayText"), "Ren\xE9");
    })) << peer_.heard();

    // A caller without a number is "Unknown"; a message without its block is no call.
    peer_.send("CID.Incoming", "", "CID.Incoming\n{\nName=NO NUMBER\n}\n");
    EXPECT_TRUE(logged("| dkvZephra | Unknown : NO NUMBER")) << folder_.log();
    peer_.send("CID.Incoming", "", "");
    peer_.send("CID.Incoming", "", "CID.Incoming\n{\nName=AFTER EMPTY\nPhone=5551212\n}\n");
    EXPECT_TRUE(logged("| dkvZephra | 555-1212 : AFTER EMPTY")) << folder_.log();
    const std::string log = folder_.log();
    EXPECT_FALSE(holds(log, "Unk-nown")) << log;
    EXPECT_FALSE(holds(log, "| dkvZephra | Unknown : Unknown")) << log;

    // Every caller so far had its page: the seventh is the last one's.
    EXPECT_TRUE(holds(kitchenPage(7), "AFTER EMPTY"));

    // The modem's caller: a name with markup, shown as text and announced on xAP.
    modem.writeLine("go");
    page = kitchenPage(8);
    EXPECT_TRUE(holds(page, "&lt;b&gt;MODEM&lt;/b&gt;")) << page;
    std::optional<XapParsed> caller = peer_.waitForClass("CID.Incoming", kHostSource);
    ASSERT_TRUE(caller) << peer_.heard() << folder_.log();
    EXPECT_EQ(value(*caller, "CID.Incoming", "Name"), "<b>MODEM</b>");

    // A host script's text keeps its markup.
    host.writeLine("ZephraText \"kitchen\", \"<b>Dinner</b>\"");
    page = kitchenPage(9);
    EXPECT_TRUE(holds(page, "<B><b>Dinner</b></B>")) << page;
    EXPECT_EQ(host.terminate(), 0);
}

TEST_F(XapText, LongTextsAreCutToADatagramAndAStormOfOneQueryKeepsNoOneWaiting) {
    ChildProcess host(ZEPHRA_HOST_PROGRAM, hostArgs());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
    ASSERT_TRUE(peer_.waitFor([](const XapParsed& m) { return m.heartbeat(); })) << folder_.log();

    // A display text of 1,300 characters: the display's event is cut to fit (the peer checks
    // every datagram's size) and still carries the text's start.
    const std::string text(1300, 'w');
    peer_.send("xAP-OSD.Display", "dkv.dkvZephra.kitchen", "Display.Zephra\n{\nText=" + text + "\n}\n");
    std::optional<XapParsed> event = peer_.waitFor([](const XapParsed& m) {
        return m.header.value("class") == "xapBSC.Event" && holds(*m.header.value("source"), ":kitchen_Display.") &&
               holds(value(m, "output.state", "DisplayText"), "wwwwwwwwww");
    });
    ASSERT_TRUE(event) << peer_.heard().substr(0, 3000);

    // 20,000 broadcast queries for the kitchen's top LED from one sender, then a controller asks
    // for the volume: its answer comes within seconds, not after the storm's answers.
    const std::string topled = std::string(kHostSource) + ":kitchen_topled";
    const auto logBefore = folder_.log().size();
    for (int i = 0; i < 20000; ++i) {
        peer_.send("xAPBSC.query", topled, "request\n{\n}\n");
        if (i % 200 == 199) usleep(5000);  // the host's receive buffer keeps up
    }
    // The controller asks again each second until it is answered, as controllers do: on a loaded
    // machine its first datagram may be one the host's full receive buffer lost.
    const auto asked = std::chrono::steady_clock::now();
    std::optional<XapParsed> volume;
    for (int ask = 0; ask < 30 && !volume; ++ask) {
        peer_.send("xAPBSC.query", std::string(kHostSource) + ":kitchen_volume", "request\n{\n}\n");
        volume = peer_.waitFor(
            [](const XapParsed& m) {
                return m.header.value("class") == "xAPBSC.Info" && holds(*m.header.value("source"), ":kitchen_volume.");
            },
            std::chrono::seconds(1));
    }
    const auto waited = std::chrono::steady_clock::now() - asked;
    ASSERT_TRUE(volume) << folder_.log().substr(0, 3000);
    EXPECT_LT(waited, std::chrono::seconds(10));
    // The storm wrote next to nothing into the log.
    const std::string log = folder_.log();
    EXPECT_LT(log.size() - logBefore, 4000u) << log.substr(logBefore, 4000);
    EXPECT_LE(occurrences(log, "XapSendQueue full"), 2u);
    EXPECT_EQ(host.terminate(), 0);
}

}  // namespace
}  // namespace host_e2e
