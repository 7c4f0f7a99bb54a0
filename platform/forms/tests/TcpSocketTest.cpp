#include "forms/TcpSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "forms/ControlArray.h"
#include "forms/Timer.h"
#include "vb/Error.h"

using namespace std::chrono_literals;
using namespace forms;

namespace {

// A listening element 0 that accepts every connection request into a new element, as a
// server window with a control array does; every event is logged with its index.
struct Server {
    explicit Server(Loop& loop)
        : Socket(
              [this](TcpSocket& s, int i) {
                  s.OnConnectionRequest = [this, i](int32_t id) {
                      log.push_back(std::to_string(i) + " request");
                      if (accepting) Socket.Load(Socket.UBound() + 1).Accept(id);
                  };
                  s.OnDataArrival = [this, i](int32_t bytes) {
                      log.push_back(std::to_string(i) + " data " + std::to_string(bytes));
                  };
                  s.OnSendComplete = [this, i] {
                      log.push_back(std::to_string(i) + " sent");
                      Socket(i).Close();  // closed after every complete answer
                  };
                  s.OnClose = [this, i] { log.push_back(std::to_string(i) + " close"); };
                  s.OnError = [this, i](int32_t n, const std::string&) {
                      log.push_back(std::to_string(i) + " error " + std::to_string(n));
                  };
              },
              loop) {
        auto& listener = Socket.Load(0);
        listener.LocalIP = "127.0.0.1";
        listener.Listen();
    }
    int32_t port() { return Socket(0).LocalPort; }

    std::vector<std::string> log;
    bool accepting = true;
    ControlArray<TcpSocket> Socket;
};

// A client control whose events are logged.
struct Client {
    explicit Client(Loop& loop) : socket(loop) {
        socket.OnConnect = [this] { log.push_back("connect"); };
        socket.OnDataArrival = [this](int32_t bytes) { log.push_back("data " + std::to_string(bytes)); };
        socket.OnSendComplete = [this] { log.push_back("sent"); };
        socket.OnClose = [this] { log.push_back("close"); };
        socket.OnError = [this](int32_t n, const std::string& d) {
            log.push_back("error " + std::to_string(n) + " " + d);
        };
    }
    std::vector<std::string> log;
    TcpSocket socket;
};

void expectError(int32_t number, const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no error " << number;
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), number);
    }
}

}  // namespace

TEST(TcpSocket, ServerAcceptsIntoAControlArrayAndAnswers) {
    Loop loop(Loop::ClockKind::Manual);
    Server server(loop);
    EXPECT_EQ(server.Socket(0).State(), sckListening);
    ASSERT_NE(server.port(), 0);

    Client client(loop);
    client.socket.Connect("127.0.0.1", server.port());
    EXPECT_EQ(client.socket.State(), sckConnecting);
    ASSERT_TRUE(loop.runUntil([&] { return client.socket.State() == sckConnected && server.Socket.Exists(1); }, 30s));
    EXPECT_EQ(client.log, (std::vector<std::string>{"connect"}));
    TcpSocket& slot = server.Socket(1);
    EXPECT_EQ(slot.State(), sckConnected);
    EXPECT_EQ(slot.RemoteHostIP(), "127.0.0.1");
    EXPECT_EQ(client.socket.RemoteHostIP(), "127.0.0.1");
    EXPECT_EQ(server.Socket(0).State(), sckListening);

    // A request in two packets; the first read takes part of what is there.
    client.socket.SendData("GET /status HTTP/1.0\r\n");
    ASSERT_TRUE(loop.runUntil([&] { return slot.BytesReceived() == 22; }, 30s));
    EXPECT_EQ(slot.GetData(4), "GET ");
    EXPECT_EQ(slot.BytesReceived(), 18);
    client.socket.SendData("\r\n");
    ASSERT_TRUE(loop.runUntil([&] { return slot.BytesReceived() == 20; }, 30s));
    EXPECT_EQ(slot.GetData(), "/status HTTP/1.0\r\n\r\n");
    EXPECT_EQ(slot.GetData(), "");
    EXPECT_EQ(server.log, (std::vector<std::string>{"0 request", "1 data 22", "1 data 20"}));

    slot.Tag = "0";
    slot.SendData("HTTP/1.0 200 OK\r\n\r\nhello");
    ASSERT_TRUE(loop.runUntil([&] { return client.socket.State() == sckClosing; }, 30s));
    EXPECT_EQ(slot.State(), sckClosed);
    EXPECT_EQ(slot.Tag, "0");
    EXPECT_EQ(client.socket.GetData(), "HTTP/1.0 200 OK\r\n\r\nhello");
    EXPECT_EQ(client.log, (std::vector<std::string>{"connect", "sent", "sent", "data 24", "close"}));
    client.socket.Close();
    EXPECT_EQ(client.socket.State(), sckClosed);

    // The next connection goes to a new element; this peer closes its end.
    Client second(loop);
    second.socket.Connect("127.0.0.1", server.port());
    ASSERT_TRUE(loop.runUntil([&] { return server.Socket.Exists(2) && second.socket.State() == sckConnected; }, 30s));
    second.socket.SendData("partial");
    second.socket.Close();
    ASSERT_TRUE(loop.runUntil([&] { return server.Socket(2).State() == sckClosing; }, 30s));
    EXPECT_EQ(server.Socket(2).GetData(), "partial");  // what came before the close is kept
    server.Socket(2).Close();
    EXPECT_EQ(server.log.back(), "2 close");
    EXPECT_EQ(second.log, (std::vector<std::string>{"connect"}));  // nothing after its own Close
}

