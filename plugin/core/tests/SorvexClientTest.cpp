// The jukebox client of the hidden form against a real TCP listener on loopback, and its
// retry schedule against a port where nothing listens, on the manual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "core/QueueTimer.h"
#include "core/tests/PluginTestBed.h"
#include "forms/TcpSocket.h"
#include "forms/Timer.h"

namespace zephra {
namespace {

using namespace std::chrono_literals;
using testing::PluginTestBed;

// A jukebox's command port: takes one connection and keeps what arrives until the end.
struct Jukebox {
    Jukebox() {
        listener.LocalIP = "127.0.0.1";
        listener.LocalPort = 0;
        listener.OnConnectionRequest = [this](int32_t id) {
            connection.Accept(id);
            ++connections;
        };
        connection.OnDataArrival = [this](int32_t) { received += connection.GetData(); };
        connection.OnClose = [this] {
            received += connection.GetData();
            ended = true;
        };
        listener.Listen();
    }
    std::string Port() const { return std::to_string(listener.LocalPort); }

    forms::TcpSocket listener;
    forms::TcpSocket connection;
    std::string received;
    int connections = 0;
    bool ended = false;
};

// A loopback port where nothing listens.
std::string ClosedPort() {
    forms::TcpSocket probe;
    probe.LocalIP = "127.0.0.1";
    probe.Listen();
    std::string port = std::to_string(probe.LocalPort);
    probe.Close();
    return port;
}

std::vector<std::string> LinesHolding(const std::vector<std::string>& log, const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : log)
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

// Sends `text` to ip:port and waits (loop time, events running) until the command ends.
std::optional<bool> Send(PluginTestBed& bed, const std::string& port, const std::string& text) {
    std::optional<bool> sent;
    bed.state.QueueTimerForm().SendSorvexCommand("127.0.0.1", port, text, [&](bool s) { sent = s; });
    bed.loop.waitUntil([&] { return sent.has_value(); });
    return sent;
}

TEST(SorvexClient, TheCommandGoesOutByteForByteAndTheConnectionEnds) {
    PluginTestBed bed;
    Jukebox jukebox;
    QueueTimer& form = bed.state.QueueTimerForm();
    const auto start = bed.loop.now();

    EXPECT_EQ(Send(bed, jukebox.Port(), "play"), std::optional<bool>(true));
    EXPECT_EQ(form.SorvexCommandsUnderWay(), 0u);
    EXPECT_LT(bed.loop.now() - start, std::chrono::milliseconds(2000));
    ASSERT_TRUE(bed.loop.runUntil([&] { return jukebox.ended; }, 30s));
    EXPECT_EQ(jukebox.received, "play");

    // The next command takes a fresh connection; the text is not changed in any way.
    Jukebox second;
    EXPECT_EQ(Send(bed, second.Port(), "playfile /music/caf\xe9 1.mp3;\r\n"), std::optional<bool>(true));
    ASSERT_TRUE(bed.loop.runUntil([&] { return second.ended; }, 30s));
    EXPECT_EQ(second.received, "playfile /music/caf\xe9 1.mp3;\r\n");
    EXPECT_EQ(second.connections, 1);
    EXPECT_TRUE(bed.Log().empty());
}

TEST(SorvexClient, AJukeboxThatDoesNotListenIsTriedSixTimesTwiceOverTwentyFourSeconds) {
    PluginTestBed bed;
    bed.state.settings.DebugLog = true;
    const std::string port = ClosedPort();
    const auto start = bed.loop.now();

    EXPECT_EQ(Send(bed, port, "play"), std::optional<bool>(false));
    EXPECT_EQ(bed.loop.now() - start, std::chrono::seconds(24));
    // Every refused connect is one error event: 6 connects per attempt, two attempts.
    const std::vector<std::string> errors = LinesHolding(bed.Log(), "SorvexWinsock_Error");
    ASSERT_EQ(errors.size(), 12u);
    EXPECT_EQ(errors[0], std::string("dkvZephra|SorvexWinsock_Error at State 9, 10061 ") +
                             forms::WinsockErrorText(forms::sckConnectionRefused));

    // Without the debug switch, or while shutting down, socket errors are not logged.
    bed.host->ClearCalls();
    bed.state.settings.DebugLog = false;
    EXPECT_EQ(Send(bed, port, "play"), std::optional<bool>(false));
    bed.state.settings.DebugLog = true;
    bed.state.ShuttingDown = true;
    EXPECT_EQ(Send(bed, port, "play"), std::optional<bool>(false));
    EXPECT_TRUE(bed.Log().empty());
}

TEST(SorvexClient, APortOutsideTheRangeIsRefusedAtOnce) {
    PluginTestBed bed;
    const auto start = bed.loop.now();
    for (const char* port : {"0", "65536", "-1", "x", ""})
        EXPECT_EQ(Send(bed, port, "play"), std::optional<bool>(false)) << port;
    EXPECT_EQ(bed.loop.now(), start);
    EXPECT_EQ(bed.Log(),
              (std::vector<std::string>{
                  "dkvZephra|ConnectSorvex refused, the command port is not a number from 1 to 65535: 127.0.0.1:0",
                  "dkvZephra|ConnectSorvex refused, the command port is not a number from 1 to 65535: 127.0.0.1:65536",
                  "dkvZephra|ConnectSorvex refused, the command port is not a number from 1 to 65535: 127.0.0.1:-1",
                  "dkvZephra|ConnectSorvex refused, the command port is not a number from 1 to 65535: 127.0.0.1:x",
                  "dkvZephra|ConnectSorvex refused, the command port is not a number from 1 to 65535: 127.0.0.1:",
              }));
}

// A jukebox that never accepts holds only its own command: a second command to another
// jukebox, given 3 s into the first one's 24 s of connects, goes out at once on its own
// connection and is not refused.
TEST(SorvexClient, ASecondCommandWhileOneIsUnderWayGoesOnItsOwnConnection) {
    PluginTestBed bed;
    QueueTimer& form = bed.state.QueueTimerForm();
    Jukebox jukebox;
    const std::string deaf = ClosedPort();
    const auto start = bed.loop.now();

    std::optional<bool> first, second;
    form.SendSorvexCommand("127.0.0.1", deaf, "one", [&](bool s) { first = s; });
    bed.loop.advance(3000ms);
    EXPECT_FALSE(first.has_value());
    form.SendSorvexCommand("127.0.0.1", jukebox.Port(), "two", [&](bool s) { second = s; });
    EXPECT_EQ(form.SorvexCommandsUnderWay(), 2u);
    ASSERT_TRUE(bed.loop.waitUntil([&] { return second.has_value(); }));
    EXPECT_TRUE(*second);
    EXPECT_LT(bed.loop.now() - start, std::chrono::seconds(5));
    ASSERT_TRUE(bed.loop.runUntil([&] { return jukebox.ended; }, 30s));
    EXPECT_EQ(jukebox.received, "two");
    EXPECT_EQ(jukebox.connections, 1);
    EXPECT_FALSE(first.has_value());

    // The first is given up on its own time, 24 s after it began.
    ASSERT_TRUE(bed.loop.waitUntil([&] { return first.has_value(); }));
    EXPECT_FALSE(*first);
    EXPECT_EQ(bed.loop.now() - start, std::chrono::seconds(24));
    EXPECT_TRUE(LinesHolding(bed.Log(), "refused").empty());
}

}  // namespace
}  // namespace zephra
