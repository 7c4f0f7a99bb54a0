// A file on a share that stops answering holds only the request or command that needs it,
// through zephra-host and appliance-sim: a lease this test holds on the file makes every open of
// it wait, as a share that stops answering does. A slideshow picture, the slideshow's links page,
// a page and a picture of the HTML folder and WAV files on a network path and in the HTML folder
// are each asked for while a timed status page, the hall's command and a host statement run
// beside: those keep their pace, the held request gets its answer after its bound (the file named
// once in the log), and once the share answers again the file is served.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HostEndToEnd.h"
#include "XapPeer.h"

namespace host_e2e {
namespace {

// Far above what a loaded machine needs to send a command or answer a page, far below the 45 s a
// held open waits before the system breaks the lease.
constexpr std::chrono::seconds kPrompt{8};
// The plug-in's bound for one look at a file on a share.
constexpr std::chrono::seconds kShareBound{5};

using simkit::testing::ChildProcess;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A write lease on a file: any other process that opens it waits until the lease is let go (or
// the system's 45 s pass), while a look at its kind and size answers at once.
class Lease {
public:
    explicit Lease(const std::filesystem::path& file) {
        // The system tells the holder that someone waits; the holder lets go when it chooses.
        std::signal(SIGIO, SIG_IGN);
        fd_ = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
    }
    ~Lease() { LetGo(); }
    bool held() const { return held_; }
    void LetGo() {
        if (fd_ < 0) return;
        ::fcntl(fd_, F_SETLEASE, F_UNLCK);
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool held_ = false;
};

// A GET from `local` (an appliance's address) to the plug-in's server; the whole answer, read
// until the server closes (empty after a minute).
std::string GetFrom(const std::string& local, int port, const std::string& target) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    ::inet_pton(AF_INET, local.c_str(), &at.sin_addr);
    std::string answer;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
        at.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
            const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            const auto end = Clock::now() + seconds(60);
            char buffer[4096];
            while (Clock::now() < end) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0) continue;
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                answer.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    ::close(fd);
    return answer;
}

// Asks again (a share that answers again lets its stuck look end a moment later) until the answer
// holds `part`, for up to 30 s; the last answer.
std::string AnswerHolding(const std::function<std::string()>& ask, const std::string& part) {
    std::string answer;
    for (const auto end = Clock::now() + seconds(30); Clock::now() < end;) {
        answer = ask();
        if (answer.find(part) != std::string::npos) break;
        std::this_thread::sleep_for(milliseconds(200));
    }
    return answer;
}

// A WAV file of a 440 Hz tone lasting `seconds`, made by sox, its folders made first.
bool MakeTone(const std::filesystem::path& wav, int seconds) {
    std::filesystem::create_directories(wav.parent_path());
    return std::system(
               ("sox -n -r 22050 -c 1 -b 16 '" + wav.string() + "' synth " + std::to_string(seconds) + " sine 440")
                   .c_str()) == 0;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

// The status page answers whole within kPrompt.
void ExpectStatusPageKeepsItsPace(int port) {
    const auto pageAsked = Clock::now();
    const std::string status =
        answerTo(port, "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\n\r\n", seconds(60));
    EXPECT_EQ(status.rfind("HTTP/1.0 200 OK", 0), 0u) << status.substr(0, 200);
    EXPECT_LT(Clock::now() - pageAsked, kPrompt);
}

// Beside a request held by a share: the status page, the hall's volume `level` and a host
// statement each keep their pace.
void ExpectOthersKeepTheirPace(ChildProcess& host, const Appliances& appliances, int port, int level) {
    ExpectStatusPageKeepsItsPace(port);
    const auto hallAsked = Clock::now();
    host.writeLine("ZephraVolume \"hall\", " + std::to_string(level));
    EXPECT_TRUE(appliances.waitFor("hall", "/volume.shtml?" + std::to_string(level) + " ok", 1, seconds(60)));
    EXPECT_LT(Clock::now() - hallAsked, kPrompt);
    const auto statementAsked = Clock::now();
    host.writeLine("? \"<statement " + std::to_string(level) + ">\"");
    EXPECT_TRUE(host.waitForLine("= <statement " + std::to_string(level) + ">", seconds(60)));
    EXPECT_LT(Clock::now() - statementAsked, kPrompt);
}

// Beside a host statement held by a share (the statements after it wait their turn): the status
// page, and a page of the host that sends the hall's volume `level`, keep their pace.
void ExpectPagesKeepTheirPace(const HostFolder& folder, const Appliances& appliances, int port, int level) {
    ExpectStatusPageKeepsItsPace(port);
    const std::string page = "hall" + std::to_string(level) + ".asp";
    folder.write("HTML/" + page,
                 "<% hs.Plugin(\"dkvZephra\").ZephraVolume \"hall\", " + std::to_string(level) + " %>sent");
    const auto hallAsked = Clock::now();
    const std::string hall =
        answerTo(folder.webPort(), "GET /" + page + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\n\r\n",
                 seconds(60));
    EXPECT_TRUE(holds(hall, "sent")) << hall;
    EXPECT_TRUE(appliances.waitFor("hall", "/volume.shtml?" + std::to_string(level) + " ok", 1, seconds(60)));
    EXPECT_LT(Clock::now() - hallAsked, kPrompt);
}

// A host statement whose file hangs on its share: it alone waits, the status page and a page's
// command to the hall (volume `level`) keeping their pace beside it; it answers after the bound,
// its line starting `answered`, the file named once in the log. The answer's line.
std::optional<std::string> HeldAlone(ChildProcess& host, const HostFolder& folder, const Appliances& appliances,
                                     int port, int level, const std::string& statement, const std::string& answered,
                                     const std::string& file) {
    const auto asked = Clock::now();
    host.writeLine(statement);
    std::this_thread::sleep_for(milliseconds(500));
    ExpectPagesKeepTheirPace(folder, appliances, port, level);
    std::optional<std::string> line = host.waitForLine(answered, seconds(90));
    EXPECT_GE(Clock::now() - asked, kShareBound - milliseconds(500));
    EXPECT_LT(Clock::now() - asked, kShareBound + kPrompt);
    EXPECT_EQ(Count(folder.log(), file + ": no answer from its folder within 5 s"), 1u) << folder.log();
    return line;
}

// The host's arguments with an xAP node that talks to `peer`.
std::vector<std::string> WithXap(const HostFolder& folder, const XapPeer& peer) {
    return folder.args({"--xap", "--xap-broadcast", kPeerAddress, "--xap-listen", kHostAddress, "--xap-port",
                        std::to_string(peer.port()), "--xap-source", kHostSource, "--xap-uid", "FF1234"});
}

TEST(SlowShare, ASlideWhosePictureHangsOnItsShareHoldsOnlyItsOwnRequest) {
    const std::filesystem::path simLog =
        std::filesystem::temp_directory_path() / ("host-e2e-slowshare-" + std::to_string(getpid()) + ".log");
    {
        Appliances appliances(simLog);
        simkit::testing::ReservedPort serverPort;
        HostFolder folder(appliances, {"Kitchen", "Hall"},
                          {"ServerPort=" + std::to_string(serverPort.port()), "SlideshowPath=slides", "DontRandomize=1",
                           "SlideshowUpdateInterval=20"});
        const std::filesystem::path picture = folder.path() / "HTML" / "slides" / "held.gif";
        std::filesystem::create_directories(picture.parent_path());
        ASSERT_EQ(std::system(("convert -size 40x30 xc:gray '" + picture.string() + "'").c_str()), 0);
        ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
        ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
        const std::string kitchen = appliances.http("kitchen").substr(0, appliances.http("kitchen").find(':'));

        Lease lease(picture);
        ASSERT_TRUE(lease.held());
        const auto asked = Clock::now();
        auto slide = std::async(std::launch::async, [&] {
            std::string answer = GetFrom(kitchen, serverPort.port(), "/ZephraSlideshow.asp");
            return std::make_pair(answer, Clock::now() - asked);
        });
        std::this_thread::sleep_for(milliseconds(500));

        // The status page, the hall's command and a host statement keep their pace meanwhile.
        ExpectOthersKeepTheirPace(host, appliances, serverPort.port(), 33);

        // The kitchen's slide comes after the bound, without the picture; the file named once.
        const auto [page, took] = slide.get();
        EXPECT_GE(took, kShareBound - milliseconds(500));
        EXPECT_LT(took, kShareBound + kPrompt);
        EXPECT_EQ(page.rfind("HTTP/1.0 200 OK", 0), 0u) << page;
        EXPECT_TRUE(holds(page, "<meta http-equiv=\"Refresh\" content=\"20; URL=/ZephraSlideshow.asp\">")) << page;
        EXPECT_TRUE(holds(page, " src=''>")) << page;
        EXPECT_FALSE(holds(page, "held.gif")) << page;
        const std::string silent = "held.gif: no answer from its folder within 5 s";
        EXPECT_EQ(Count(folder.log(), silent), 1u) << folder.log();

        // Asked again while the share still holds the file: answered at once, no second line, no
        // second reader left waiting on it.
        const auto againAsked = Clock::now();
        const std::string again = GetFrom(kitchen, serverPort.port(), "/ZephraSlideshow.asp");
        EXPECT_LT(Clock::now() - againAsked, kPrompt);
        EXPECT_TRUE(holds(again, " src=''>")) << again;
        EXPECT_EQ(Count(folder.log(), silent), 1u) << folder.log();

        // The share answers again: the next slide shows the picture.
        lease.LetGo();
        const std::string shown =
            AnswerHolding([&] { return GetFrom(kitchen, serverPort.port(), "/ZephraSlideshow.asp"); }, "held.gif'");
        EXPECT_TRUE(holds(shown, "/slides/held.gif'>")) << shown;

        // A browser that is no appliance gets a copy of the picture, made as its slide is asked
        // for: while the share holds the picture, its slide comes after the bound without it.
        {
            Lease held(picture);
            ASSERT_TRUE(held.held());
            const auto browserAsked = Clock::now();
            auto browserSlide = std::async(std::launch::async, [&] {
                std::string answer = GetFrom("127.0.0.1", serverPort.port(), "/ZephraSlideshow.asp");
                return std::make_pair(answer, Clock::now() - browserAsked);
            });
            std::this_thread::sleep_for(milliseconds(500));
            ExpectOthersKeepTheirPace(host, appliances, serverPort.port(), 38);
            const auto [answer, took] = browserSlide.get();
            EXPECT_GE(took, kShareBound - milliseconds(500));
            EXPECT_LT(took, kShareBound + kPrompt);
            EXPECT_TRUE(holds(answer, " src=''>")) << answer;
            EXPECT_EQ(Count(folder.log(), silent), 2u) << folder.log();
        }
        const std::string copied = AnswerHolding(
            [&] { return GetFrom("127.0.0.1", serverPort.port(), "/ZephraSlideshow.asp"); }, "/Originals/held.gif'>");
        EXPECT_TRUE(holds(copied, "/ZephraTemp/Originals/held.gif'>")) << copied;

        // The kitchen leaves the slideshow for its links page, whose file hangs the same way: the
        // page comes empty after the bound, the file named once; then it is served again.
        const std::filesystem::path links = folder.write("HTML/links_touchscreen.htm", "<a href='x'>links</a>");
        {
            Lease held(links);
            ASSERT_TRUE(held.held());
            const auto linksAsked = Clock::now();
            auto linksPage = std::async(std::launch::async, [&] {
                std::string answer = GetFrom(kitchen, serverPort.port(), "/ZephraSlideshow.asp?ClientAction=links");
                return std::make_pair(answer, Clock::now() - linksAsked);
            });
            std::this_thread::sleep_for(milliseconds(500));
            ExpectOthersKeepTheirPace(host, appliances, serverPort.port(), 37);
            const auto [answer, took] = linksPage.get();
            EXPECT_GE(took, kShareBound - milliseconds(500));
            EXPECT_LT(took, kShareBound + kPrompt);
            EXPECT_TRUE(answer.rfind("HTTP/1.0 200 OK", 0) == 0 && answer.ends_with("\r\n\r\n")) << answer;
            EXPECT_EQ(Count(folder.log(), "links_touchscreen.htm: no answer from its folder within 5 s"), 1u)
                << folder.log();
        }
        const std::string linksPage = AnswerHolding(
            [&] { return GetFrom(kitchen, serverPort.port(), "/ZephraSlideshow.asp?ClientAction=links"); },
            "<a href='x'>links</a>");
        EXPECT_TRUE(linksPage.ends_with("<html><Body bgcolor='black'><a href='x'>links</a></body></html>"))
            << linksPage;
        EXPECT_EQ(host.terminate(), 0);
    }
    std::filesystem::remove(simLog);
}

// A page and a picture of the plug-in's HTML folder whose share stops answering: each request
// gets the server's not-found answer after its bound, the file named once in the log, while the
// status page, the hall's command and a host statement keep their pace. Once the share answers again, both are served.
TEST(SlowShare, AFileOfTheHtmlFolderThatHangsHoldsOnlyItsOwnRequest) {
    const std::filesystem::path simLog =
        std::filesystem::temp_directory_path() / ("host-e2e-slowfile-" + std::to_string(getpid()) + ".log");
    {
        Appliances appliances(simLog);
        simkit::testing::ReservedPort serverPort;
        HostFolder folder(appliances, {"Kitchen", "Hall"}, {"ServerPort=" + std::to_string(serverPort.port())});
        const std::filesystem::path page = folder.write("HTML/held.htm", "<p>held</p>");
        const std::filesystem::path picture = folder.write("HTML/held.gif", std::string(2500, 'g'));
        ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
        ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));

        for (const std::filesystem::path& file : {page, picture}) {
            const std::string name = file.filename().string();
            SCOPED_TRACE(name);
            Lease lease(file);
            ASSERT_TRUE(lease.held());
            const auto asked = Clock::now();
            auto fetched = std::async(std::launch::async, [&] {
                std::string answer = GetFrom("127.0.0.1", serverPort.port(), "/" + name);
                return std::make_pair(answer, Clock::now() - asked);
            });
            std::this_thread::sleep_for(milliseconds(500));
            ExpectOthersKeepTheirPace(host, appliances, serverPort.port(), name == "held.htm" ? 34 : 35);

            const auto [answer, took] = fetched.get();
            EXPECT_GE(took, kShareBound - milliseconds(500));
            EXPECT_LT(took, kShareBound + kPrompt);
            EXPECT_EQ(answer.rfind("HTTP/1.1 200 Object Not Found\r\n", 0), 0u) << answer;
            EXPECT_EQ(Count(folder.log(), name + ": no answer from its folder within 5 s"), 1u) << folder.log();
            lease.LetGo();
        }
        // The share answers again: both are served whole.
        EXPECT_TRUE(AnswerHolding([&] { return GetFrom("127.0.0.1", serverPort.port(), "/held.htm"); }, "<p>held</p>")
                        .ends_with("\r\n\r\n<p>held</p>"));
        const std::string gif(2500, 'g');
        EXPECT_TRUE(AnswerHolding([&] { return GetFrom("127.0.0.1", serverPort.port(), "/held.gif"); }, gif)
                        .ends_with("\r\n\r\n" + gif));
        EXPECT_EQ(host.terminate(), 0);
    }
    std::filesystem::remove(simLog);
}

// A sound of the host's own web server whose file hangs on its share: its request gets the
// server's not-found answer after its bound, the path named once in the log, and at once while its
// look is stuck; beside it another file, a page that sends the hall a command, a missing file, the
// status page and a host statement keep their pace. Once the share answers again, it is served.
TEST(SlowShare, AFileOfTheHostsWebServerThatHangsHoldsOnlyItsOwnRequest) {
    const std::filesystem::path simLog =
        std::filesystem::temp_directory_path() / ("host-e2e-slowweb-" + std::to_string(getpid()) + ".log");
    {
        simkit::testing::ReservedPort serverPort;
        Appliances appliances(simLog);
        HostFolder folder(appliances, {"Kitchen", "Hall"}, {"ServerPort=" + std::to_string(serverPort.port())});
        const std::filesystem::path sound = folder.path() / "HTML" / "Sounds" / "Held.wav";
        std::filesystem::create_directories(sound.parent_path());
        ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 -b 16 '" + sound.string() + "' synth 0.5 sine 660").c_str()), 0);
        folder.write("HTML/Sounds/other.htm", "<p>other</p>");
        folder.write("HTML/Sounds/hall.asp", "<% hs.Plugin(\"dkvZephra\").ZephraVolume \"hall\", 44 %>sent");
        ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
        ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
        const int web = folder.webPort();
        auto timed = [&](const std::string& target) {
            const auto asked = Clock::now();
            std::string answer = GetFrom("127.0.0.1", web, target);
            EXPECT_LT(Clock::now() - asked, kPrompt) << target;
            return answer;
        };
        const std::string silent = "/sounds/held.wav: no answer from its folder within 5 s";

        Lease lease(sound);
        ASSERT_TRUE(lease.held());
        const auto asked = Clock::now();
        auto fetched = std::async(std::launch::async, [&] {
            std::string answer = GetFrom("127.0.0.1", web, "/sounds/held.wav");
            return std::make_pair(answer, Clock::now() - asked);
        });
        std::this_thread::sleep_for(milliseconds(500));
        EXPECT_TRUE(timed("/Sounds/Other.htm").ends_with("\r\n\r\n<p>other</p>"));
        EXPECT_TRUE(timed("/sounds/hall.asp").ends_with("sent"));
        EXPECT_TRUE(appliances.waitFor("hall", "/volume.shtml?44 ok", 1, seconds(60)));
        EXPECT_EQ(timed("/sounds/missing.wav").rfind("HTTP/1.0 404 Not Found\r\n", 0), 0u);
        ExpectOthersKeepTheirPace(host, appliances, serverPort.port(), 45);

        const auto [answer, took] = fetched.get();
        EXPECT_GE(took, kShareBound - milliseconds(500));
        EXPECT_LT(took, kShareBound + kPrompt);
        EXPECT_EQ(answer.rfind("HTTP/1.0 404 Not Found\r\n", 0), 0u) << answer;
        // The server's lines reach the host's log through its loop, a moment after the answer.
        EXPECT_EQ(Count(AnswerHolding([&] { return folder.log(); }, silent), silent), 1u) << folder.log();

        // Asked again while its look is stuck: answered at once, in any case, with no second line.
        for (const char* target : {"/sounds/held.wav", "/SOUNDS/HELD.WAV"}) {
            const auto againAsked = Clock::now();
            const std::string again = GetFrom("127.0.0.1", web, target);
            EXPECT_LT(Clock::now() - againAsked, kShareBound - seconds(1)) << target;
            EXPECT_EQ(again.rfind("HTTP/1.0 404 Not Found\r\n", 0), 0u) << again;
        }
        EXPECT_EQ(Count(folder.log(), silent), 1u) << folder.log();

        // The share answers again: the sound is served whole.
        lease.LetGo();
        const std::string bytes = folder.read("HTML/Sounds/Held.wav");
        const std::string served =
            AnswerHolding([&] { return GetFrom("127.0.0.1", web, "/sounds/held.wav"); }, "HTTP/1.0 200 OK");
        EXPECT_TRUE(served.ends_with("\r\n\r\n" + bytes)) << served.substr(0, 200);
        EXPECT_EQ(Count(folder.log(), silent), 1u) << folder.log();
        EXPECT_EQ(host.terminate(), 0);
    }
    std::filesystem::remove(simLog);
}

// A WAV file on a network share that stops answering: the kitchen's WAV command waits in its
// queue while the file is copied off the loop, so the hall's command, the status page and a host
// statement keep their pace; after the bound the kitchen's WAV is refused (the file named once)
// and the kitchen's next command goes. Once the share answers again, the WAV is played.
TEST(SlowShare, AWavFileOnAShareThatHangsHoldsOnlyItsOwnAppliance) {
    const std::filesystem::path simLog =
        std::filesystem::temp_directory_path() / ("host-e2e-slowwav-" + std::to_string(getpid()) + ".log");
    {
        Appliances appliances(simLog);
        simkit::testing::ReservedPort serverPort;
        HostFolder folder(appliances, {"Kitchen", "Hall"}, {"ServerPort=" + std::to_string(serverPort.port())});
        const std::filesystem::path wav = folder.path() / "nas" / "Media" / "chime.wav";
        ASSERT_TRUE(MakeTone(wav, 1));
        ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
        ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));

