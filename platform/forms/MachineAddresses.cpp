#include "forms/MachineAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <optional>

#include "vb/CodePage.h"

namespace forms {

namespace {

constexpr const char* kLoopback = "127.0.0.1";

bool IsLoopback(in_addr address) { return (ntohl(address.s_addr) >> 24) == 127; }

std::optional<in_addr> Ipv4Literal(const std::string& host) {
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1) return std::nullopt;
    return address;
}

// An address is ours when a socket can be bound to it: the system knows its own addresses.
bool CanBind(in_addr address) {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = address;
    const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    ::close(s);
    return bound;
}

bool IsMachineName(const std::string& host) {
    if (vb::equalsFolded(host, "localhost")) return true;
    char name[HOST_NAME_MAX + 1] = {};
    return ::gethostname(name, sizeof name) == 0 && vb::equalsFolded(host, name);
}

}  // namespace

std::string OwnAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return kLoopback;
    std::string found = kLoopback;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP)) continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if (IsLoopback(address)) continue;
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &address, text, sizeof text)) {
            found = text;
            break;
        }
    }
    ::freeifaddrs(list);
    return found;
}

std::unique_ptr<NameLookup> CheckOwnAddress(const std::string& host, std::chrono::milliseconds bound,
                                            std::function<void(bool own)> answer) {
    if (host.empty()) {
        answer(false);
        return nullptr;
    }
    if (const std::optional<in_addr> address = Ipv4Literal(host)) {
        answer(CanBind(*address));
        return nullptr;
    }
    if (IsMachineName(host)) {
        answer(true);
        return nullptr;
    }
    return std::make_unique<NameLookup>(
        host, bound, [answer = std::move(answer)](const std::vector<boost::asio::ip::address_v4>& found) {
            bool own = false;
            for (const auto& address : found) {
                in_addr a{};
                a.s_addr = htonl(address.to_uint());
                own = own || CanBind(a);
            }
            answer(own);
        });
}

bool IsLoopbackAddress(const std::string& host) {
    const std::size_t first = host.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const std::string a = host.substr(first, host.find_last_not_of(" \t") + 1 - first);
    return a.rfind("127.", 0) == 0 || vb::equalsFolded(a, "localhost") || a == "::1";
}

}  // namespace forms
