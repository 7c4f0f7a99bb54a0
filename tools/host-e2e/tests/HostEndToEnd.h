#pragma once
// For the end-to-end tests of the host program with the real plug-in library: two stand-in
// appliances, "kitchen" on 127.0.0.2 and "hall" on 127.0.0.3, logging to a file; and an
// application folder whose plug-in settings name them, so that zephra-host drives them over
// loopback as HomeSeer would drive real appliances.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "simkit/testing/ChildProcess.h"
#include "simkit/testing/ReservedPort.h"
#include "windows/testing/TempAppFolder.h"

namespace host_e2e {

using Lines = std::vector<std::string>;
constexpr std::chrono::seconds kWait{20};

// The sanitizer build keeps freed memory in quarantine (256 MB by default) before it reuses it:
// a bound on a host's memory growth widens by that much there.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kQuarantineKib = 256 * 1024;
#else
constexpr long kQuarantineKib = 0;
#endif

// The two appliances of appliance-sim, read up to its "ready" line; `more`: further options
// (fault modes such as {"--slow", "hall=1500"}).
class Appliances {
public:
    explicit Appliances(const std::filesystem::path& log, const std::vector<std::string>& more = {});

    // "127.0.0.2:port" of an appliance's pages.
    std::string http(const std::string& name) const { return sockets_.at(name); }
    // "127.0.0.2:port" of an appliance's UDP client (with {"--udp-server", ...} among the options).
    std::string udp(const std::string& name) const { return udpSockets_.at(name); }
    // The log lines of one appliance so far, without their times ("/led.shtml?t1 ok topled=on").
    Lines lines(const std::string& name) const;
    // Waits until the appliance's log holds `count` lines that contain `text`; false at time-out.
    bool waitFor(const std::string& name, const std::string& text, std::size_t count = 1,
                 std::chrono::milliseconds timeout = kWait) const;
    // The appliance's log lines that contain `text`.
    Lines matching(const std::string& name, const std::string& text) const;
    // Sends a request of the control page ("/sim/silent?name=hall&on=1"); true when it answered
    // "ok". Needs {"--control", "127.0.0.1:0"} among the options.
    bool control(const std::string& target) const;

private:
    std::filesystem::path log_;
    simkit::testing::ChildProcess process_;
    std::map<std::string, std::string> sockets_;
    std::map<std::string, std::string> udpSockets_;
    std::string control_;
};

// An application folder for zephra-host: the host's settings with a reserved web port, the
// plug-in's settings with the appliances (and `more` lines of section "Zephra Utilities"),
// and a registry of its own whose UDP server takes any free port.
class HostFolder {
public:
    // `names`: lines of section "Zephra Names" after the key, e.g. {"Kitchen,,A3,B4", "Hall"}
    // for the kitchen and the hall in that order (and a third for "den", an appliance given to
    // appliance-sim as {"--appliance", "den=127.0.0.4:0"}).
    HostFolder(const Appliances& appliances, const Lines& names, const Lines& more = {});
    ~HostFolder();

    const std::filesystem::path& path() const { return app_.path(); }
    std::filesystem::path write(const std::string& relative, const std::string& text) const {
        return app_.write(relative, text);
    }
    std::string read(const std::string& relative) const { return app_.read(relative); }
    int webPort() const { return webPort_.port(); }
    // The arguments of zephra-host for this folder, before `more`.
    std::vector<std::string> args(const std::vector<std::string>& more = {}) const;
    // The host's log so far.
    std::string log() const { return read("Data/zephra-host.log"); }

private:
    windows::testing::TempAppFolder app_;
    simkit::testing::ReservedPort webPort_;
    std::optional<std::string> previousConfigHome_;
};

// Room for `wanted` open files in this process, whatever the soft limit was (for crowds of
// sockets), as far as the hard limit allows; false when it allows less.
bool raiseOpenFileLimit(rlim_t wanted);

// True when `text` holds `part`.
inline bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The value zephra-host prints for `expression` (read as "= <value>"); "(no answer)" when none comes.
std::string Value(simkit::testing::ChildProcess& host, const std::string& expression);
// A call on the host's phone line 1 from 555-123-4567 ("WIRELESS CALLER"), handed to the plug-in by
// host statements; the caller's name as the plug-in logs it, "(no answer)" when the statements do
// not end, "(not logged)" when no name is logged. `mark` tells this call's answer from earlier ones.
std::string CallerNameLogged(simkit::testing::ChildProcess& host, const HostFolder& folder,
                             const std::string& mark = "done");
// The lines of `log` that hold `text`.
Lines LogLines(const std::string& log, const std::string& text);
// The sum of the counts of the refusal lines of `log` that hold `text` ("; N refused since the
// last such line").
int Refusals(const std::string& log, const std::string& text);
// Waits (up to 40 s) until the host log's refusal lines holding `text` count `refused`; the count reached.
int WaitForRefusals(const HostFolder& folder, const std::string& text, int refused);

// The numbers of the processes whose parent is `parent`.
std::vector<int> childrenOf(int parent);
// True when a TCP connection to 127.0.0.1:port is accepted.
bool accepts(int port);
// Sends `request` to 127.0.0.1:port and returns the whole answer, read until the server closes
// the connection or `ceiling` passes without data; empty when nothing accepts it.
std::string answerTo(int port, const std::string& request, std::chrono::seconds ceiling = kWait);

// In a user namespace this process has just entered: maps its user and group to themselves, so
// that it may mount or set up its network there; false when the system refuses.
bool MapOwnUser(uid_t uid, gid_t gid);

// In a network namespace this process has just entered: brings its loopback up; false when the
// system refuses.
bool LoopbackUp();

}  // namespace host_e2e