        Lease lease(wav);
        ASSERT_TRUE(lease.held());
        const auto asked = Clock::now();
        host.writeLine(R"(? "<" & ZephraWav("kitchen", "\\nas\Media\chime.wav") & ">")");
        const std::optional<std::string> tag = host.waitForLine("= <", seconds(60));
        ASSERT_TRUE(tag);
        EXPECT_NE(*tag, "= <>");
        EXPECT_LT(Clock::now() - asked, kPrompt);
        host.writeLine(R"(ZephraVolume "kitchen", 41)");

        ExpectOthersKeepTheirPace(host, appliances, serverPort.port(), 36);

        // The kitchen's volume waited behind its WAV, which was refused at the bound.
        EXPECT_TRUE(appliances.waitFor("kitchen", "/volume.shtml?41 ok", 1, seconds(60)));
        const Clock::duration volumeTook = Clock::now() - asked;
        EXPECT_GE(volumeTook, kShareBound - milliseconds(500));
        EXPECT_LT(volumeTook, kShareBound + kPrompt);
        EXPECT_TRUE(appliances.matching("kitchen", "/loadWav.shtml").empty());
        const std::string silent = "chime.wav: no answer from its folder within 5 s";
        EXPECT_EQ(Count(folder.log(), silent), 1u) << folder.log();
        EXPECT_TRUE(holds(folder.log(), "(the file could not be copied whole)")) << folder.log();

