#include "forms/UdpSocket.h"

#include "forms/PortNotes.h"

#include <array>
#include <list>

#include <boost/asio/ip/udp.hpp>

#include "forms/detail/Addresses.h"
#include "forms/detail/LoopInternals.h"
#include "forms/detail/SocketErrors.h"
#include "forms/NameLookup.h"

namespace forms {

namespace asio = boost::asio;
using udp = asio::ip::udp;
using boost::system::error_code;

namespace {

// The largest datagram UDP carries.
constexpr std::size_t kMaxDatagram = 65536;
// Datagrams waiting for their host name at most, and how long a name may take.
constexpr std::size_t kMostAwaitingNames = 64;
constexpr std::chrono::milliseconds kDatagramLookupBound{10000};

// Errors that an earlier datagram's answer leaves on a socket; receiving goes on.
bool passing(const error_code& ec) {
    return ec == asio::error::connection_refused || ec == asio::error::connection_reset ||
           ec == asio::error::host_unreachable || ec == asio::error::network_unreachable ||
           ec == asio::error::message_size;
}

}  // namespace

struct UdpSocket::Impl : std::enable_shared_from_this<Impl> {
    Impl(Loop& loop, UdpSocket* owner) : loop(loop), owner(owner), socket(detail::io(loop)) {}

    Loop& loop;
    UdpSocket* owner;  // none once the control is destroyed
    std::uint64_t generation = 0;
    udp::socket socket;
    udp::endpoint sender;
    std::array<char, kMaxDatagram> buffer{};
    std::list<std::unique_ptr<NameLookup>> awaitingNames;  // datagrams sent once their host is found

    void close() {
        ++generation;
        awaitingNames.clear();
        error_code ignored;
        socket.close(ignored);
    }

    void raiseError(int32_t number) {
        if (!owner) return;
        vb::Error error = detail::winsockError(number);
        detail::raise(loop, owner->OnError, error.number(), error.description());
    }

    void sendNow(const udp::endpoint& to, std::string_view datagram) {
        error_code ec;
        socket.send_to(asio::buffer(datagram.data(), datagram.size()), to, 0, ec);
        if (ec) throw detail::winsockError(ec);
    }

    // A datagram for a host name goes once the name is found off the loop; an unknown name then
    // raises the error event, as the caller has gone on meanwhile.
    void sendWhenFound(const std::string& host, unsigned short port, std::string datagram) {
        if (awaitingNames.size() >= kMostAwaitingNames) throw detail::winsockError(sckHostNotFound);
        auto at = awaitingNames.insert(awaitingNames.end(), nullptr);
        *at = std::make_unique<NameLookup>(
            host, kDatagramLookupBound,
            [self = shared_from_this(), at, port, datagram = std::move(datagram),
             gen = generation](const std::vector<asio::ip::address_v4>& found) {
                if (self->generation != gen) return;
                std::unique_ptr<NameLookup> done = std::move(*at);
                self->awaitingNames.erase(at);
                if (found.empty()) return self->raiseError(sckHostNotFound);
                try {
                    self->sendNow(udp::endpoint(found.front(), port), datagram);
                } catch (const vb::Error& e) {
                    if (self->owner) detail::raise(self->loop, self->owner->OnError, e.number(), e.description());
                }
            },
            loop);
    }

    void bind(const std::string& localIP, unsigned short port, int32_t& boundPort) {
        asio::ip::address address = asio::ip::address_v4::any();
        if (!localIP.empty()) {
            auto numeric = detail::numericAddress(localIP);
            if (!numeric) throw detail::winsockError(sckAddressNotAvailable);
            address = *numeric;
        }
        udp::endpoint endpoint(address, port);
        error_code ec;
        socket.open(endpoint.protocol(), ec);
        // As the control does, datagrams may go to a broadcast address.
        if (!ec) socket.set_option(udp::socket::broadcast(true), ec);
        if (!ec) socket.bind(endpoint, ec);
        if (ec) {
            close();
            throw detail::winsockError(ec);
        }
        boundPort = socket.local_endpoint().port();
        receive();
    }

    void receive() {
        socket.async_receive_from(
            asio::buffer(buffer), sender,
            [self = shared_from_this(), gen = generation](const error_code& ec, std::size_t n) {
                if (self->generation != gen) return;
                if (ec && !passing(ec)) {
                    auto failure = detail::winsockFailure(ec);
                    if (self->owner)
                        detail::raise(self->loop, self->owner->OnError, failure.number, failure.description);
                    return;
                }
                if (ec) return self->receive();
                Datagram datagram{std::string(self->buffer.data(), n), self->sender.address().to_string(),
                                  self->sender.port()};
                self->receive();  // may complete at once into the buffer: the datagram was copied first
                if (self->owner) detail::raise(self->loop, self->owner->OnDataArrival, datagram);
            });
    }
};

UdpSocket::UdpSocket(Loop& loop) : impl_(std::make_shared<Impl>(loop, this)) {}

UdpSocket::~UdpSocket() {
    impl_->owner = nullptr;
    impl_->close();
}

int UdpSocket::State() const { return impl_->socket.is_open() ? sckOpen : sckClosed; }

void UdpSocket::Bind() { Bind(LocalPort); }

void UdpSocket::Bind(int32_t localPort, const std::string& localIP) {
    if (State() != sckClosed) throw detail::winsockError(sckInvalidOp);
    try {
        impl_->bind(localIP, detail::portNumber(localPort), LocalPort);
    } catch (const std::exception& e) {
        NotePort({"UDP", localIP, localPort, Purpose, e.what()});
        throw;
    }
    NotePort({"UDP", localIP, LocalPort, Purpose, {}});
}

void UdpSocket::SendData(std::string_view datagram) {
    const unsigned short port = detail::portNumber(RemotePort);
    const std::optional<asio::ip::address> address = detail::numericAddress(RemoteHost);
    if (!address && RemoteHost.empty()) throw detail::winsockError(sckHostNotFound);
    if (State() == sckClosed) impl_->bind({}, 0, LocalPort);  // a port to send from: not noted
    if (address) impl_->sendNow(udp::endpoint(*address, port), datagram);
    else impl_->sendWhenFound(RemoteHost, port, std::string(datagram));
}

void UdpSocket::Close() { impl_->close(); }

}  // namespace forms
