// A photo shrunk for an appliance through the plug-in's own server, over real sockets: the
// appliance's request on 127.0.0.2, a browser's status request on 127.0.0.1. The photo has its
// frame header after 85 KB of metadata, as phones write them. The server's loop
// is free again while the photo is shrunk, answers the status page meanwhile, and answers the
// appliance with the copy once it is made.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/Zephra.h"
#include "web/PictureShrinker.h"
#include "web/tests/ServerTestBed.h"
#include "web/tests/SlideAppliance.h"

namespace zephra {
namespace {

using testing::ServerBed;

// A client socket whose address is `local` (an appliance's), read only when pumped.
class ClientFrom {
public:
    ClientFrom(const char* local, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, local, &a.sin_addr);
        connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        a.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        connected_ = connected_ && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~ClientFrom() { ::close(fd_); }
    ClientFrom(const ClientFrom&) = delete;
    ClientFrom& operator=(const ClientFrom&) = delete;
    bool Connected() const { return connected_; }
    void Send(const std::string& text) { ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
    // Reads what has come; true once the server has closed the connection.
    bool Pump() {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                received_.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }
    const std::string& Received() const { return received_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string received_;
};

TEST(SlideShrink, TheServerAnswersOthersWhileAPhotoIsShrunk) {
    ServerBed server;
    PluginState& state = server.bed.state;
    const std::filesystem::path html = server.bed.app.path() / "HTML";
    std::filesystem::create_directories(html / "grp");
    std::filesystem::create_directories(html / "ZephraTemp");
    ASSERT_EQ(
        std::system(
            ("convert -size 4000x3000 xc:gray -interlace JPEG '" + (html / "grp/plain.jpg").string() + "'").c_str()),
        0);
    // Laid out as a phone lays out a photo with large metadata: 85 KB of it before the frame header.
    std::ifstream in(html / "grp/plain.jpg", std::ios::binary);
    const std::string jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto segment = [](char marker, std::size_t payload) {
        const std::size_t length = payload + 2;
        return std::string{'\xFF', marker, static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} +
               std::string(payload, 'm');
    };
    std::ofstream(html / "grp/photo.jpg", std::ios::binary)
        << jpeg.substr(0, 2) + segment('\xE1', 60000) + segment('\xED', 25000) + jpeg.substr(2);
    ZephraSettings& s = state.settings;
    const std::string folder = server.bed.host->GetAppPath() + "\\HTML";
    s.MaxPixels = 100000;
    s.ZephraTempPath = folder + "\\ZephraTemp";
    s.GroupServerPath[1] = "http://127.0.0.1:" + std::to_string(server.port) + "/grp";
    s.GroupFolderPath[1] = folder + "\\grp";
    s.SlideRowPath[1] = {"photo.jpg", "", "", "", ""};
    s.SlideRowSeconds[1] = {15, 30, 30, 30, 30};
    for (auto& row : s.SlideRowWidth[1]) row = -1;
    const std::shared_ptr<Zephra> kitchen = testing::AddSlideKitchen(state);
    const std::string copy = s.ZephraTempPath + "\\photo.jpg";

    ClientFrom appliance("127.0.0.2", server.port);
    ASSERT_TRUE(appliance.Connected());
    appliance.Send("GET /ZephraSlideshow.asp HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    // The loop takes the request and is free again while the photo is being shrunk; nothing has
    // been answered yet.
    ASSERT_TRUE(server.WaitFor([&] { return SlideShrinker(state).Join(copy, {}); }));
    appliance.Pump();
    EXPECT_EQ(appliance.Received(), "");

    // A browser's status page is answered meanwhile.
    ClientFrom browser("127.0.0.1", server.port);
    browser.Send("GET /status HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: Mozilla/5.0\r\n\r\n");
    ASSERT_TRUE(server.WaitFor([&] { return browser.Pump(); }));
    EXPECT_EQ(browser.Received().substr(0, 15), "HTTP/1.0 200 OK") << browser.Received().substr(0, 200);

    // The appliance's page names the copy, which is there, within the pixel budget. (Waited for in
    // real time: the manual clock would soon reach the server's time-out for an answer.)
    ASSERT_TRUE(server.Settle([&] { return appliance.Pump(); }));
    EXPECT_NE(appliance.Received().find(" src='http://127.0.0.1:" + std::to_string(server.port) +
                                        "/grp/ZephraTemp/photo.jpg'>"),
              std::string::npos)
        << appliance.Received() << ::testing::PrintToString(server.bed.Log());
    const std::string identify =
        "test \"$(identify -format '%wx%h' '" + (html / "ZephraTemp/photo.jpg").string() + "')\" = 33x25";
    EXPECT_EQ(std::system(identify.c_str()), 0);
    EXPECT_FALSE(SlideShrinker(state).Join(copy, {}));
    EXPECT_EQ(s.SlideRowWidth[1][0], 4000);
    EXPECT_EQ(s.SlideRowHeight[1][0], 3000);
    // The copy as an appliance fetches it from the web folder.
    ClientFrom fetch("127.0.0.2", server.port);
    fetch.Send("GET /ZephraTemp/photo.jpg HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(server.WaitFor([&] { return fetch.Pump(); }));
    std::ifstream made(html / "ZephraTemp/photo.jpg", std::ios::binary);
    const std::string copied{std::istreambuf_iterator<char>(made), std::istreambuf_iterator<char>()};
    EXPECT_EQ(fetch.Received().substr(fetch.Received().find("\r\n\r\n") + 4), copied);

    // The next showing is answered from the copy made, which is not made again.
    const auto written = std::filesystem::last_write_time(html / "ZephraTemp/photo.jpg");
    ClientFrom again("127.0.0.2", server.port);
    again.Send("GET /ZephraSlideshow.asp HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(server.WaitFor([&] { return again.Pump(); }));
    EXPECT_NE(again.Received().find("/grp/ZephraTemp/photo.jpg'>"), std::string::npos) << again.Received();
    EXPECT_EQ(std::filesystem::last_write_time(html / "ZephraTemp/photo.jpg"), written);
    EXPECT_EQ(state.web.ResizedCopies.count(copy), 1u);
}

}  // namespace
}  // namespace zephra