        // The share answers again: the WAV is copied and played.
        lease.LetGo();
        bool played = false;
        for (const auto end = Clock::now() + seconds(30); !played && Clock::now() < end;) {
            host.writeLine(R"(ZephraWav "kitchen", "\\nas\Media\chime.wav")");
            played = appliances.waitFor("kitchen", "/loadWav.shtml?", 1, seconds(3));
        }
        EXPECT_TRUE(played) << ::testing::PrintToString(appliances.lines("kitchen")) << folder.log();

        // A WAV named below the HTML folder is measured where it lies: while its folder holds it,
        // its command waits in the kitchen's queue, then goes with the shortest time-out; the
        // kitchen's next command follows it, and the others keep their pace meanwhile.
        const std::filesystem::path bare = folder.path() / "HTML" / "bell.wav";
        std::filesystem::copy_file(wav, bare);
        {
            Lease held(bare);
            ASSERT_TRUE(held.held());
            const auto bareAsked = Clock::now();
            host.writeLine(R"(ZephraWav "kitchen", "bell.wav" : ZephraVolume "kitchen", 42)");
            ExpectOthersKeepTheirPace(host, appliances, serverPort.port(), 39);
            EXPECT_TRUE(appliances.waitFor("kitchen", "/volume.shtml?42 ok", 1, seconds(60)));
            EXPECT_GE(Clock::now() - bareAsked, kShareBound - milliseconds(500));
            EXPECT_EQ(appliances.matching("kitchen", "/bell.wav").size(), 1u);
            EXPECT_GE(Count(folder.log(), "bell.wav: no answer from its folder within 5 s"), 1u) << folder.log();
        }
        EXPECT_EQ(host.terminate(), 0);
    }
    std::filesystem::remove(simLog);
}