TEST(TcpSocket, ConnectionNotAcceptedDuringItsRequestIsClosed) {
    Loop loop(Loop::ClockKind::Manual);
    Server server(loop);
    server.accepting = false;
    Client client(loop);
    client.socket.Connect("127.0.0.1", server.port());
    ASSERT_TRUE(
        loop.runUntil([&] { return client.socket.State() == sckClosing || client.socket.State() == sckError; }, 30s));
    EXPECT_EQ(server.log, (std::vector<std::string>{"0 request"}));
    EXPECT_FALSE(server.Socket.Exists(1));
}

TEST(TcpSocket, RefusedConnectIsAnErrorEvent) {
    Loop loop(Loop::ClockKind::Manual);
    Client client(loop);
    client.socket.RemoteHost = "127.0.0.1";
    client.socket.RemotePort = unusedLoopbackPort();
    client.socket.Connect();
    ASSERT_TRUE(loop.runUntil([&] { return client.socket.State() == sckError; }, 30s));
    EXPECT_EQ(client.log, (std::vector<std::string>{"error 10061 Connection is forcefully rejected"}));
    expectError(40006, [&] { client.socket.SendData("play"); });
    client.socket.Close();
    EXPECT_EQ(client.socket.State(), sckClosed);
}

TEST(TcpSocket, CallsInTheWrongStateRaiseTheControlsErrors) {
    Loop loop(Loop::ClockKind::Manual);
    Server server(loop);
    TcpSocket other(loop);
    other.LocalIP = "127.0.0.1";
    other.LocalPort = server.port();
    expectError(10048, [&] { other.Listen(); });
    EXPECT_EQ(other.State(), sckClosed);
    expectError(40020, [&] { server.Socket(0).Listen(); });
    expectError(40020, [&] { server.Socket(0).Accept(1); });
    expectError(40014, [&] { other.Accept(12345); });
    expectError(40006, [&] { other.SendData("x"); });
    expectError(40014, [&] { other.Connect("127.0.0.1", 65536); });
    EXPECT_EQ(other.GetData(), "");
}

