// The host's web server over loopback: files of the HTML folder served, escapes refused.

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

#include "forms/OffLoop.h"
#include "homeseer/AspPages.h"
#include "homeseer/HtmlServer.h"
#include "homeseer/testing/RecordingHost.h"
#include "simkit/testing/HttpGet.h"
#include "windows/testing/TempAppFolder.h"

namespace homeseer {
namespace {

namespace asio = boost::asio;
using simkit::testing::httpGet;
using windows::testing::TempAppFolder;

// Sends `request` as it is and answers everything the server sent until it closed.
std::string exchange(uint16_t port, const std::string& request) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    asio::write(socket, asio::buffer(request));
    std::string answer;
    boost::system::error_code ec;
    asio::read(socket, asio::dynamic_buffer(answer), ec);
    return answer;
}

class HtmlServerTest : public ::testing::Test {
protected:
    HtmlServerTest() {
        wav_ = std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(4000, '\x7f');
        app_.write("HTML/ZephraTemp/ZephraTempFile1.wav", wav_);
        app_.write("HTML/links touchscreen.htm", "<html>links</html>");
        app_.write("HTML/ZephraSlideshow.asp", "<% Response.Write 1 %>");
        app_.write("Config/settings.ini", "[Settings]\r\ngPassword=secret\r\n");
        server_ = std::make_unique<HtmlServer>(
            HtmlServer::Options{app_.path() / "HTML", "127.0.0.1", 0, [this](const std::string& line) {
                                    std::lock_guard lock(mutex_);
                                    log_.push_back(line);
                                }});
        endpoint_ = {asio::ip::make_address("127.0.0.1"), server_->port()};
    }