// The host's folder beside appliance-sim's kitchen and hall, the plug-in's server on a port of its
// own (`settings` besides); the stand-in's log is removed once it has ended.
struct ShareHost {
    ShareHost(const std::string& name, const std::vector<std::string>& names, std::vector<std::string> settings)
        : log{std::filesystem::temp_directory_path() / ("host-e2e-" + name + "-" + std::to_string(getpid()) + ".log")},
          appliances(log.path),
          folder(appliances, names, WithPort(serverPort, std::move(settings))) {}
    static std::vector<std::string> WithPort(const simkit::testing::ReservedPort& port,
                                             std::vector<std::string> settings) {
        settings.insert(settings.begin(), "ServerPort=" + std::to_string(port.port()));
        return settings;
    }
    struct Log {
        std::filesystem::path path;
        ~Log() { std::filesystem::remove(path); }
    } log;
    Appliances appliances;
    simkit::testing::ReservedPort serverPort;
    HostFolder folder;
};

// Sends the xAP message, whose work hangs on a share; the status page, the hall's volume `level`
// and a host statement keep their pace beside it. When it was sent.
Clock::time_point SentBesideOthers(XapPeer& peer, const std::string& messageClass, const std::string& target,
                                   const std::string& body, ChildProcess& host, const ShareHost& run, int level) {
    const auto sent = Clock::now();
    peer.send(messageClass, target, body);
    std::this_thread::sleep_for(milliseconds(500));
    ExpectOthersKeepTheirPace(host, run.appliances, run.serverPort.port(), level);
    return sent;
}

