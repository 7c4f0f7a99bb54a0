// The hidden form's jukebox client: one connection per command text, to the jukebox's TCP
// command port on an appliance. The jukebox takes the closing of the connection as the end
// of the command; nothing it sends is read. Each command has its connection and timers of its
// own and runs as events, so that an unreachable jukebox delays only its own command.

#include <algorithm>
#include <functional>

#include "core/LogWriter.h"
#include "core/PluginNames.h"
#include "core/PluginState.h"
#include "core/QueueTimer.h"
#include "forms/Loop.h"
#include "vb/Conversions.h"
#include "vb/Err.h"

namespace zephra {

namespace {

using zephra::kSource;
constexpr const char* kDebugSource = "dkvZephra Debug";
constexpr const char* kOpenTag = "OpenSorvexPort";
constexpr const char* kErrorAt = "SorvexWinsock_Error at State ";
constexpr const char* kBadPort = "ConnectSorvex refused, the command port is not a number from 1 to 65535: ";
constexpr const char* kBusy = "ConnectSorvex refused, another Sorvex command is being sent: ";

constexpr int32_t kRetryInterval = 2000;
constexpr int32_t kSendTimeout = 2000;
constexpr int16_t kConnectTicks = 6;
constexpr int kAttempts = 2;
constexpr int32_t kLowestPort = 1;
constexpr int32_t kHighestPort = 65535;
// Commands under way at most: each holds a socket for up to 24 s.
constexpr std::size_t kMostCommands = 64;

void Log(PluginState& state, const char* source, const std::string& text) {
    if (!vb::Try([&] { WriteLog(state.Host(), source, text); })) vb::Err().Clear();
}

// The port as a number from 1 to 65535, or 0.
int32_t CommandPort(const std::string& port) {
    const std::optional<double> number = vb::parseNumber(port);
    if (!number || *number < kLowestPort || *number > kHighestPort) return 0;
    return vb::CLng(vb::Variant(*number));
}

}  // namespace

// One command text on a connection of its own: two connect attempts of six ticks of 2 s each,
// the connect retried at every tick, then the text and the close.
class SorvexCommand {
public:
    SorvexCommand(PluginState& state, const std::string& ip, int32_t port, std::string text,
                  std::function<void(bool)> done)
        : state_(state), text_(std::move(text)), done_(std::move(done)) {
        socket_.RemoteHost = ip;
        socket_.RemotePort = port;
        socket_.OnConnect = [this] { Connected(); };
        socket_.OnSendComplete = [this] { SendComplete(); };
        socket_.OnError = [this](int32_t number, const std::string& description) { Error(number, description); };
        socket_.OnDataArrival = [](int32_t) {};  // answers are dropped with the connection
        socket_.OnClose = [] {};
        connectTimer_.Enabled(false);
        connectTimer_.OnTimer = [this] { ConnectTick(); };
        sendTimer_.Enabled(false);
        sendTimer_.OnTimer = [this] { SendComplete(); };
    }

    // The first connect attempt.
    void Start() { Attempt(); }
    bool Finished() const noexcept { return finished_; }

private:
    void Attempt() {
        connectAttempts_ = 0;
        if (!vb::Try([&] {
                socket_.Close();
                socket_.Connect();
            }))
            Log(state_, kDebugSource, kOpenTag);
        connectTimer_.Interval(kRetryInterval);
        connectTimer_.Enabled(true);
    }

    void ConnectTick() {
        ++connectAttempts_;
        if (connectAttempts_ < kConnectTicks) {
            if (!vb::Try([&] {
                    socket_.Close();
                    socket_.Connect();
                }))
                Log(state_, kDebugSource, kOpenTag);
            return;
        }
        connectTimer_.Enabled(false);
        if (++tries_ < kAttempts) return Attempt();
        Finish(false);
    }

    void Connected() {
        connectTimer_.Enabled(false);
        sendTimer_.Interval(kSendTimeout);
        sendTimer_.Enabled(true);
        if (!vb::Try([&] { socket_.SendData(text_); })) {
            vb::Err().Clear();
            SendComplete();
        }
    }

    // The text is handed over, or the send's time ran out: the connection ends the command.
    void SendComplete() {
        if (finished_) return;
        sendTimer_.Enabled(false);
        if (!vb::Try([&] { socket_.Close(); })) vb::Err().Clear();
        Finish(true);
    }

    void Error(int32_t number, const std::string& description) {
        if (state_.ShuttingDown || !state_.settings.DebugLog) return;
        Log(state_, kSource,
            kErrorAt + std::to_string(socket_.State()) + ", " + std::to_string(number) + " " + description);
    }

    void Finish(bool sent) {
        finished_ = true;
        connectTimer_.Enabled(false);
        sendTimer_.Enabled(false);
        std::function<void(bool)> done = std::move(done_);
        done_ = nullptr;
        if (done) done(sent);
    }

    PluginState& state_;
    std::string text_;
    std::function<void(bool)> done_;
    forms::TcpSocket socket_;
    forms::Timer connectTimer_;
    forms::Timer sendTimer_;
    int16_t connectAttempts_ = 0;
    int tries_ = 0;
    bool finished_ = false;
};

void QueueTimer::SendSorvexCommand(const std::string& ip, const std::string& port, const std::string& text,
                                   std::function<void(bool sent)> done) {
    const int32_t remotePort = CommandPort(port);
    if (remotePort == 0) {
        Log(state_, kSource, kBadPort + ip + ":" + port);
        return done(false);
    }
    // The commands that ended go now, outside their own events.
    std::erase_if(sorvexCommands_, [](const std::shared_ptr<SorvexCommand>& c) { return c->Finished(); });
    if (sorvexCommands_.size() >= kMostCommands) {
        Log(state_, kSource, kBusy + ip + ":" + port);
        return done(false);
    }
    auto command = std::make_shared<SorvexCommand>(state_, ip, remotePort, text, std::move(done));
    sorvexCommands_.push_back(command);
    command->Start();
}

std::size_t QueueTimer::SorvexCommandsUnderWay() const {
    return static_cast<std::size_t>(
        std::count_if(sorvexCommands_.begin(), sorvexCommands_.end(),
                      [](const std::shared_ptr<SorvexCommand>& c) { return !c->Finished(); }));
}

}  // namespace zephra
