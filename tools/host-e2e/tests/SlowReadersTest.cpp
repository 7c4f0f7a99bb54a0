// zephra-host's two web servers beside clients that read a large file slowly, as a player reads a
// stream at its play-out rate: each keeps its answer as long as it keeps taking it, whatever the
// system's buffers hold meanwhile; and a client that takes nothing leaves little of it unsent.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "HostEndToEnd.h"

namespace host_e2e {
namespace {

using namespace std::chrono_literals;
using simkit::testing::ChildProcess;
using Clock = std::chrono::steady_clock;

// 8 MB that no stretch of it repeats, more than the system gives a connection's send buffer: a
// server that counted writes that finished saw such readers stall once its buffer was full.
const std::string kFile = [] {
    std::string bytes;
    for (int i = 0; bytes.size() < 8 * 1024 * 1024; ++i) bytes += std::to_string(i) + ",";
    return bytes.substr(0, 8 * 1024 * 1024);
}();

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One client that asks for a file and takes `rate` bytes of the answer each second, for `span`.
struct SlowReader {
    int rate = 0;
    std::string received;
    std::string end;  // how it ended before the span did ("closed", "reset"), else empty
    double endedAt = 0;

    void run(int port, const std::string& request, std::chrono::seconds span) {
        const int fd = connectTo(port);
        if (fd < 0 ||
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            end = "not connected";
            if (fd >= 0) ::close(fd);
            return;
        }
        const auto start = Clock::now();
        std::vector<char> buffer(static_cast<std::size_t>(rate));
        for (auto second = start; second < start + span && end.empty(); second += 1s) {
            std::this_thread::sleep_until(second);
            for (std::size_t want = buffer.size(); want > 0 && end.empty();) {
                const ssize_t n = ::recv(fd, buffer.data(), want, 0);
                if (n > 0) {
                    received.append(buffer.data(), static_cast<std::size_t>(n));
                    want -= static_cast<std::size_t>(n);
                } else if (n == 0) {
                    end = "closed";
                } else if (errno != EINTR) {
                    end = errno == ECONNRESET ? "reset" : "failed: " + std::string(std::strerror(errno));
                }
            }
            if (!end.empty()) endedAt = std::chrono::duration<double>(Clock::now() - start).count();
        }
        // A reader still takes what its system holds after the server reset the connection: the
        // connection's own state tells whether the answer is still there.
        tcp_info info{};
        socklen_t size = sizeof info;
        if (end.empty() &&
            (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || info.tcpi_state != TCP_ESTABLISHED)) {
            end = "reset";
            endedAt = std::chrono::duration<double>(Clock::now() - start).count();
        }
        ::close(fd);
    }
};

// The largest count of bytes that a server's connections on `port` hold unsent or unacknowledged
// (the system's own table of TCP sockets).
std::size_t largestUnsent(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    std::size_t largest = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (local.size() < 5 || std::stoi(local.substr(local.find(':') + 1), nullptr, 16) != port) continue;
        largest = std::max<std::size_t>(largest, std::stoul(queues.substr(0, queues.find(':')), nullptr, 16));
    }
    return largest;
}

class SlowReaders : public ::testing::Test {
protected:
    SlowReaders() { folder_.write("HTML/long.wav", kFile); }
    ~SlowReaders() override { std::filesystem::remove(simLog_); }

    std::filesystem::path simLog_ =
        std::filesystem::temp_directory_path() / ("host-e2e-readers-" + std::to_string(getpid()) + ".log");
    Appliances appliances_{simLog_};
    simkit::testing::ReservedPort reserved_;
    int pluginPort_ = reserved_.port();
    HostFolder folder_{appliances_, {"Kitchen"}, {"ServerPort=" + std::to_string(pluginPort_)}};
};

// Readers at 1, 8 and 16 KB a second on each server for 40 s: each still has its answer at the end,
// every byte as the file has it. (Both servers cut such readers within 10 to 45 s, while the
// readers went on a while with what their systems held.)
TEST_F(SlowReaders, ReadersThatKeepTakingAFileSlowlyKeepTheirAnswersOnBothServers) {
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder_.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
    ASSERT_TRUE(accepts(folder_.webPort()));
    ASSERT_TRUE(accepts(pluginPort_));

    const std::string request = "GET /long.wav HTTP/1.0\r\n\r\n";
    struct Run {
        std::string server;
        int port;
        SlowReader reader;
    };
    std::vector<Run> runs;
    for (int rate : {1000, 8000, 16000}) {
        runs.push_back({"host's", folder_.webPort(), {rate, {}, {}, 0}});
        runs.push_back({"plug-in's", pluginPort_, {rate, {}, {}, 0}});
    }
    std::vector<std::thread> threads;
    for (Run& run : runs) threads.emplace_back([&run, &request] { run.reader.run(run.port, request, 40s); });
    for (std::thread& thread : threads) thread.join();

    for (const Run& run : runs) {
        const SlowReader& reader = run.reader;
        const std::string what = run.server + " server, a reader at " + std::to_string(reader.rate) + " bytes a second";
        std::cout << what << ": " << (reader.end.empty() ? "still reading" : reader.end) << " after "
                  << (reader.end.empty() ? 40.0 : reader.endedAt) << " s, " << reader.received.size() << " bytes\n";
        EXPECT_EQ(reader.end, "") << what << " at " << reader.endedAt << " s";
        const std::size_t head = reader.received.find("\r\n\r\n");
        ASSERT_NE(head, std::string::npos) << what;
        EXPECT_TRUE(reader.received.starts_with("HTTP/1.")) << what;
        const std::string body = reader.received.substr(head + 4);
        EXPECT_GE(body.size(), static_cast<std::size_t>(reader.rate) * 39) << what;
        EXPECT_EQ(body, kFile.substr(0, body.size())) << what;
    }
}

// Eight clients that ask each server for the file and take none of it: what each connection keeps
// unsent in the system stays near 64 KB (a system left to itself keeps megabytes for each).
TEST_F(SlowReaders, ClientsThatTakeNothingLeaveLittleUnsentOnEitherServer) {
    ChildProcess host(ZEPHRA_HOST_PROGRAM, folder_.args());
    ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));
    for (int port : {folder_.webPort(), pluginPort_}) {
        std::vector<int> clients;
        for (int i = 0; i < 8; ++i) {
            clients.push_back(connectTo(port));
            ASSERT_GE(clients.back(), 0);
            ::send(clients.back(), "GET /long.wav HTTP/1.0\r\n\r\n", 26, MSG_NOSIGNAL);
        }
        // Until what the server hands the system stops growing.
        std::size_t unsent = 0;
        for (auto until = Clock::now() + 10s; Clock::now() < until;) {
            std::this_thread::sleep_for(500ms);
            const std::size_t now = largestUnsent(port);
            if (now > 0 && now == unsent) break;
            unsent = now;
        }
        std::cout << "port " << port << ": at most " << unsent << " bytes unsent on one connection\n";
        EXPECT_GT(unsent, 0u);
        EXPECT_LE(unsent, 256u * 1024u) << "port " << port;
        for (int fd : clients) ::close(fd);
    }
}

}  // namespace
}  // namespace host_e2e