// A WAV's playing time asked by a host statement, and a WAV given by a drive path, while the file
// hangs on its share: each statement waits out the bound alone (the time 0, the WAV refused, the
// file named once), the status page and a page's command to the hall keep their pace beside it;
// once the share answers, the time is measured and the WAV played.
TEST(SlowShare, AWavTimeOrADrivePathWavThatHangsHoldsOnlyItsOwnStatement) {
    ShareHost run("slowwavtime", {"Kitchen", "Hall"}, {});
    const std::filesystem::path bell = run.folder.path() / "HTML" / "bell.wav";
    const std::filesystem::path chime = run.folder.path() / "sounds" / "chime.wav";
    for (const std::filesystem::path& wav : {bell, chime}) ASSERT_TRUE(MakeTone(wav, 2));
    ChildProcess host(ZEPHRA_HOST_PROGRAM, run.folder.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));

    {
        Lease held(bell);
        ASSERT_TRUE(held.held());
        EXPECT_TRUE(HeldAlone(host, run.folder, run.appliances, run.serverPort.port(), 31,
                              R"(? "<time " & ZephraWavTime("bell.wav") & ">")", "= <time 0>", "bell.wav"));
    }
    std::optional<std::string> measured;
    for (const auto end = Clock::now() + seconds(30); measured != "= <time 2>" && Clock::now() < end;) {
        host.writeLine(R"(? "<time " & ZephraWavTime("bell.wav") & ">")");
        measured = host.waitForLine("= <time ", seconds(60));
    }
    EXPECT_EQ(measured, "= <time 2>");

    {
        Lease held(chime);
        ASSERT_TRUE(held.held());
        EXPECT_TRUE(HeldAlone(host, run.folder, run.appliances, run.serverPort.port(), 32,
                              R"(? "<" & ZephraWav("kitchen", "C:\sounds\chime.wav") & ">")", "= <>", "chime.wav"));
        EXPECT_TRUE(holds(run.folder.log(), "(the file could not be copied whole)")) << run.folder.log();
        EXPECT_TRUE(run.appliances.matching("kitchen", "/loadWav.shtml").empty());
    }
    bool played = false;
    for (const auto end = Clock::now() + seconds(30); !played && Clock::now() < end;) {
        host.writeLine(R"(ZephraWav "kitchen", "C:\sounds\chime.wav")");
        played = run.appliances.waitFor("kitchen", "/loadWav.shtml?", 1, seconds(3));
    }
    EXPECT_TRUE(played) << run.folder.log();
    EXPECT_EQ(host.terminate(), 0);
}