    TempAppFolder app_;
    std::string wav_;
    std::unique_ptr<HtmlServer> server_;
    asio::ip::tcp::endpoint endpoint_;
    std::mutex mutex_;
    std::vector<std::string> log_;
};

TEST_F(HtmlServerTest, ServesTheFilesOfTheHtmlFolderFoundWithoutRegardToCase) {
    auto wav = httpGet(endpoint_, "/ZephraTemp/ZephraTempFile1.wav");
    EXPECT_EQ(wav.status, 200u);
    EXPECT_EQ(wav.body, wav_);
    auto lower = httpGet(endpoint_, "/zephratemp/ZEPHRATEMPFILE1.WAV?x=1");
    EXPECT_EQ(lower.status, 200u);
    EXPECT_EQ(lower.body.size(), wav_.size());
    auto page = httpGet(endpoint_, "/links%20touchscreen.htm");
    EXPECT_EQ(page.body, "<html>links</html>");

    std::string head = exchange(server_->port(), "HEAD /ZephraTemp/ZephraTempFile1.wav HTTP/1.0\r\n\r\n");
    EXPECT_EQ(head.substr(0, 17), "HTTP/1.0 200 OK\r\n");
    EXPECT_NE(head.find("Content-Type: audio/wav\r\n"), std::string::npos);
    EXPECT_NE(head.find("Content-Length: " + std::to_string(wav_.size()) + "\r\n"), std::string::npos);
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");  // no body
}

TEST_F(HtmlServerTest, PathsOutOfTheFolderFoldersPagesAndMissingFilesAreRefused) {
    for (const char* target :
         {"/../Config/settings.ini", "/ZephraTemp/../../Config/settings.ini", "/%2e%2e/Config/settings.ini",
          "/ZephraTemp", "/", "/nothing.wav", "/ZephraTemp/ZephraTempFile1.wav/x"})
        EXPECT_EQ(httpGet(endpoint_, target).status, 404u) << target;
    for (const char* target :
         {"/..%5cConfig%5csettings.ini", "/a%00b", "/bad%zz", "/ZephraTemp%5cZephraTempFile1.wav"}) {
        auto answer = httpGet(endpoint_, target);
        EXPECT_TRUE(answer.status == 400u || answer.status == 404u) << target;
        EXPECT_EQ(answer.body.find("secret"), std::string::npos);
    }
    std::filesystem::create_symlink(app_.path() / "Config", app_.path() / "HTML" / "outside");
    EXPECT_EQ(httpGet(endpoint_, "/outside/settings.ini").status, 404u);

    EXPECT_EQ(httpGet(endpoint_, "/zephraslideshow.asp").status, 501u);
    EXPECT_EQ(
        exchange(server_->port(), "POST /links%20touchscreen.htm HTTP/1.0\r\nContent-Length: 0\r\n\r\n").substr(0, 12),
        "HTTP/1.0 405");
    EXPECT_EQ(exchange(server_->port(), "GET /" + std::string(9000, 'a') + " HTTP/1.0\r\n\r\n").substr(0, 12),
              "HTTP/1.1 400");
    EXPECT_EQ(exchange(server_->port(), "garbage\r\n\r\n"), "");  // not HTTP: closed without an answer
    EXPECT_EQ(httpGet(endpoint_, "/ZephraTemp/ZephraTempFile1.wav").status, 200u);  // still serving

    std::lock_guard lock(mutex_);
    EXPECT_NE(std::find(log_.begin(), log_.end(), "Pages are not run by this host: /zephraslideshow.asp"), log_.end());
}

// With a page runner, the folder's .asp pages are run: the page sees the request (its address,
// header fields and query) and the host, and answers its text; a redirect answers 302, HEAD the
// head alone, and a page whose script fails 500, the failure logged with the error.
TEST(HtmlServerPages, AspPagesOfTheFolderAreRunWithTheRequestAndTheHost) {
    TempAppFolder app;
    app.write("HTML/Pages/ask.asp",
              "<% hs.WriteLog \"page\", Request.ServerVariables(\"http_user_agent\") %>\r\n"
              "<p><%= Request.ServerVariables(\"REMOTE_ADDR\") %>|<%= Request.QueryString(\"x\") %>|"
              "<%= Request.QueryString.item(\"y\") %>|<%= Request.ServerVariables(\"PATH_INFO\") %>|"
              "<%= Request.Form(\"x\") %></p>\r\n");
    app.write("HTML/away.asp", "<% Response.Redirect \"/other.htm\" %>");
    app.write("HTML/fails.asp", "<p>\r\n<% Err.Raise 5 %>\r\n</p>");
    auto hs = std::make_shared<RecordingHost>();
    std::mutex mutex;
    std::vector<std::string> log;
    AspPages pages(hs, [&](const std::string& line) {
        std::lock_guard lock(mutex);
        log.push_back(line);
    });
    // Run where they are asked, on the server's thread: the host is this test's alone.
    HtmlServer server({app.path() / "HTML", "127.0.0.1", 0, {}},
                      [&](PageRequest request, std::function<void(PageAnswer)> done) { done(pages.Run(request)); });

    const std::string asked =
        exchange(server.port(), "GET /pages/ASK.asp?x=a%20b&y=c+d HTTP/1.0\r\nUser-Agent: Probe/2\r\n\r\n");
    EXPECT_EQ(asked.substr(0, 17), "HTTP/1.0 200 OK\r\n") << asked;
    EXPECT_NE(asked.find("Content-Type: text/html\r\n"), std::string::npos) << asked;
    EXPECT_TRUE(asked.ends_with("\r\n\r\n<p>127.0.0.1|a b|c d|/pages/ASK.asp|</p>")) << asked;
    ASSERT_EQ(hs->Log().size(), 1u);
    EXPECT_EQ(hs->Log()[0].source, "page");
    EXPECT_EQ(hs->Log()[0].text, "Probe/2");

    const std::string head = exchange(server.port(), "HEAD /pages/ask.asp?x=1 HTTP/1.0\r\n\r\n");
    EXPECT_EQ(head.substr(0, 17), "HTTP/1.0 200 OK\r\n") << head;
    EXPECT_NE(head.find("Content-Length: 35\r\n"), std::string::npos) << head;  // "<p>127.0.0.1|1||/pages/ask.asp|</p>"
    EXPECT_TRUE(head.ends_with("\r\n\r\n")) << head;

    const std::string away = exchange(server.port(), "GET /away.asp HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(away.substr(0, 13), "HTTP/1.1 302 ") << away;
    EXPECT_NE(away.find("Location: /other.htm\r\n"), std::string::npos) << away;

    EXPECT_EQ(httpGet({asio::ip::make_address("127.0.0.1"), server.port()}, "/fails.asp").status, 500u);
    EXPECT_EQ(httpGet({asio::ip::make_address("127.0.0.1"), server.port()}, "/none.asp").status, 404u);
    std::lock_guard lock(mutex);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Page /fails.asp failed: Error 5: Invalid procedure call or argument (line "))
        << log[0];
}

// The host's pages read a query by the plug-in's pages' rule (the slideshow's stub hands the
// host's request to the plug-in): upper-case escapes only, the first value of a name, an odd
// escape still a character (values worked by hand).
TEST(HtmlServerPages, AQueryIsReadAsThePluginsPagesReadIt) {
    TempAppFolder app;
    app.write("HTML/q.asp",
              "<%= Request.QueryString(\"d\") %>|<%= Request.QueryString(\"B\") %>|<%= Request.QueryString(\"e\") %>|"
              "<%= Request.QueryString(\"c\") %>|<%= Request.QueryString(\"z\") %>|");
    auto hs = std::make_shared<RecordingHost>();
    AspPages pages(hs, {});
    HtmlServer server({app.path() / "HTML", "127.0.0.1", 0, {}},
                      [&](PageRequest request, std::function<void(PageAnswer)> done) { done(pages.Run(request)); });
    const std::string answer = exchange(server.port(), "GET /q.asp?d=%4A%4a&b=x+y&e=a=b&c&b=2&z=%zz HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(answer.ends_with("\r\n\r\nJ?|x y|a=b|| |")) << answer;
}

// A page is told by the file its address resolves to: an address that ends in "/", holds an
// escaped "/" or "//", or is written in upper case still runs the page, and a link to a page
// runs it too; none of them sends the page's script. Without a runner such addresses are
// refused as pages are.
TEST(HtmlServerPages, APageIsRunOrRefusedWhateverItsAddressLooksLike) {
    TempAppFolder app;
    const std::string source = "<% Dim password : password = \"hunter2\" %><p>ran <%= 6 * 7 %></p>";
    app.write("HTML/secret.asp", source);
    app.write("HTML/Sub/Inner.Asp", source);
    std::filesystem::create_symlink(app.path() / "HTML" / "secret.asp", app.path() / "HTML" / "view.txt");
    auto hs = std::make_shared<RecordingHost>();
    AspPages pages(hs, {});
    HtmlServer running({app.path() / "HTML", "127.0.0.1", 0, {}},
                       [&](PageRequest request, std::function<void(PageAnswer)> done) { done(pages.Run(request)); });
    HtmlServer refusing({app.path() / "HTML", "127.0.0.1", 0, {}});
    const char* targets[] = {"/secret.asp",     "/secret.asp/",       "/secret.asp//", "/SECRET.ASP/",
                             "/secret.asp%2f",  "/secret.asp%2F",     "//secret.asp",  "/secret.asp/?x=1",
                             "/sub/inner.asp/", "/SUB//INNER.ASP%2f", "/view.txt",     "/View.TXT/"};
    for (const char* target : targets) {
        const std::string ran = exchange(running.port(), "GET " + std::string(target) + " HTTP/1.0\r\n\r\n");
        EXPECT_EQ(ran.substr(0, 17), "HTTP/1.0 200 OK\r\n") << target << "\n" << ran;
        EXPECT_NE(ran.find("Content-Type: text/html\r\n"), std::string::npos) << target;
        EXPECT_TRUE(ran.ends_with("\r\n\r\n<p>ran 42</p>")) << target << "\n" << ran;
        const std::string head = exchange(running.port(), "HEAD " + std::string(target) + " HTTP/1.0\r\n\r\n");
        EXPECT_NE(head.find("Content-Length: 13\r\n"), std::string::npos) << target << "\n" << head;
        const std::string refused = exchange(refusing.port(), "GET " + std::string(target) + " HTTP/1.0\r\n\r\n");
        EXPECT_EQ(refused.substr(0, 12), "HTTP/1.0 501") << target << "\n" << refused;
        for (const std::string& answer : {ran, head, refused}) {
            EXPECT_EQ(answer.find("hunter2"), std::string::npos) << target;
            EXPECT_EQ(answer.find("octet-stream"), std::string::npos) << target;
        }
    }
}

// A flood of requests that are not HTTP is logged five lines a minute, the last saying so; the
// server goes on serving.
TEST_F(HtmlServerTest, RefusalsAreLoggedAtABoundedRate) {
    for (int i = 0; i < 12; ++i) EXPECT_EQ(exchange(server_->port(), "garbage " + std::to_string(i) + "\r\n\r\n"), "");
    EXPECT_EQ(httpGet(endpoint_, "/ZephraTemp/ZephraTempFile1.wav").status, 200u);
    std::lock_guard lock(mutex_);
    std::vector<std::string> refused;
    for (const std::string& line : log_)
        if (line.starts_with("Refused request that is not HTTP")) refused.push_back(line);
    ASSERT_EQ(refused.size(), 5u) << testing::PrintToString(log_);
    EXPECT_TRUE(refused[0].ends_with("): garbage 0")) << refused[0];
    EXPECT_TRUE(refused[4].ends_with("): garbage 4; more within a minute are only counted")) << refused[4];
}

// Clients that connect in waves, `pause` apart, each wave at once; every one sends `request`
// `sendAfter` after the last wave connected and reads until the server closes.
struct Burst {
    int answered = 0;  // answers that are `expected` whole
    int empty = 0;     // closed without an answer
    int open = 0;      // still waiting after two minutes
};
Burst burstOf(uint16_t port, const std::vector<int>& waves, std::chrono::milliseconds pause,
              std::chrono::milliseconds sendAfter, const std::string& request, const std::string& expected) {
    struct Peer {
        int fd = -1;
        bool sent = false;
        bool done = false;
        std::string received;
    };
    std::vector<Peer> peers;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (std::size_t wave = 0; wave < waves.size(); ++wave) {
        if (wave > 0) std::this_thread::sleep_for(pause);
        for (int i = 0; i < waves[wave]; ++i) {
            Peer& peer = peers.emplace_back();
            peer.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            EXPECT_GE(peer.fd, 0);
            const int rc = ::connect(peer.fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
            EXPECT_TRUE(rc == 0 || errno == EINPROGRESS);
        }
    }
    std::this_thread::sleep_for(sendAfter);
    int open = static_cast<int>(peers.size());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::vector<pollfd> watched;
    std::vector<Peer*> of;
    while (open > 0 && std::chrono::steady_clock::now() < until) {
        watched.clear();
        of.clear();
        for (Peer& peer : peers) {
            if (peer.done) continue;
            watched.push_back({peer.fd, static_cast<short>(peer.sent ? POLLIN : POLLOUT), 0});
            of.push_back(&peer);
        }
        if (::poll(watched.data(), watched.size(), 100) <= 0) continue;
        for (std::size_t i = 0; i < watched.size(); ++i) {
            Peer& peer = *of[i];
            if (!watched[i].revents) continue;
            if (!peer.sent) {
                peer.sent = true;
                if (::send(peer.fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                    static_cast<ssize_t>(request.size()))
                    continue;
            } else {
                char chunk[8192];
                const ssize_t n = ::recv(peer.fd, chunk, sizeof chunk, 0);
                if (n > 0) {
                    peer.received.append(chunk, static_cast<std::size_t>(n));
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            }
            peer.done = true;
            ::close(peer.fd);
            --open;
        }
    }
    Burst burst;
    burst.open = open;
    for (Peer& peer : peers) {
        if (!peer.done) ::close(peer.fd);
        burst.answered += peer.received.starts_with("HTTP/1.0 200 OK\r\n") && peer.received.ends_with(expected);
        burst.empty += peer.done && peer.received.empty();
    }
    return burst;
}

// Two thousand clients connect at once, each sends its request as soon as it is connected and
// reads until the server closes; those beyond the connections served at once wait their turn.
// Then the same burst from a busy client machine, whose requests all come 0.3 s after it connected:
// none of those connections is taken for a silent one.
TEST_F(HtmlServerTest, TwoThousandClientsAtOnceAreAllAnswered) {
    constexpr int kClients = 2000;
    const std::string request = "GET /ZephraTemp/ZephraTempFile1.wav HTTP/1.0\r\n\r\n";
    for (const auto sendAfter : {std::chrono::milliseconds(0), std::chrono::milliseconds(300)}) {
        const Burst burst = burstOf(server_->port(), {kClients}, {}, sendAfter, request, "\r\n\r\n" + wav_);
        std::cout << "host web server, " << kClients << " clients at once, sending after " << sendAfter.count()
                  << " ms: " << burst.answered << " answered, " << burst.empty << " closed without an answer, "
                  << burst.open << " still waiting\n";
        EXPECT_EQ(burst.answered, kClients);
        EXPECT_EQ(burst.empty, 0);
    }
    EXPECT_EQ(httpGet(endpoint_, "/ZephraTemp/ZephraTempFile1.wav").status, 200u);
}

// A burst from a machine so busy that its clients' requests come seconds after they connected:
// 1,200 connect, 800 more a second and a half later, and all send their requests only then. The
// server holds them all, silent as they are, as no newcomer needs a place of theirs.
TEST_F(HtmlServerTest, ABurstWhoseRequestsComeSecondsLateIsAllAnswered) {
    const std::string request = "GET /ZephraTemp/ZephraTempFile1.wav HTTP/1.0\r\n\r\n";
    const Burst burst = burstOf(server_->port(), {1200, 800}, std::chrono::milliseconds(1500),
                                std::chrono::milliseconds(300), request, "\r\n\r\n" + wav_);
    std::cout << "host web server, 1,200 and 800 clients 1.5 s apart: " << burst.answered << " answered, "
              << burst.empty << " closed without an answer, " << burst.open << " still waiting\n";
    EXPECT_EQ(burst.answered, 2000);
    EXPECT_EQ(burst.empty, 0);
}

// Three hundred clients that connect, send nothing and connect again 0.2 s after each close,
// beside a normal client: each of its requests is answered, 95 of 100 within a second.
TEST_F(HtmlServerTest, ACrowdOfSilentClientsDoesNotKeepANormalClientAway) {
    constexpr int kCrowd = 300;
    constexpr int kRequests = 20;
    std::atomic<bool> stop{false};
    std::atomic<int> connects{0};
    std::thread crowd([&] {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(server_->port());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::vector<int> fds(kCrowd, -1);
        std::vector<std::chrono::steady_clock::time_point> again(kCrowd);
        while (!stop) {
            const auto now = std::chrono::steady_clock::now();
            for (int i = 0; i < kCrowd; ++i) {
                if (fds[i] >= 0) {
                    char byte;
                    const ssize_t n = ::recv(fds[i], &byte, 1, MSG_DONTWAIT);
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
                    ::close(fds[i]);  // closed (or answered) by the server
                    fds[i] = -1;
                    again[i] = now + std::chrono::milliseconds(200);
                }
                if (now < again[i]) continue;
                fds[i] = ::socket(AF_INET, SOCK_STREAM, 0);
                if (::connect(fds[i], reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) ++connects;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    });
    while (connects < kCrowd) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::vector<long> times;
    int whole = 0;
    for (int r = 0; r < kRequests; ++r) {
        const auto began = std::chrono::steady_clock::now();
        auto wav = httpGet(endpoint_, "/ZephraTemp/ZephraTempFile1.wav");
        whole += wav.status == 200u && wav.body == wav_;
        times.push_back(static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count()));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stop = true;
    crowd.join();
    std::vector<long> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const long p95 = sorted[(sorted.size() * 95 + 99) / 100 - 1];
    std::cout << "host web server beside a silent crowd of " << kCrowd << " (" << connects
              << " connections): normal client " << whole << " of " << kRequests << " answered, 95th percentile " << p95
              << " ms\n";
    EXPECT_EQ(whole, kRequests);
    EXPECT_LE(p95, 1000) << ::testing::PrintToString(times);
}

// A write lease on a file: every open of it waits, this process's own too, until the lease goes
// with its descriptor (or the system's 45 s pass), as an open on a share that stops answering
// waits; a look at its name and kind answers at once.
struct HeldOpen {
    explicit HeldOpen(const std::filesystem::path& file) : fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC)) {
        std::signal(SIGIO, SIG_IGN);  // how the system tells the holder that an open waits
        held = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
    }
    ~HeldOpen() { letGo(); }
    void letGo() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fd;
    bool held = false;
};

// Asks for `target` until it is served (a hung open that goes through lets its stuck look end a
// moment later), for up to 30 s; the last answer.
simkit::testing::HttpAnswer servedOnceFree(const asio::ip::tcp::endpoint& at, const std::string& target) {
    simkit::testing::HttpAnswer served;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < end;) {
        served = httpGet(at, target, std::chrono::seconds(60));
        if (served.status == 200u) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return served;
}

// A file whose open hangs holds only its own request: another file, a page and a missing file
// are answered beside it; the held one answers "Not found" after 5 s, its path logged once, and
// while its open still hangs it answers so at once, whatever the case it is asked in. Once the
// open goes through, the file is served again.
TEST(HtmlServerShare, AFileWhoseOpenHangsHoldsOnlyItsOwnRequest) {
    using Clock = std::chrono::steady_clock;
    // Far above what a loaded machine needs for an answer, far below the 45 s a held open waits.
    constexpr auto kPrompt = std::chrono::seconds(4);
    constexpr auto kBound = std::chrono::seconds(5);
    TempAppFolder app;
    const std::string sound = std::string("RIFF\x24\0\0\0WAVEdata", 16) + std::string(2000, '\x55');
    const std::filesystem::path held = app.write("HTML/Share/Held.wav", sound);
    app.write("HTML/Share/other.htm", "<html>other</html>");
    app.write("HTML/Share/page.asp", "<% %>");
    std::mutex mutex;
    std::vector<std::string> log;
    HtmlServer server({app.path() / "HTML", "127.0.0.1", 0,
                       [&](const std::string& line) {
                           std::lock_guard lock(mutex);
                           log.push_back(line);
                       }},
                      [](PageRequest request, std::function<void(PageAnswer)> done) {
                          PageAnswer answer;
                          answer.body = "ran " + request.path;
                          done(answer);
                      });
    const asio::ip::tcp::endpoint at{asio::ip::make_address("127.0.0.1"), server.port()};
    const std::string silent = "/share/held.wav: no answer from its folder within 5 s";
    auto logged = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        return std::count(log.begin(), log.end(), line);
    };

    HeldOpen lease(held);
    ASSERT_TRUE(lease.held);
    const auto asked = Clock::now();
    auto heldAnswer = std::async(std::launch::async, [&] {
        auto answer = httpGet(at, "/share/held.wav", std::chrono::seconds(60));
        return std::make_pair(answer, Clock::now() - asked);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    auto timed = [&](const std::string& target) {
        const auto begun = Clock::now();
        auto answer = httpGet(at, target, std::chrono::seconds(60));
        EXPECT_LT(Clock::now() - begun, kPrompt) << target;
        return answer;
    };
    const auto other = timed("/Share/Other.htm");
    EXPECT_EQ(other.status, 200u);
    EXPECT_EQ(other.body, "<html>other</html>");
    const auto page = timed("/share/page.asp?x=1");
    EXPECT_EQ(page.status, 200u);
    EXPECT_EQ(page.body, "ran /share/page.asp");
    const auto missing = timed("/share/missing.wav");
    EXPECT_EQ(missing.status, 404u);
    EXPECT_EQ(missing.body, "<html><body>Not found</body></html>");

    const auto [first, took] = heldAnswer.get();
    EXPECT_EQ(first.status, 404u);
    EXPECT_EQ(first.body, "<html><body>Not found</body></html>");
    EXPECT_GE(took, kBound - std::chrono::milliseconds(400));
    EXPECT_LT(took, kBound + kPrompt);
    EXPECT_EQ(logged(silent), 1);

    // Asked again while its open still hangs: not looked at again, answered at once, no second line.
    for (const char* target : {"/share/held.wav", "/SHARE/HELD.WAV"}) {
        const auto begun = Clock::now();
        const auto again = httpGet(at, target, std::chrono::seconds(60));
        EXPECT_EQ(again.status, 404u) << target;
        EXPECT_LT(Clock::now() - begun, kBound - std::chrono::seconds(1)) << target;
    }
    const std::string head = exchange(server.port(), "HEAD /share/held.wav HTTP/1.0\r\n\r\n");
    EXPECT_EQ(head.substr(0, 24), "HTTP/1.0 404 Not Found\r\n") << head;
    EXPECT_EQ(logged(silent), 1);

    // The open goes through: once its hung look has ended, the file is served whole.
    lease.letGo();
    const auto served = servedOnceFree(at, "/share/held.wav");
    EXPECT_EQ(served.status, 200u);
    EXPECT_TRUE(served.body == sound) << served.body.size() << " bytes";
    EXPECT_EQ(logged(silent), 1);
    std::lock_guard lock(mutex);
    EXPECT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
}

// More files hang than the server looks at at once: it holds fewer threads on them than there
// are files, those beyond wait their turn and answer "Not found" at their bound too, and once the
// share answers every file is served.
TEST(HtmlServerShare, LooksAtHungFilesHoldABoundedNumberOfThreads) {
    using Clock = std::chrono::steady_clock;
    constexpr int kFiles = 17;
    auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    TempAppFolder app;
    std::vector<std::unique_ptr<HeldOpen>> leases;
    for (int i = 0; i < kFiles; ++i) {
        leases.push_back(std::make_unique<HeldOpen>(
            app.write("HTML/Queue/" + std::to_string(i) + ".txt", "file " + std::to_string(i))));
        ASSERT_TRUE(leases.back()->held);
    }
    HtmlServer server({app.path() / "HTML", "127.0.0.1", 0, {}});
    const auto before = threads();

    // Every request is sent from this thread, and read once all are under way.
    asio::io_context io;
    std::vector<asio::ip::tcp::socket> sockets;
    const auto asked = Clock::now();
    for (int i = 0; i < kFiles; ++i) {
        sockets.emplace_back(io).connect({asio::ip::make_address("127.0.0.1"), server.port()});
        asio::write(sockets.back(), asio::buffer("GET /queue/" + std::to_string(i) + ".txt HTTP/1.0\r\n\r\n"));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto looking = threads() - before;
    EXPECT_GT(looking, 0);
    EXPECT_LT(looking, kFiles);
    for (asio::ip::tcp::socket& socket : sockets) {
        std::string answer;
        boost::system::error_code ec;
        asio::read(socket, asio::dynamic_buffer(answer), ec);
        EXPECT_EQ(answer.substr(0, 24), "HTTP/1.0 404 Not Found\r\n") << answer;
    }
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(5 + 4));

    leases.clear();
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(
            servedOnceFree({asio::ip::make_address("127.0.0.1"), server.port()}, "/queue/" + std::to_string(i) + ".txt")
                .body,
            "file " + std::to_string(i));
    }
}

// Takes every thread of the process that work off a loop runs on, until let go.
class AllThreadsTaken {
public:
    AllThreadsTaken() {
        while (forms::StartOffLoopThread([gate = gate_] { gate.wait(); })) ++taken_;
    }
    ~AllThreadsTaken() { letGo(); }
    void letGo() {
        if (free_) return;
        free_ = true;
        open_.set_value();
    }
    int taken() const { return taken_; }

private:
    std::promise<void> open_;
    std::shared_future<void> gate_ = open_.get_future().share();
    int taken_ = 0;
    bool free_ = false;
};

// While the other work of the process holds every thread such looks run on, a request waits for
// one within its bound: served once one frees, or "Not found" at its bound when none does (the
// path logged once).
TEST(HtmlServerShare, ALookWaitsForAThreadOfTheProcessWithinItsBound) {
    using Clock = std::chrono::steady_clock;
    TempAppFolder app;
    app.write("HTML/plain.txt", "plain text");
    std::mutex mutex;
    std::vector<std::string> log;
    HtmlServer server({app.path() / "HTML", "127.0.0.1", 0, [&](const std::string& line) {
                           std::lock_guard lock(mutex);
                           log.push_back(line);
                       }});
    const asio::ip::tcp::endpoint at{asio::ip::make_address("127.0.0.1"), server.port()};
    {
        AllThreadsTaken taken;
        ASSERT_GT(taken.taken(), 0);
        const auto asked = Clock::now();
        auto answer =
            std::async(std::launch::async, [&] { return httpGet(at, "/plain.txt", std::chrono::seconds(60)); });
        EXPECT_EQ(answer.wait_for(std::chrono::seconds(1)), std::future_status::timeout);
        taken.letGo();
        const auto served = answer.get();
        EXPECT_EQ(served.status, 200u);
        EXPECT_EQ(served.body, "plain text");
        EXPECT_LT(Clock::now() - asked, std::chrono::seconds(5));
    }
    {
        AllThreadsTaken taken;
        const auto asked = Clock::now();
        const auto refused = httpGet(at, "/plain.txt", std::chrono::seconds(60));
        EXPECT_EQ(refused.status, 404u);
        EXPECT_GE(Clock::now() - asked, std::chrono::milliseconds(4600));
    }
    EXPECT_EQ(servedOnceFree(at, "/plain.txt").body, "plain text");
    std::lock_guard lock(mutex);
    EXPECT_EQ(log, std::vector<std::string>{"/plain.txt: no answer from its folder within 5 s"});
}

TEST(HtmlServer, AnAddressInUseFailsClearly) {
    TempAppFolder app;
    HtmlServer first({app.path(), "127.0.0.1", 0, nullptr});
    EXPECT_THROW(HtmlServer({app.path(), "127.0.0.1", first.port(), nullptr}), std::runtime_error);
    EXPECT_THROW(HtmlServer({app.path(), "not an address", 0, nullptr}), std::runtime_error);
}

}  // namespace
}  // namespace homeseer
