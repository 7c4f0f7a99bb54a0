// The host's loop while a statement waits: a host script's wait inside a statement that queued
// commands, a script waiting in a loop, and the jukebox client's wait for an appliance that has
// no jukebox. Commands keep leaving, the plug-in's pages keep answering, and SIGTERM ends the
// host long before the wait would have ended.

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "HostEndToEnd.h"

namespace host_e2e {
namespace {

using simkit::testing::ChildProcess;
using Clock = std::chrono::steady_clock;

// Far below the waits under way when the signal comes (a minute of script, 24 s of jukebox
// connects), far above what a loaded machine needs to end a process.
constexpr std::chrono::seconds kEndsLongBefore{20};

// The status line of the answer to `request` on 127.0.0.1:port; empty without an answer.
std::string statusLineOfRequest(int port, const std::string& request) {
    const std::string answer = answerTo(port, request);
    return answer.substr(0, answer.find("\r\n"));
}

std::string statusLineOf(int port, const std::string& target) {
    return statusLineOfRequest(port,
                               "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\n\r\n");
}

// A save of the status page's display options.
std::string statusLineOfSave(int port) {
    const std::string body = "ShowStatus=2";
    return statusLineOfRequest(port,
                               "POST /status HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n" + body);
}

// An idle host answers within milliseconds.
constexpr auto kAsIfIdle = std::chrono::seconds(5);

// While pages run: the plug-in's status page answers, and a volume command reaches the kitchen,
// as they would on an idle host.
void expectServedAsIfIdle(int serverPort, ChildProcess& host, const Appliances& appliances) {
    auto asked = Clock::now();
    EXPECT_EQ(statusLineOf(serverPort, "/status"), "HTTP/1.0 200 OK");
    EXPECT_LT(Clock::now() - asked, kAsIfIdle);
    asked = Clock::now();
    host.writeLine(R"(hs.Plugin("dkvZephra").ZephraVolume "kitchen", 44)");
    EXPECT_TRUE(appliances.waitFor("kitchen", "/volume.shtml?44 ok volume=44"));
    EXPECT_LT(Clock::now() - asked, kAsIfIdle);
}

class HostLoop : public ::testing::Test {
protected:
    std::filesystem::path simLog_ =
        std::filesystem::temp_directory_path() / ("host-e2e-loop-" + std::to_string(getpid()) + ".log");
    Appliances appliances_{simLog_};
    simkit::testing::ReservedPort serverPort_;
    // Bound, never listening: the kitchen's jukebox port refuses every connect.
    simkit::testing::ReservedPort noJukebox_;
    // The kitchen on base [1, the hall on [11.
    HostFolder folder_{
        appliances_,
        {"Kitchen,[1", "Hall,[11"},
        {"ServerPort=" + std::to_string(serverPort_.port()), "SorvexCommandPort=" + std::to_string(noJukebox_.port())}};

    ~HostLoop() override { std::filesystem::remove(simLog_); }