TEST(TcpSocket, ReleasedOrClosedControlsRaiseNothing) {
    Loop loop(Loop::ClockKind::Manual);
    Server server(loop);
    auto connect = [&](Client& client, int slot) {
        client.socket.Connect("127.0.0.1", server.port());
        ASSERT_TRUE(
            loop.runUntil([&] { return server.Socket.Exists(slot) && client.socket.State() == sckConnected; }, 30s));
        server.Socket(slot).OnSendComplete = nullptr;  // the server keeps these connections open
    };

    // Closed with an answer on its way.
    Client closed(loop);
    connect(closed, 1);
    server.Socket(1).SendData("unread");
    closed.socket.Close();
    loop.runUntil([] { return false; }, 20ms);
    EXPECT_EQ(closed.log, (std::vector<std::string>{"connect"}));

    // Destroyed with an answer on its way.
    auto released = std::make_unique<Client>(loop);
    connect(*released, 2);
    server.Socket(2).SendData("unread");
    released.reset();
    loop.runUntil([] { return false; }, 20ms);

    // Destroyed by its own event handler.
    Client talker(loop);
    connect(talker, 3);
    server.Socket(3).OnDataArrival = [&](int32_t) { server.Socket.Unload(3); };
    talker.socket.SendData("bye");
    ASSERT_TRUE(loop.runUntil([&] { return !server.Socket.Exists(3); }, 30s));
    ASSERT_TRUE(loop.runUntil([&] { return talker.socket.State() != sckConnected; }, 30s));
}

TEST(TcpSocket, ReceivingPausesWhileTooMuchWaitsUntaken) {
    Loop loop(Loop::ClockKind::Manual);
    Server server(loop);
    Client client(loop);
    client.socket.Connect("127.0.0.1", server.port());
    ASSERT_TRUE(loop.runUntil([&] { return server.Socket.Exists(1) && client.socket.State() == sckConnected; }, 30s));
    TcpSocket& slot = server.Socket(1);
    const std::size_t total = 24u << 20;
    std::string payload(total, 'x');
    client.socket.SendData(payload);
    ASSERT_TRUE(loop.runUntil([&] { return slot.BytesReceived() >= (1 << 20); }, 30s));
    loop.runUntil([] { return false; }, 50ms);
    EXPECT_LE(slot.BytesReceived(), (1 << 20) + 16384);
    std::size_t taken = 0;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            taken += slot.GetData().size();
            return taken == total;
        },
        20s));
    EXPECT_EQ(client.log.back(), "sent");
}

