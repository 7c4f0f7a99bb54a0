#pragma once
// A host name's IPv4 addresses, looked up off the loop (OffLoop.h): the system's lookup runs
// on a thread of its own and the answer comes back as an event on the loop that asked, so that
// a slow or silent name server holds only the work that needs that name. Each lookup is its
// own and bounded: at its deadline it answers with no address. Dropping the lookup cancels
// it: it answers nothing after that. A numeric address or an empty text is answered as an
// event too, never inside the constructor.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/ip/address_v4.hpp>

#include "forms/Loop.h"
#include "forms/OffLoop.h"

namespace forms {

class NameLookup {
public:
    // The addresses found, in the system's order; none when the name is unknown, the lookup
    // failed or its deadline passed.
    using Answer = std::function<void(const std::vector<boost::asio::ip::address_v4>& found)>;

    // Starts looking `host` up; `answer` runs once on `loop`, at the latest when `bound` of
    // the loop's time has passed.
    NameLookup(const std::string& host, std::chrono::milliseconds bound, Answer answer, Loop& loop = Loop::current());
    ~NameLookup();  // cancels a lookup still under way
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    // True until the answer has run (or the lookup was cancelled).
    bool pending() const;

private:
    std::unique_ptr<OffLoop> call_;
};

}  // namespace forms
