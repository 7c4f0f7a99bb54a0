#pragma once
// This machine's own IPv4 addresses, as the socket controls' users need them: the address a
// first run gives appliances to fetch from, and whether a configured address is one of ours.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "forms/NameLookup.h"

namespace forms {

// The first IPv4 address of an interface that is up and outside 127.0.0.0/8; "127.0.0.1"
// when there is none.
std::string OwnAddress();

// Whether `host` names this machine: an IPv4 address a socket here can be bound to (any of
// 127.0.0.0/8 among them), "localhost", this machine's name, or a name that resolves to one
// of those addresses. `answer` runs on the loop: at once (inside the call) when no lookup is
// needed, else when the name is found, which is looked up off the loop for at most `bound`
// (a name not found by then is not ours). The lookup is returned (none when answered at
// once); dropping it cancels the answer.
std::unique_ptr<NameLookup> CheckOwnAddress(const std::string& host, std::chrono::milliseconds bound,
                                            std::function<void(bool own)> answer);

// True when `host` is a loopback address, which only this machine reaches: 127.0.0.0/8 (as
// written, "127." first), "localhost" or "::1", without regard to case or surrounding blanks.
bool IsLoopbackAddress(const std::string& host);

}  // namespace forms