// A server that takes a connection for silent at once and hands it back to its listener, its
// request already come but not yet read: the request is not lost with the hand-back. The listener
// hears it, offers it again, and the control that takes it then reads the whole request.
TEST(TcpSocket, AConnectionHandedBackAtOnceKeepsTheRequestItSent) {
    Loop loop(Loop::ClockKind::Manual);
    std::vector<std::string> log;
    ControlArray<TcpSocket> Socket(
        [&](TcpSocket& s, int i) {
            s.OnConnectionRequest = [&, i](int32_t id) {
                TcpSocket& taker = Socket.Load(Socket.UBound() + 1);
                taker.Accept(id);
                log.push_back(std::to_string(i) + " request into " + std::to_string(Socket.UBound()));
                if (Socket.UBound() == 1) taker.HandBack(Socket(0));
            };
            s.OnDataArrival = [&, i](int32_t bytes) {
                log.push_back(std::to_string(i) + " data " + std::to_string(bytes));
            };
        },
        loop);
    TcpSocket& listener = Socket.Load(0);
    listener.LocalIP = "127.0.0.1";
    listener.HoldWhilePaused(10, 10s);
    listener.Listen();

    // The client's request is there before the server has taken the connection.
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(listener.LocalPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_EQ(::send(client, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));

    const bool read = loop.runUntil([&] { return Socket.Exists(2) && Socket(2).BytesReceived() > 0; }, 10s);
    ::close(client);
    ASSERT_TRUE(read) << ::testing::PrintToString(log);
    EXPECT_EQ(Socket(2).GetData(), request);
    EXPECT_EQ(log, (std::vector<std::string>{"0 request into 1", "0 request into 2", "2 data 18"}));
}

TEST(TcpSocket, JukeboxStyleCommandUnderTheManualClock) {
    Loop loop(Loop::ClockKind::Manual);
    Server server(loop);
    Client client(loop);
    Timer connectTimer(loop);
    connectTimer.Enabled(false);
    connectTimer.OnTimer = [&] { connectTimer.Enabled(false); };
    connectTimer.Interval(2000);
    connectTimer.Enabled(true);
    client.socket.Connect("127.0.0.1", server.port());
    // Waiting in loop time while the connect is under way lets it finish before the timer.
    loop.waitUntil([&] { return !connectTimer.Enabled() || client.socket.State() == sckConnected; });
    ASSERT_EQ(client.socket.State(), sckConnected);
    EXPECT_TRUE(connectTimer.Enabled());
    connectTimer.Enabled(false);

    bool sent = false;
    client.socket.OnSendComplete = [&] {
        sent = true;
        client.socket.Close();
    };
    client.socket.SendData("play");
    loop.waitUntil([&] { return sent; });
    ASSERT_TRUE(loop.runUntil([&] { return server.Socket.Exists(1) && server.Socket(1).State() == sckClosing; }, 30s));
    EXPECT_EQ(server.Socket(1).GetData(), "play");
}

// A paused listener that holds eight: clients that connect in a burst and have not sent yet are
// kept however long they wait, while no more than eight are held; a ninth makes the oldest silent
// one go, though in its first second, and one that has sent something is never closed for a
// newcomer.
TEST(TcpSocket, APausedListenerClosesASilentConnectionOnlyForANewcomerBeyondItsLimit) {
    Loop loop(Loop::ClockKind::Manual);
    ControlArray<TcpSocket> Socket([](TcpSocket&, int) {}, loop);
    TcpSocket& listener = Socket.Load(0);
    listener.LocalIP = "127.0.0.1";
    listener.HoldWhilePaused(8, 10s);
    listener.Listen();
    listener.PauseAccepting(true);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(listener.LocalPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> clients;
    auto connectOne = [&] {
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        clients.push_back(client);
    };
    // Closed by the listener: the peer reads the end of the stream.
    auto closedByServer = [&](std::size_t i) {
        pollfd p{clients[i], POLLIN, 0};
        char c;
        return ::poll(&p, 1, 0) == 1 && ::recv(clients[i], &c, 1, MSG_DONTWAIT) == 0;
    };

    // Six at once, then, seconds later, two more: all held, none closed.
    for (int i = 0; i < 6; ++i) connectOne();
    ASSERT_TRUE(loop.runUntil([&] { return listener.HeldCount() == 6; }, 10s)) << listener.HeldCount();
    loop.advance(3000ms);
    for (int i = 0; i < 2; ++i) connectOne();
    ASSERT_TRUE(loop.runUntil([&] { return listener.HeldCount() == 8; }, 10s)) << listener.HeldCount();
    loop.runUntil([] { return false; }, 100ms);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_FALSE(closedByServer(i)) << i;

    // The oldest sends its request; a ninth, past eight: the oldest silent one goes.
    ASSERT_EQ(::send(clients[0], "GET", 3, MSG_NOSIGNAL), 3);
    ASSERT_TRUE(loop.runUntil([&] { return listener.HeardWaiting(); }, 10s));
    connectOne();
    ASSERT_TRUE(loop.runUntil([&] { return closedByServer(1); }, 10s));
    EXPECT_EQ(listener.HeldCount(), 8u);
    EXPECT_FALSE(closedByServer(0));

    // One leaves of itself; a second on, a newcomer is held beside the others, none closed.
    ::close(clients[8]);
    clients[8] = -1;
    ASSERT_TRUE(loop.runUntil([&] { return listener.HeldCount() == 7; }, 10s)) << listener.HeldCount();
    loop.advance(1000ms);
    connectOne();
    ASSERT_TRUE(loop.runUntil([&] { return listener.HeldCount() == 8; }, 10s)) << listener.HeldCount();
    loop.runUntil([] { return false; }, 100ms);
    EXPECT_EQ(listener.HeldCount(), 8u);
    for (std::size_t i = 2; i <= 7; ++i) EXPECT_FALSE(closedByServer(i)) << i;
    EXPECT_FALSE(closedByServer(0));
    for (int client : clients)
        if (client >= 0) ::close(client);
}
