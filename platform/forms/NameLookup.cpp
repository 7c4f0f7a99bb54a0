#include "forms/NameLookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <optional>

#include "forms/detail/Addresses.h"

namespace forms {

using boost::asio::ip::address_v4;
using Found = std::vector<address_v4>;

namespace {

Found LookUpNow(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    Found found;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return found;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family != AF_INET) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        const address_v4 address(ntohl(in->sin_addr.s_addr));
        if (std::find(found.begin(), found.end(), address) == found.end()) found.push_back(address);
    }
    ::freeaddrinfo(list);
    return found;
}

// What needs no lookup: a numeric address, or nothing to look up.
std::optional<Found> KnownNow(const std::string& host) {
    if (auto numeric = detail::numericAddress(host)) return numeric->is_v4() ? Found{numeric->to_v4()} : Found{};
    if (host.empty()) return Found{};
    return std::nullopt;
}

}  // namespace

NameLookup::NameLookup(const std::string& host, std::chrono::milliseconds bound, Answer answer, Loop& loop) {
    if (std::optional<Found> now = KnownNow(host)) {
        // Answered as an event all the same; a fallback of `now` with no work to wait for.
        call_ = std::make_unique<OffLoop>(std::function<Found()>([now] { return *now; }), bound, *now,
                                          std::function<void(const Found&)>(std::move(answer)), loop);
        return;
    }
    call_ = std::make_unique<OffLoop>(std::function<Found()>([host] { return LookUpNow(host); }), bound, Found{},
                                      std::function<void(const Found&)>(std::move(answer)), loop);
}

NameLookup::~NameLookup() = default;

bool NameLookup::pending() const { return call_->pending(); }

}  // namespace forms
