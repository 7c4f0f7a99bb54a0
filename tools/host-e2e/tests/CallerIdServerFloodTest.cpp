// The caller-ID UDP server of zephra-host with its client list full: one address sending
// subscribes without end makes a few log lines and no growth of the host's memory.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "HostEndToEnd.h"

namespace host_e2e {
namespace {

using simkit::testing::ChildProcess;

// Resident memory of a process in KiB.
long ResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Sends `count` one-byte subscribes from `ip` to the server on 127.0.0.1:port.
void Subscribe(const std::string& ip, int port, int count) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, ip.c_str(), &from.sin_addr);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0) << ip;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < count; ++i) {
        sendto(fd, "\1", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (i % 100 == 99) usleep(2000);  // the server's receive buffer keeps up
    }
    close(fd);
}

TEST(CallerIdServerFlood, AFullListRefusesAFloodWithAFewLinesAndNoGrowth) {
    const std::filesystem::path simLog =
        std::filesystem::temp_directory_path() / ("host-e2e-cidflood-" + std::to_string(getpid()) + ".log");
    {
        Appliances appliances(simLog);
        HostFolder folder(appliances, {});
        ChildProcess host(ZEPHRA_HOST_PROGRAM, folder.args());
        const std::optional<std::string> listening = host.waitForLine("caller-ID UDP server");
        ASSERT_TRUE(listening);
        // "listening on UDP 0.0.0.0:PORT (the plug-in's caller-ID UDP server, ...)"
        const std::size_t colon = listening->find(':', listening->find("UDP "));
        const int port = std::stoi(listening->substr(colon + 1));
        ASSERT_TRUE(host.waitForLine("zephra-host: dkvZephra ready"));

        // 1,024 clients fill the list (sent again while some were lost on the way).
        auto full = [&] { return holds(folder.read("registry/zephra/registry.ini"), "ClientMax=1024"); };
        const auto deadline = std::chrono::steady_clock::now() + 3 * kWait;
        while (!full() && std::chrono::steady_clock::now() < deadline) {
            for (int k = 0; k < 1024; ++k) {
                Subscribe("127.0.1" + std::to_string(k / 250) + "." + std::to_string(k % 250 + 1), port, 1);
                if (k % 20 == 19) usleep(20000);
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        ASSERT_TRUE(full()) << folder.read("registry/zephra/registry.ini").substr(0, 300);

        // 200,000 subscribes from one more address.
        Subscribe("127.0.99.9", port, 20000);
        const long before = ResidentKib(host.pid());
        Subscribe("127.0.99.9", port, 180000);
        // The host has taken them all once it answers a statement.
        host.writeLine("? \"<\" & \"done\" & \">\"");
        ASSERT_TRUE(host.waitForLine("= <done>", std::chrono::seconds(60)));
        const long after = ResidentKib(host.pid());
        EXPECT_LT(after - before, 2048 + kQuarantineKib) << before << " KiB before, " << after << " KiB after";
        const std::string log = folder.log();
        std::size_t refusals = 0;
        for (std::size_t at = log.find("subscribe request refused from 127.0.99.9"); at != std::string::npos;
             at = log.find("subscribe request refused from 127.0.99.9", at + 1))
            ++refusals;
        EXPECT_GE(refusals, 1u);
        EXPECT_LE(refusals, 4u) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
        EXPECT_EQ(host.terminate(), 0);
    }
    std::filesystem::remove(simLog);
}

}  // namespace
}  // namespace host_e2e
