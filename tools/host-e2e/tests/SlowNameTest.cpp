// Host names answered slowly by a name server of the test's own: the test runs in a network and
// mount namespace of its own, with its loopback up and a resolver configuration naming a small
// name server it serves itself on 127.0.0.53. A slow name holds only the commands that need it,
// a command given up is never delivered later, and a slow name for "HomeseerIP" holds neither
// the start nor a settings reload.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "HostEndToEnd.h"

namespace host_e2e {
namespace {

using simkit::testing::ChildProcess;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr seconds kPrompt{6};

// This process (and the programs it starts) in a network and mounts of its own, its loopback up
// and its resolver asking 127.0.0.53 alone, each question once, for up to 30 s; false when the
// system allows none of it.
bool OwnNameServer(const std::filesystem::path& folder) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) != 0) return false;
    if (!MapOwnUser(uid, gid)) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    up = up && ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
    ::close(s);
    if (!up) return false;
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
    folder.write("Config/dkvZephraUtilities.ini",
                 "[Zephra Utilities]\r\nHomeseerIP=" + homeseerIP + "\r\nIncludeHeaderLinks=0\r\n[Zephra Names]\r\n"
                 "127.0.19.3/slowhall.test" + hallPort + "=\"Hall\"\r\n" +
                 "127.0.0.2/kitchen.test" + kitchenPort + "=\"Kitchen\"\r\n");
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