    // SIGTERM while a wait is under way: the host ends cleanly, long before the wait would.
    void expectSigtermEndsItSoon(ChildProcess& host) {
        const auto sent = Clock::now();
        EXPECT_EQ(host.terminate(), 0);
        EXPECT_LT(Clock::now() - sent, kEndsLongBefore);
        EXPECT_TRUE(holds(folder_.log(), "| zephra-host | Stopped"));
    }
};

TEST_F(HostLoop, AWaitInsideAStatementKeepsCommandsPagesAndSignalsServed) {
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder_.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
    host.writeLine(
        R"(hs.SetDeviceValue "[5",1 : hs.SetDeviceValue "[9",3 : hs.SetDeviceValue "[14",2 : hs.WaitSecs 1)");
    EXPECT_TRUE(appliances_.waitFor("kitchen", "/led.shtml?m1 ok mailled=on"));
    EXPECT_TRUE(appliances_.waitFor("kitchen", "/volume.shtml?75 ok volume=75"));
    EXPECT_TRUE(appliances_.waitFor("hall", "/led.shtml?t2 ok topled=blink"));
    // The same again, and a request after the statement: each still leaves the host.
    host.writeLine(R"(hs.SetDeviceValue "[15",1 : hs.SetDeviceValue "[4",2 : hs.WaitSecs 1)");
    host.writeLine(R"(hs.Plugin("dkvZephra").ZephraVolume "hall", 30)");
    EXPECT_TRUE(appliances_.waitFor("hall", "/led.shtml?m1 ok mailled=on"));
    EXPECT_TRUE(appliances_.waitFor("kitchen", "/led.shtml?t2 ok topled=blink"));
    EXPECT_TRUE(appliances_.waitFor("hall", "/volume.shtml?30 ok volume=30"));

    // A script waiting in a loop: the status page still answers and saves, an appliance is still driven
    // by the host's device commands, and SIGTERM ends the host.
    host.writeLine(R"(hs.SetDeviceValue "[19",50 : For i = 1 To 60 : hs.WaitSecs 1 : Next)");
    EXPECT_TRUE(appliances_.waitFor("hall", "/volume.shtml?50 ok volume=50"));
    EXPECT_EQ(statusLineOf(serverPort_.port(), "/status"), "HTTP/1.0 200 OK");
    EXPECT_EQ(statusLineOfSave(serverPort_.port()), "HTTP/1.0 200 OK");
    expectSigtermEndsItSoon(host);
}

TEST_F(HostLoop, TheJukeboxClientsWaitForAMissingJukeboxKeepsTheHostServing) {
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder_.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
    host.writeLine(R"(hs.Plugin("dkvZephra").ZephraTest "kitchen")");
    host.writeLine(R"(hs.Plugin("dkvZephra").ZephraSorvex "kitchen", "play")");
    // The connects are refused and retried for 24 s; meanwhile the page answers and the
    // self-test's commands reach the kitchen.
    EXPECT_EQ(statusLineOf(serverPort_.port(), "/status"), "HTTP/1.0 200 OK");
    EXPECT_TRUE(appliances_.waitFor("kitchen", "/volume.shtml?"));
    EXPECT_FALSE(holds(folder_.log(), "Unable to connect to Sorvex"));
    expectSigtermEndsItSoon(host);
}

// Pages of the host's server that loop for ever, asked by anyone on the LAN: while three run,
// the plug-in's status page answers and a volume command reaches the kitchen as they would on an
// idle host, and SIGTERM ends the host at once.
TEST_F(HostLoop, EndlessPagesHoldNeitherThePluginNorTheEnd) {
    folder_.write("HTML/endless.asp",
                  "<% hs.WriteLog \"page\", \"looping \" & Request.QueryString(\"n\") : Do : Loop %>");
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder_.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
    // The context first: the sockets made on it go before it does.
    boost::asio::io_context io;
    std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> pages;
    for (int n = 1; n <= 3; ++n) {
        pages.push_back(std::make_unique<boost::asio::ip::tcp::socket>(io));
        pages.back()->connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(folder_.webPort())});
        const std::string request = "GET /endless.asp?n=" + std::to_string(n) + " HTTP/1.0\r\n\r\n";
        boost::asio::write(*pages.back(), boost::asio::buffer(request));
    }
    for (int n = 1; n <= 3; ++n) {
        const auto deadline = Clock::now() + kWait;
        while (!holds(folder_.log(), "| page | looping " + std::to_string(n)) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(holds(folder_.log(), "| page | looping " + std::to_string(n))) << folder_.log();
    }

    // The pages' time is 30 s.
    expectServedAsIfIdle(serverPort_.port(), host, appliances_);

    const auto sent = Clock::now();
    EXPECT_EQ(host.terminate(), 0);
    EXPECT_LT(Clock::now() - sent, kAsIfIdle);
    EXPECT_TRUE(holds(folder_.log(), "| zephra-host | Stopped"));
}

// The host's log holds `text`, now or within the test's wait: a page's line is written by the loop
// after the page's thread made it.
bool logged(const HostFolder& folder, const std::string& text) {
    const auto deadline = Clock::now() + kWait;
    while (!holds(folder.log(), text) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return holds(folder.log(), text);
}

// How many times `part` is in `text`.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

// The answer to a request sent from `from` (an appliance's address) to 127.0.0.1:port, read until
// the server closes; `sent` is called once the request is out.
std::string answerFrom(const std::string& from, int port, const std::string& target,
                       const std::function<void()>& sent = {}) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.open(boost::asio::ip::tcp::v4());
    socket.bind({boost::asio::ip::make_address(from), 0});
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)});
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    boost::asio::write(socket, boost::asio::buffer(request));
    if (sent) sent();
    std::string answer;
    boost::system::error_code ec;
    boost::asio::read(socket, boost::asio::dynamic_buffer(answer), ec);
    return answer;
}

// A home for slide tests: the kitchen shows slide group 1, whose rows and other settings `more`
// gives, and the plug-in's server has a port of its own.
constexpr const char* kEndlessSlide = "<% hs.WriteLog \"slide\", \"looping\" : Do : Loop %><html></html>";

struct SlideHome {
    // `page` is written into the HTML folder with `text`.
    SlideHome(const std::string& name, const std::vector<std::string>& more, const std::string& page,
              const std::string& text)
        : simLog(std::filesystem::temp_directory_path() /
                 ("host-e2e-" + name + "-" + std::to_string(getpid()) + ".log")),
          appliances(simLog),
          folder(appliances, {"Kitchen,[1,,,1"}, withPort(more)) {
        folder.write("HTML/" + page, text);
    }
    ~SlideHome() { std::filesystem::remove(simLog); }
    std::vector<std::string> withPort(std::vector<std::string> more) const {
        more.push_back("ServerPort=" + std::to_string(serverPort.port()));
        return more;
    }

    std::filesystem::path simLog;
    Appliances appliances;
    simkit::testing::ReservedPort serverPort;
    HostFolder folder;
};

// The plug-in's own slides: an appliance whose slide row is an .asp page that loops for ever,
// asked three times, runs them at once off the loop and holds neither the plug-in's status page nor a command to the kitchen; each
// slide is ended by its time ("ScriptTimeout", counted from its request) and answered with the
// empty slide that goes on, the log naming the page; and SIGTERM ends the host at once with a
// slide running.
TEST(HostLoopSlides, EndlessSlidesHoldNeitherThePluginNorTheEnd) {
    SlideHome home("slides", {"SlideASP0=\"endless.asp,25\"", "ScriptTimeout=10000"}, "endless.asp", kEndlessSlide);
    HostFolder& folder = home.folder;
    const Appliances& appliances = home.appliances;
    const int serverPort = home.serverPort.port();
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));

    std::vector<std::string> answers(3);
    std::vector<Clock::time_point> asked(3);
    std::vector<Clock::time_point> answered(3);
    std::vector<std::thread> slides;
    for (std::size_t n = 0; n < 3; ++n)
        slides.emplace_back([&, n] {
            answers[n] = answerFrom("127.0.0.2", serverPort, "/ZephraSlideshow.asp", [&] { asked[n] = Clock::now(); });
            answered[n] = Clock::now();
        });
    // The three run at once.
    const auto deadline = Clock::now() + kWait;
    while (occurrences(folder.log(), "| slide | looping") < 3 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(occurrences(folder.log(), "| slide | looping"), 3u) << folder.log();

    // A slide's time is 10 s.
    expectServedAsIfIdle(serverPort, host, appliances);

    for (std::thread& slide : slides) slide.join();
    const std::string emptySlide =
        "<html><head><meta http-equiv=\"Refresh\" content=\"25; URL=/ZephraSlideshow.asp\"></head>"
        "<body bgcolor='black'></body></html>";
    for (std::size_t n = 0; n < 3; ++n) {
        EXPECT_TRUE(answers[n].starts_with("HTTP/1.0 200 OK")) << answers[n];
        EXPECT_TRUE(answers[n].ends_with(emptySlide)) << answers[n];
        // Ended by its time from its request, not after the slides before it.
        EXPECT_LT(answered[n] - asked[n], std::chrono::seconds(10) + kAsIfIdle);
    }
    EXPECT_TRUE(logged(folder, "ASPSlide -2147467260 endless.asp")) << folder.log();

    // The next slide runs again, and the host ends at once while it loops.
    std::thread another([&] { answerFrom("127.0.0.2", serverPort, "/ZephraSlideshow.asp"); });
    const auto looped = Clock::now() + kWait;
    const auto count = [&] { return occurrences(folder.log(), "| slide | looping"); };
    const std::size_t before = count();
    while (count() == before && Clock::now() < looped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(count(), before) << folder.log();
    const auto sent = Clock::now();
    EXPECT_EQ(host.terminate(), 0);
    EXPECT_LT(Clock::now() - sent, kAsIfIdle);
    another.join();
    EXPECT_TRUE(holds(folder.log(), "| zephra-host | Stopped"));
}

// The same slide asked through the host's server (TCPServerOption=1), whose stub page asks the
// plug-in for it: the stub's thread waits for it, not the loop, so a command reaches the kitchen
// meanwhile; the slide's time ends it and the stub answers the empty slide.
TEST(HostLoopSlides, AnEndlessSlideThroughTheHostsServerHoldsNeitherThePluginNorTheEnd) {
    SlideHome home("hostslides", {"TCPServerOption=1", "SlideASP0=\"endless.asp,25\"", "ScriptTimeout=10000"},
                   "endless.asp", kEndlessSlide);
    HostFolder& folder = home.folder;
    const Appliances& appliances = home.appliances;
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));

    std::string answer;
    Clock::time_point asked;
    std::thread slide([&] {
        answer = answerFrom("127.0.0.2", folder.webPort(), "/ZephraSlideshow.asp", [&] { asked = Clock::now(); });
    });
    const auto deadline = Clock::now() + kWait;
    while (!holds(folder.log(), "| slide | looping") && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(holds(folder.log(), "| slide | looping")) << folder.log();
    const auto start = Clock::now();
    host.writeLine(R"(hs.Plugin("dkvZephra").ZephraVolume "kitchen", 44)");
    EXPECT_TRUE(appliances.waitFor("kitchen", "/volume.shtml?44 ok volume=44"));
    EXPECT_LT(Clock::now() - start, kAsIfIdle);
    slide.join();
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(10) + kAsIfIdle);
    EXPECT_TRUE(answer.starts_with("HTTP/1.0 200")) << answer;
    EXPECT_TRUE(holds(answer, "<body bgcolor='black'></body></html>")) << answer;
    EXPECT_TRUE(logged(folder, "ASPSlide -2147467260 endless.asp")) << folder.log();

    std::thread another([&] { answerFrom("127.0.0.2", folder.webPort(), "/ZephraSlideshow.asp"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto sent = Clock::now();
    EXPECT_EQ(host.terminate(), 0);
    EXPECT_LT(Clock::now() - sent, kAsIfIdle);
    another.join();
}

// A slide page run on a page thread reaches the host, the request and the page frame as on the
// loop, and is answered whole, each time it is asked.
TEST(HostLoopSlides, ASlidePageOnItsThreadReachesTheHostTheRequestAndTheFrame) {
    SlideHome home("slidepage", {"SlideASP0=\"hello.asp,25\""}, "hello.asp",
                   "<html><head></head><body><%= hs.GetAppPath() <> \"\" %>|"
                   "<%= Request.ServerVariables(\"REMOTE_ADDR\") %>|"
                   "<% Response.Write FormatCell(\"c\", \"TABLEROWODD\", \"\", \"\") %></body></html>");
    HostFolder& folder = home.folder;
    const int serverPort = home.serverPort.port();
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
    for (int n = 0; n < 5; ++n) {
        const std::string answer = answerFrom("127.0.0.2", serverPort, "/ZephraSlideshow.asp");
        EXPECT_TRUE(answer.starts_with("HTTP/1.0 200 OK")) << answer;
        EXPECT_TRUE(holds(answer, "<meta http-equiv=\"Refresh\" content=\"25; URL=/ZephraSlideshow.asp\">")) << answer;
        EXPECT_TRUE(answer.ends_with("<body>True|127.0.0.2|<td class=\"TABLEROWODD\" >c</td></body></html>"))
            << answer << folder.log();
    }
    EXPECT_EQ(host.terminate(), 0);
}

// One page run by the host's server and as the kitchen's slide by the plug-in's own server reads
// its request alike: the query without a name (its text, Count, For Each), by name and through
// item, the form of a GET, and the server variables of the request itself; and writes its answer
// alike through the response object.
TEST(HostLoopSlides, APageReadsItsRequestAlikeOnBothServers) {
    const std::string page =
        "<html><head></head><body><%= Request.QueryString %>|<%= Request.QueryString.Count %>|"
        "<% Dim k : For Each k In Request.QueryString : Response.Write k & \";\" : Next %>|"
        "<%= Request.QueryString(\"b\") %>|<%= Request.QueryString(\"A\") %>|"
        "<%= Request.QueryString.item(\"B\") %>|<%= Request.QueryString(\"none\") %>|"
        "<%= Request.Form %>|<%= Request.Form.Count %>|<%= Request.Form(\"a\") %>|"
        "<%= Request.ServerVariables(\"REMOTE_ADDR\") %>|<%= Request.ServerVariables(\"http_host\") %>|"
        "<%= Request.ServerVariables(\"QUERY_STRING\") %>|<%= Request.ServerVariables(\"REQUEST_METHOD\") %>|"
        "<%= Response.ContentType %><% Dim r : Set r = Response : r.Write \"written\" %></body></html>";
    SlideHome home("samepage", {"SlideASP0=\"same.asp,25\""}, "same.asp", page);
    HostFolder& folder = home.folder;
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
    // Worked by hand: the query as it came; "a" and "A" are one name, whose first value counts.
    const std::string expected =
        "<body>a=1&b=x+y&A=3|2|a;b;|x y|1|x y|||0||127.0.0.2|127.0.0.1|a=1&b=x+y&A=3|GET|text/html</body></html>";
    const std::string byHost = answerFrom("127.0.0.2", folder.webPort(), "/same.asp?a=1&b=x+y&A=3");
    EXPECT_TRUE(byHost.starts_with("HTTP/1.0 200 OK\r\n")) << byHost;
    // Text written through the response object comes before the page's own.
    EXPECT_TRUE(byHost.ends_with("\r\n\r\nwritten<html><head></head>" + expected)) << byHost << folder.log();
    const std::string bySlide = answerFrom("127.0.0.2", home.serverPort.port(), "/ZephraSlideshow.asp?a=1&b=x+y&A=3");
    EXPECT_TRUE(bySlide.starts_with("HTTP/1.0 200 OK")) << bySlide;
    EXPECT_TRUE(holds(bySlide, "\r\n\r\nwritten<html><head><meta ")) << bySlide;
    EXPECT_TRUE(bySlide.ends_with("</head>" + expected)) << bySlide << folder.log();
    EXPECT_EQ(host.terminate(), 0);
}

// A page's Redirect ends it on either server, each answering in its own words: the host's with a
// 302 to the address, the plug-in's with its refusal; nothing after the Redirect runs, no failure
// is logged, and the slide runs again when asked again. A slide the host's server asks of the
// plug-in (TCPServerOption=1) ends at the host's Redirect too.
TEST(HostLoopSlides, ARedirectEndsThePageOnBothServers) {
    constexpr const char* kAway =
        "<% hs.WriteLog \"page\", \"before\" : Response.Redirect \"/other.htm\" : "
        "hs.WriteLog \"page\", \"after\" %><html></html>";
    for (const bool throughHost : {false, true}) {
        std::vector<std::string> more{"SlideASP0=\"away.asp,25\""};
        if (throughHost) more.push_back("TCPServerOption=1");
        SlideHome home(throughHost ? "redirecthost" : "redirect", more, "away.asp", kAway);
        HostFolder& folder = home.folder;
        ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
        ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
        const std::string byHost = answerFrom("127.0.0.2", folder.webPort(), "/away.asp");
        EXPECT_TRUE(byHost.starts_with("HTTP/1.0 302 ")) << byHost;
        for (int n = 0; n < 2; ++n) {
            const int port = throughHost ? folder.webPort() : home.serverPort.port();
            const std::string bySlide = answerFrom("127.0.0.2", port, "/ZephraSlideshow.asp");
            if (throughHost) {
                EXPECT_TRUE(bySlide.starts_with("HTTP/1.0 302 ")) << bySlide;
                EXPECT_TRUE(holds(bySlide, "\r\nLocation: /other.htm\r\n")) << bySlide;
            } else {
                EXPECT_TRUE(bySlide.starts_with("HTTP/1.0 200 OK")) << bySlide;
                EXPECT_TRUE(bySlide.ends_with("\r\n\r\n<HTML>Unauthorized Access<HTML>")) << bySlide << folder.log();
            }
        }
        EXPECT_EQ(host.terminate(), 0);
        const std::string log = folder.log();
        EXPECT_EQ(occurrences(log, "| page | before"), 3u) << log;
        EXPECT_FALSE(holds(log, "| page | after")) << log;
        EXPECT_FALSE(holds(log, "ASPSlide")) << log;
    }
}

// Sixty endless slides asked at once by the kitchen: four run and sixteen wait until their time,
// the rest get the empty slide at once, the status page answers meanwhile, and the refusals are
// logged at a bounded rate rather than once each.
TEST(HostLoopSlides, ACrowdOfSlidesIsAnsweredAndItsRefusalsLoggedAtABoundedRate) {
    SlideHome home("slidecrowd", {"SlideASP0=\"endless.asp,25\"", "ScriptTimeout=8000"}, "endless.asp",
                   "<% Do : Loop %><html></html>");
    HostFolder& folder = home.folder;
    const int serverPort = home.serverPort.port();
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
    constexpr int kSlides = 60;
    std::vector<std::string> answers(kSlides);
    std::vector<std::thread> slides;
    for (int n = 0; n < kSlides; ++n)
        slides.emplace_back([&, n] {
            answers[static_cast<std::size_t>(n)] = answerFrom("127.0.0.2", serverPort, "/ZephraSlideshow.asp");
        });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto asked = Clock::now();
    EXPECT_EQ(statusLineOf(serverPort, "/status"), "HTTP/1.0 200 OK");
    EXPECT_LT(Clock::now() - asked, kAsIfIdle);
    for (std::thread& slide : slides) slide.join();
    for (const std::string& answer : answers) {
        EXPECT_TRUE(answer.starts_with("HTTP/1.0 200 OK")) << answer;
        EXPECT_TRUE(answer.ends_with("<body bgcolor='black'></body></html>")) << answer;
    }
    EXPECT_EQ(host.terminate(), 0);
    const std::size_t refused = occurrences(folder.log(), "ASPSlide endless.asp was not run: too many slides at once");
    EXPECT_GE(refused, 1u);
    EXPECT_LE(refused, 20u) << folder.log();
}

}  // namespace
}  // namespace host_e2e