// A text page carrying the links file, which hangs on its share. Asked by a host statement, the
// statement alone waits out the bound and the page goes without the links; asked by an xAP
// display message, the kitchen's page waits in its queue while the status page, the hall's
// command and a host statement keep their pace, and goes after the bound. The file is named once
// each time; once the share answers, the links are on the page again.
TEST(SlowShare, ATextPageWhoseLinksFileHangsHoldsOnlyItsOwnWork) {
    ShareHost run("slowtext", {"Kitchen", "Hall"}, {"LinksFile=share\\links.htm"});
    // Text pages carry the links; the file lies apart from the status page's own fragments.
    const std::filesystem::path ini = run.folder.path() / "Config" / "dkvZephraUtilities.ini";
    std::ifstream in(ini, std::ios::binary);
    std::string settings{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    settings.replace(settings.find("IncludeHeaderLinks=0"), 20, "IncludeHeaderLinks=1");
    std::ofstream(ini, std::ios::binary) << settings;
    const std::filesystem::path links = run.folder.write("HTML/share/links.htm", "<a href='x'>links</a>");
    XapPeer peer;
    ChildProcess host(ZEPHRA_HOST_PROGRAM, WithXap(run.folder, peer));
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
    const std::string silent = "links.htm: no answer from its folder within 5 s";
    // The kitchen's `count`th page as its browser loaded it, fetched again from the server.
    auto kitchenPage = [&](std::size_t count) {
        if (!run.appliances.waitFor("kitchen", "ok status=200", count, seconds(60))) return std::string("(not loaded)");
        const std::string line = run.appliances.matching("kitchen", "ok status=200").at(count - 1);
        const std::string mark = "browse \"http://127.0.0.1:" + std::to_string(run.serverPort.port());
        const std::size_t from = line.find(mark) + mark.size();
        const std::string path = line.substr(from, line.find('"', from) - from);
        return answerTo(run.serverPort.port(), "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    };

    {
        Lease held(links);
        ASSERT_TRUE(held.held());
        const std::optional<std::string> tag =
            HeldAlone(host, run.folder, run.appliances, run.serverPort.port(), 31,
                      R"(? "<" & ZephraText("kitchen", "Dinner is ready") & ">")", "= <", "links.htm");
        ASSERT_TRUE(tag);
        EXPECT_NE(*tag, "= <>");
        const std::string page = kitchenPage(1);
        EXPECT_TRUE(holds(page, "<B>Dinner is ready</B>")) << page;
        EXPECT_FALSE(holds(page, "links</a>")) << page;
    }
    std::string page;
    for (std::size_t count = 2; count < 12 && !holds(page, "<a href='x'>links</a>"); ++count) {
        host.writeLine(R"(ZephraText "kitchen", "Dinner is ready")");
        page = kitchenPage(count);
    }
    EXPECT_TRUE(holds(page, "<a href='x'>links</a>")) << page;
    const std::size_t shown = run.appliances.matching("kitchen", "ok status=200").size();

    {
        Lease held(links);
        ASSERT_TRUE(held.held());
        const auto asked = SentBesideOthers(peer, "xAP-OSD.Display", "dkv.dkvZephra.kitchen",
                                            "Display.Zephra\n{\nText=Door bell\n}\n", host, run, 32);
        const std::string doorPage = kitchenPage(shown + 1);
        EXPECT_GE(Clock::now() - asked, kShareBound - milliseconds(500));
        EXPECT_LT(Clock::now() - asked, kShareBound + kPrompt);
        EXPECT_TRUE(holds(doorPage, "<B>Door bell</B>")) << doorPage;
        EXPECT_FALSE(holds(doorPage, "links</a>")) << doorPage;
        EXPECT_EQ(Count(run.folder.log(), silent), 2u) << run.folder.log();
    }
    EXPECT_EQ(host.terminate(), 0);
}

// Speech asked by a host statement while the file it is spoken into hangs on its share: the
// statement alone waits out the bound (the file named once, no speech sent), the status page and
// a page's command to the hall keep their pace; once the share answers, the speech is played.
TEST(SlowShare, ASpeechWhoseFileHangsHoldsOnlyItsOwnStatement) {
    ShareHost run("slowspeech", {"Kitchen", "Hall"}, {});
    // A file an earlier run left under the name the speech takes next.
    const std::filesystem::path kitchenFirst = run.folder.write("HTML/ZephraTemp/ZephraTempFilekitchen1.wav", "old");
    ChildProcess host(ZEPHRA_HOST_PROGRAM, run.folder.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));

    {
        Lease held(kitchenFirst);
        ASSERT_TRUE(held.held());
        EXPECT_TRUE(HeldAlone(host, run.folder, run.appliances, run.serverPort.port(), 31,
                              R"(? "<" & ZephraSpeak("kitchen", "Dinner is ready") & ">")", "= <>",
                              "ZephraTempFilekitchen1.wav"));
        EXPECT_TRUE(run.appliances.matching("kitchen", "/loadWav.shtml").empty());
    }
    host.writeLine(R"(ZephraSpeak "kitchen", "Dinner is ready")");
    EXPECT_TRUE(run.appliances.waitFor("kitchen", "/loadWav.shtml?", 1, seconds(60))) << run.folder.log();
    EXPECT_EQ(host.terminate(), 0);
}

// A call that arrives (over xAP) and is spoken to the kitchen while the file the speech goes into
// hangs on its share: the speech is made off the loop, so the status page, the hall's command and
// a host statement keep their pace; after the bound the file is named once and nothing is played.
// Once the share answers, the next call is spoken.
TEST(SlowShare, ASpokenCallerWhoseFileHangsHoldsOnlyItsOwnSpeech) {
    ShareHost run("slowcall", {"Kitchen,,,,0,1", "Hall"}, {"SoundCIDResponse=1"});
    // A file an earlier run left under the name the speech takes next.
    const std::filesystem::path kitchenFirst = run.folder.write("HTML/ZephraTemp/ZephraTempFilekitchen1.wav", "old");
    XapPeer peer;
    ChildProcess host(ZEPHRA_HOST_PROGRAM, WithXap(run.folder, peer));
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
    const std::string silent = "ZephraTempFilekitchen1.wav: no answer from its folder within 5 s";
    {
        Lease held(kitchenFirst);
        ASSERT_TRUE(held.held());
        const auto asked = SentBesideOthers(peer, "CID.Incoming", "",
                                            "CID.Incoming\n{\nName=Ann Share\nPhone=5551234567\n}\n", host, run, 33);
        while (Count(run.folder.log(), silent) == 0 && Clock::now() - asked < kShareBound + kPrompt)
            std::this_thread::sleep_for(milliseconds(50));
        EXPECT_GE(Clock::now() - asked, kShareBound - milliseconds(500));
        EXPECT_EQ(Count(run.folder.log(), silent), 1u) << run.folder.log();
        EXPECT_TRUE(run.appliances.matching("kitchen", "/loadWav.shtml").empty());
    }
    bool spoken = false;
    for (const auto end = Clock::now() + seconds(30); !spoken && Clock::now() < end;) {
        peer.send("CID.Incoming", "", "CID.Incoming\n{\nName=Ann Share\nPhone=5551234567\n}\n");
        spoken = run.appliances.waitFor("kitchen", "/loadWav.shtml?", 1, seconds(3));
    }
    EXPECT_TRUE(spoken) << run.folder.log();
    EXPECT_EQ(host.terminate(), 0);
}

// The status page's own fragment file hangs on its share: that page comes after the bound
// without it (the folder named once), later ones at once while the file is stuck, and the hall's
// command and a host statement keep their pace meanwhile; once the share answers, the fragment is
// shown again.
TEST(SlowShare, AFragmentOfTheStatusPageThatHangsHoldsOnlyThePage) {
    const std::filesystem::path simLog =
        std::filesystem::temp_directory_path() / ("host-e2e-slowhead-" + std::to_string(getpid()) + ".log");
    {
        Appliances appliances(simLog);
        simkit::testing::ReservedPort serverPort;
        HostFolder folder(appliances, {"Kitchen", "Hall"}, {"ServerPort=" + std::to_string(serverPort.port())});
        const std::filesystem::path head = folder.write("HTML/head.htm", "<p>our own head</p>");
        ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
        ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
        auto status = [&] {
            return answerTo(serverPort.port(),
                            "GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\n\r\n", seconds(60));
        };
        EXPECT_TRUE(holds(status(), "<p>our own head</p>"));

        {
            Lease held(head);
            ASSERT_TRUE(held.held());
            const auto asked = Clock::now();
            auto page = std::async(std::launch::async, [&] {
                std::string answer = status();
                return std::make_pair(answer, Clock::now() - asked);
            });
            std::this_thread::sleep_for(milliseconds(500));
            const auto hallAsked = Clock::now();
            host.writeLine(R"(ZephraVolume "hall", 31)");
            EXPECT_TRUE(appliances.waitFor("hall", "/volume.shtml?31 ok", 1, seconds(60)));
            EXPECT_LT(Clock::now() - hallAsked, kPrompt);
            const auto statementAsked = Clock::now();
            host.writeLine("? \"<statement>\"");
            EXPECT_TRUE(host.waitForLine("= <statement>", seconds(60)));
            EXPECT_LT(Clock::now() - statementAsked, kPrompt);

            const auto [answer, took] = page.get();
            EXPECT_GE(took, kShareBound - milliseconds(500));
            EXPECT_LT(took, kShareBound + kPrompt);
            EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK", 0), 0u) << answer.substr(0, 200);
            EXPECT_FALSE(holds(answer, "our own head"));
            EXPECT_EQ(Count(folder.log(), "no answer from its folder within 5 s"), 1u) << folder.log();

            // While the file is stuck, the page goes at once without it.
            const auto againAsked = Clock::now();
            const std::string again = status();
            EXPECT_LT(Clock::now() - againAsked, kPrompt);
            EXPECT_EQ(again.rfind("HTTP/1.0 200 OK", 0), 0u);
            EXPECT_EQ(Count(folder.log(), "no answer from its folder within 5 s"), 1u) << folder.log();
        }
        EXPECT_TRUE(holds(AnswerHolding(status, "our own head"), "<p>our own head</p>"));
        EXPECT_EQ(host.terminate(), 0);
    }
    std::filesystem::remove(simLog);
}

// The friends file of the caller-ID phone book hangs on its share (the settings name its
// folder): the plug-in is ready after the bound, the file named once in the log and its names
// missing, and the status page, the hall's command and a host statement keep their pace. Once the
// share answers, a settings reload reads the names. When it hangs again, the reload waits out its
// bound alone: the status page and a page's command to the hall keep their pace beside it.
TEST(SlowShare, AFriendsFileThatHangsHoldsNeitherTheStartNorAReload) {
    ShareHost run(
        "slowfriends", {"Kitchen", "Hall"},
        {"LogCID=1", "BrowserCIDResponse=1", "UseHSPPhoneBook=1", "useFriends=1", "FriendsLocation=C:\\friends"});
    HostFolder& folder = run.folder;
    const std::filesystem::path friends = folder.write("friends/Friends.txt", "5551234567\tAnn Share\r\n");
    const std::string silent = "Friends.txt: no answer from its folder within 5 s";

    std::optional<Lease> lease(std::in_place, friends);
    ASSERT_TRUE(lease->held());
    const auto started = Clock::now();
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready", seconds(90)));
    EXPECT_LT(Clock::now() - started, kShareBound + kPrompt);
    EXPECT_EQ(Count(folder.log(), silent), 1u) << folder.log();
    ExpectOthersKeepTheirPace(host, run.appliances, run.serverPort.port(), 33);
    EXPECT_EQ(CallerNameLogged(host, folder, "call 1"), "WIRELESS CALLER");

    // The share answers again: a reload reads the names (once the stuck look has ended).
    lease.reset();
    std::string named;
    for (int call = 2; call < 30 && named != "Ann Share"; ++call) {
        host.writeLine("ZephraReloadSettings");
        named = CallerNameLogged(host, folder, "call " + std::to_string(call));
        if (named != "Ann Share") std::this_thread::sleep_for(milliseconds(500));
    }
    EXPECT_EQ(named, "Ann Share") << folder.log();

    // It hangs again, and the settings are reloaded by a host statement.
    lease.emplace(friends);
    ASSERT_TRUE(lease->held());
    const auto reloadAsked = Clock::now();
    host.writeLine("ZephraReloadSettings");
    host.writeLine("? \"<reloaded>\"");
    std::this_thread::sleep_for(milliseconds(500));
    ExpectPagesKeepTheirPace(folder, run.appliances, run.serverPort.port(), 35);
    ASSERT_TRUE(host.waitForLine("= <reloaded>", seconds(90)));
    EXPECT_GE(Clock::now() - reloadAsked, kShareBound - milliseconds(500));
    EXPECT_LT(Clock::now() - reloadAsked, kShareBound + kPrompt);
    EXPECT_EQ(Count(folder.log(), silent), 2u) << folder.log();
    EXPECT_EQ(CallerNameLogged(host, folder, "call last"), "WIRELESS CALLER");
    lease.reset();
    EXPECT_EQ(host.terminate(), 0);
}

}  // namespace
}  // namespace host_e2e
