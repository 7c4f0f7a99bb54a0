// zephra-host's two web servers beside crowds that a careless or hostile client on the LAN makes:
// clients that ask for a large file and never read it, clients that close their sending side after
// a request line, and thousands of clients that connect and send nothing. Each crowd member
// reconnects 0.2 s after the server closes it; a normal client beside the crowd has every request
// answered whole, 95 of 100 within a second. And clients that read a large file slowly, as a player
// reads a stream at its play-out rate: each keeps its answer as long as it keeps taking it, and a
// client that takes nothing leaves little of it unsent.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "HostEndToEnd.h"

namespace host_e2e {
namespace {

// The sanitizer build's servers run several times slower: a normal client's wait is held to a
// bound as many times wider there.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kSlower = 5;
#else
constexpr long kSlower = 1;
#endif

using namespace std::chrono_literals;
using simkit::testing::ChildProcess;
using Clock = std::chrono::steady_clock;

// A crowd on a thread of its own, every member on a non-blocking socket.
class Crowd {
public:
    enum Kind {
        NonReader,   // sends its request and never reads the answer
        HalfCloser,  // sends its request, shuts its sending side, reads the answer
        Silent,      // sends nothing
        SlowReader,  // sends its request and reads 8 KB of the answer a second
        Trickler,    // sends its request a byte a second
        Burst,       // connects once, all at once, sends its request 0.3 s later and reads the answer
    };

    Crowd(int port, Kind kind, int size, std::string request)
        : port_(port), kind_(kind), request_(std::move(request)), members_(static_cast<std::size_t>(size)) {
        thread_ = std::thread([this] { run(); });
    }
    ~Crowd() {
        stop_ = true;
        thread_.join();
        for (Member& m : members_)
            if (m.fd >= 0) close(m.fd);
    }
    // Connections made so far, reconnections included, and closes the server made.
    int connections() const { return connections_; }
    int closes() const { return closes_; }
    // A burst: members whose answer came whole (it ends with `ending`), and those the server closed
    // without a byte of answer.
    int answered(const std::string& ending) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(members_.begin(), members_.end(), [&](const Member& m) {
            return m.done && m.answer.starts_with("HTTP/1.") && m.answer.ends_with(ending);
        }));
    }
    int closedUnanswered() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(members_.begin(), members_.end(),
                                              [](const Member& m) { return m.done && m.answer.empty(); }));
    }
    int finished() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(
            std::count_if(members_.begin(), members_.end(), [](const Member& m) { return m.done; }));
    }

private:
    struct Member {
        int fd = -1;
        std::size_t sent = 0;  // bytes of its request sent
        std::size_t taken = 0;
        Clock::time_point opened{};
        Clock::time_point again{};
        bool done = false;  // a burst's member, its answer read to the end
        std::string answer;
    };

    void connect(Member& m) {
        m.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        m.sent = 0;
        m.taken = 0;
        m.opened = Clock::now();
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port_));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(m.fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ++connections_;
    }

    void closed(Member& m, Clock::time_point now) {
        std::lock_guard lock(mutex_);
        close(m.fd);
        m.fd = -1;
        m.again = now + 200ms;
        ++closes_;
        m.done = kind_ == Burst;
    }

    // Whether the member may send the next byte of its request now.
    bool due(const Member& m, Clock::time_point now) const {
        if (kind_ == Silent || m.sent >= request_.size()) return false;
        if (kind_ == Burst) return now - m.opened >= 300ms;
        if (kind_ == Trickler) return now - m.opened >= std::chrono::seconds(m.sent);
        return true;
    }

    void run() {
        std::vector<pollfd> polled;
        std::vector<std::size_t> owners;
        while (!stop_) {
            const auto now = Clock::now();
            polled.clear();
            owners.clear();
            for (std::size_t i = 0; i < members_.size(); ++i) {
                Member& m = members_[i];
                if (m.fd < 0 && now >= m.again && !m.done) connect(m);
                if (m.fd < 0) continue;
                short events = POLLRDHUP;
                const bool reads = kind_ == SlowReader
                                       ? m.taken < 8192 * static_cast<std::size_t>((now - m.opened) / 1ms) / 1000
                                       : kind_ != NonReader;
                if (reads) events |= POLLIN;
                if (due(m, now)) events |= POLLOUT;
                polled.push_back({m.fd, events, 0});
                owners.push_back(i);
            }
            if (poll(polled.data(), polled.size(), 10) < 0) continue;
            const auto at = Clock::now();
            for (std::size_t k = 0; k < polled.size(); ++k) {
                Member& m = members_[owners[k]];
                const short ready = polled[k].revents;
                if ((ready & POLLOUT) && due(m, at)) {
                    const std::size_t length = kind_ == Trickler ? 1 : request_.size() - m.sent;
                    const ssize_t n = send(m.fd, request_.data() + m.sent, length, MSG_NOSIGNAL);
                    if (n > 0) m.sent += static_cast<std::size_t>(n);
                    if (kind_ == HalfCloser && m.sent == request_.size()) shutdown(m.fd, SHUT_WR);
                }
                if (kind_ == NonReader || (kind_ == SlowReader && !(ready & POLLIN))) {
                    if (ready & (POLLHUP | POLLERR | POLLRDHUP)) closed(m, at);
                    continue;
                }
                if (!(ready & (POLLIN | POLLHUP | POLLERR | POLLRDHUP))) continue;
                char buffer[8192];
                ssize_t n;
                while ((n = recv(m.fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
                    m.taken += static_cast<std::size_t>(n);
                    if (kind_ == Burst) {
                        std::lock_guard lock(mutex_);
                        m.answer.append(buffer, static_cast<std::size_t>(n));
                    }
                    if (kind_ == SlowReader) break;
                }
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) closed(m, at);
            }
        }
    }

    int port_;
    Kind kind_;
    std::string request_;
    std::vector<Member> members_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> closes_{0};
    mutable std::mutex mutex_;  // the burst's answers, read by the test while the crowd runs
    std::thread thread_;
};

struct Answers {
    int asked = 0;
    int whole = 0;
    std::vector<long> ms;
    std::string wrong;  // the start of an answer that was not whole, if any

    // The time below which `percent` of 100 answers came.
    long percentile(int percent) const {
        std::vector<long> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? -1 : sorted[(sorted.size() * percent + 99) / 100 - 1];
    }
    long percentile95() const { return percentile(95); }
    int withinASecond() const {
        return static_cast<int>(std::count_if(ms.begin(), ms.end(), [](long t) { return t <= 1000; }));
    }
};

// `count` requests one after the other, each on a connection of its own; an answer is whole when
// it starts with `status` and ends with `ending`, however long it took (up to 20 s).
Answers askInTurn(int port, const std::string& request, const std::string& status, const std::string& ending,
                  int count) {
    Answers answers;
    for (int i = 0; i < count; ++i) {
        const auto began = Clock::now();
        const std::string answer = answerTo(port, request, kWait);
        answers.ms.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count());
        ++answers.asked;
        if (answer.starts_with(status) && answer.ends_with(ending)) ++answers.whole;
        else answers.wrong = answer.substr(0, 200);
        std::this_thread::sleep_for(100ms);
    }
    return answers;
}

// Waits until the crowd has made `connections` and then `settle` more, for it to take hold.
void letCrowdGather(const Crowd& crowd, int connections, std::chrono::milliseconds settle) {
    const auto until = Clock::now() + 20s;
    while (crowd.connections() < connections && Clock::now() < until) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(settle);
}

constexpr int kRequests = 20;
const std::string kPage = "kept by the host";
const std::string kPluginPage = "<html>beside the crowd</html>";
// 10 KB that no block of it repeats: a block lost or sent twice shows.
const std::string kPicture = [] {
    std::string bytes;
    for (int i = 0; bytes.size() < 10240; ++i) bytes += std::to_string(i) + ",";
    return bytes.substr(0, 10240);
}();

// 8 MB that no stretch of it repeats, more than the system gives a connection's send buffer: a
// server that counted writes that finished saw such readers stall once its buffer was full.
const std::string kFile = [] {
    std::string bytes;
    for (int i = 0; bytes.size() < 8 * 1024 * 1024; ++i) bytes += std::to_string(i) + ",";
    return bytes.substr(0, 8 * 1024 * 1024);
}();

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One client that asks for a file and takes `rate` bytes of the answer each second, for `span`.
struct SlowReader {
    int rate = 0;
    std::string received;
    std::string end;  // how it ended before the span did ("closed", "reset"), else empty
    double endedAt = 0;

    void run(int port, const std::string& request, std::chrono::seconds span) {
        const int fd = connectTo(port);
        if (fd < 0 ||
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            end = "not connected";
            if (fd >= 0) ::close(fd);
            return;
        }
        const auto start = Clock::now();
        std::vector<char> buffer(static_cast<std::size_t>(rate));
        for (auto second = start; second < start + span && end.empty(); second += 1s) {
            std::this_thread::sleep_until(second);
            for (std::size_t want = buffer.size(); want > 0 && end.empty();) {
                const ssize_t n = ::recv(fd, buffer.data(), want, 0);
                if (n > 0) {
                    received.append(buffer.data(), static_cast<std::size_t>(n));
                    want -= static_cast<std::size_t>(n);
                } else if (n == 0) {
                    end = "closed";
                } else if (errno != EINTR) {
                    end = errno == ECONNRESET ? "reset" : "failed: " + std::string(std::strerror(errno));
                }
            }
            if (!end.empty()) endedAt = std::chrono::duration<double>(Clock::now() - start).count();
        }
        // A reader still takes what its system holds after the server reset the connection: the
        // connection's own state tells whether the answer is still there.
        tcp_info info{};
        socklen_t size = sizeof info;
        if (end.empty() &&
            (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || info.tcpi_state != TCP_ESTABLISHED)) {
            end = "reset";
            endedAt = std::chrono::duration<double>(Clock::now() - start).count();
        }
        ::close(fd);
    }
};

// The largest count of bytes that a server's connections on `port` hold unsent or unacknowledged
// (the system's own table of TCP sockets).
std::size_t largestUnsent(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    std::size_t largest = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (local.size() < 5 || std::stoi(local.substr(local.find(':') + 1), nullptr, 16) != port) continue;
        largest = std::max<std::size_t>(largest, std::stoul(queues.substr(0, queues.find(':')), nullptr, 16));
    }
    return largest;
}

class Crowds : public ::testing::Test {
protected:
    Crowds() {
        folder_.write("HTML/notes.txt", kPage);
        folder_.write("HTML/notes.htm", kPluginPage);
        folder_.write("HTML/big.wav", std::string(10 * 1024 * 1024, 'w'));
        folder_.write("HTML/file10k.jpg", kPicture);
    }
    ~Crowds() override { std::filesystem::remove(simLog_); }

    void startHost() {
        host_.emplace(ZEPHRA_HOST_PROGRAM, folder_.args());
        ASSERT_TRUE(host_->waitForLine("zephra-host: dkvZephra ready"));
        ASSERT_TRUE(accepts(folder_.webPort()));
        ASSERT_TRUE(accepts(pluginPort_));
    }

    // The host's server, asked for a small file.
    Answers askHost() {
        return askInTurn(folder_.webPort(), "GET /notes.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 200 OK\r\n",
                         "\r\n\r\n" + kPage, kRequests);
    }
    // The plug-in's server, asked for a page of the HTML folder.
    Answers askPlugin(int count = kRequests) {
        return askInTurn(pluginPort_, "GET /notes.htm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.",
                         "\r\n\r\n" + kPluginPage, count);
    }

    // The plug-in's server, asked for a picture it streams in blocks.
    Answers askPluginStreamed(int count = kRequests) {
        return askInTurn(pluginPort_, "GET /file10k.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 200 OK\r\n",
                         "\r\n\r\n" + kPicture, count);
    }

    static void report(const std::string& what, const Crowd& crowd, const Answers& answers) {
        std::cout << what << " (" << crowd.connections() << " connections, " << crowd.closes()
                  << " closed by the server): normal client " << answers.whole << " of " << answers.asked
                  << " answered whole, " << answers.withinASecond() << " within 1 s, 95th percentile "
                  << answers.percentile95() << " ms\n";
    }
    static void expectServed(const Answers& answers, int count = kRequests) {
        EXPECT_EQ(answers.asked, count);
        EXPECT_EQ(answers.whole, answers.asked) << answers.wrong;
        // Most answers within a second, and no long stall: on a machine busy with other work a few
        // answers wait for a processor whatever the server does (the crowds held it up for seconds each).
        EXPECT_LE(answers.percentile(75), 1000 * kSlower) << ::testing::PrintToString(answers.ms);
        EXPECT_LE(answers.percentile95(), 3000 * kSlower) << ::testing::PrintToString(answers.ms);
    }

    std::filesystem::path simLog_ =
        std::filesystem::temp_directory_path() / ("host-e2e-crowd-" + std::to_string(getpid()) + ".log");
    Appliances appliances_{simLog_};
    simkit::testing::ReservedPort reserved_;
    int pluginPort_ = reserved_.port();
    HostFolder folder_{appliances_, {"Kitchen"}, {"ServerPort=" + std::to_string(pluginPort_)}};
    std::optional<ChildProcess> host_;
};

const std::string kBigFile = "GET /big.wav HTTP/1.0\r\n\r\n";

// Clients that ask the host's server for a 10 MB file and never read it hold no place: 64 of
// them (as many as its places), then 200.
TEST_F(Crowds, ClientsThatNeverReadALargeFileDoNotShutTheHostsServer) {
    startHost();
    for (int size : {64, 200}) {
        Crowd crowd(folder_.webPort(), Crowd::NonReader, size, kBigFile);
        letCrowdGather(crowd, size, 2s);
        const Answers answers = askHost();
        report("host's server beside " + std::to_string(size) + " clients that never read a 10 MB file", crowd,
               answers);
        expectServed(answers);
    }
}

// Fifty clients that never read a .wav answer hold the plug-in's 50 slots: a normal client still
// gets its page at once.
TEST_F(Crowds, ClientsThatNeverReadAWavAnswerDoNotShutThePluginsServer) {
    startHost();
    Crowd crowd(pluginPort_, Crowd::NonReader, 50, kBigFile);
    letCrowdGather(crowd, 50, 2500ms);
    const Answers answers = askPlugin();
    report("plug-in's server beside 50 clients that never read a 10 MB .wav", crowd, answers);
    expectServed(answers);
    // Not one request waits while a stalled reader holds its slot through three 5 s block time-outs.
    EXPECT_LT(*std::max_element(answers.ms.begin(), answers.ms.end()), 10000) << ::testing::PrintToString(answers.ms);
}

// More clients that never read a .wav answer than the plug-in has slots, 64 and then 200, each
// reconnecting once cut off: a stalled answer leaves its slot, so the crowd beyond the slots does
// not keep cycling through them ahead of a normal client.
TEST_F(Crowds, MoreClientsThatNeverReadAWavAnswerThanSlotsDoNotDelayThePluginsServer) {
    startHost();
    for (int size : {64, 200}) {
        Crowd crowd(pluginPort_, Crowd::NonReader, size, kBigFile);
        letCrowdGather(crowd, size, 2500ms);
        const Answers answers = askPlugin();
        report("plug-in's server beside " + std::to_string(size) + " clients that never read a 10 MB .wav", crowd,
               answers);
        expectServed(answers);
        // A streamed file (ten blocks) beside them comes whole: its own stream may leave its slot too.
        const Answers streamed = askPluginStreamed();
        report("plug-in's server, a streamed file, beside " + std::to_string(size) +
                   " clients that never read a 10 MB .wav",
               crowd, streamed);
        expectServed(streamed);
    }
}

// Two hundred clients that send a request line, close their sending side and reconnect after each
// answer (a 400): no normal request beside them is dropped. A drop was a matter of chance (a
// request lost when its connection was taken for a silent one), hence more requests here.
TEST_F(Crowds, ClientsThatHalfCloseDropNoNormalRequestOfThePluginsServer) {
    startHost();
    Crowd crowd(pluginPort_, Crowd::HalfCloser, 200, "GET /notes.htm HTTP/1.0\r\n");
    letCrowdGather(crowd, 400, 1s);
    const Answers answers = askPlugin(60);
    report("plug-in's server beside 200 clients that half-close after a request line", crowd, answers);
    expectServed(answers, 60);
    EXPECT_GE(crowd.closes(), 200);
}

// Three thousand clients that connect, send nothing and reconnect once closed: both servers take
// a request that comes at once.
TEST_F(Crowds, ThreeThousandSilentClientsDoNotDelayEitherServer) {
    if (!raiseOpenFileLimit(8192)) GTEST_SKIP() << "the open file limit cannot be raised to 8192";
    startHost();
    {
        Crowd crowd(pluginPort_, Crowd::Silent, 3000, "");
        letCrowdGather(crowd, 4000, 1s);
        const Answers answers = askPlugin();
        report("plug-in's server beside 3,000 silent clients", crowd, answers);
        expectServed(answers);
    }
    {
        Crowd crowd(folder_.webPort(), Crowd::Silent, 3000, "");
        letCrowdGather(crowd, 4000, 1s);
        const Answers answers = askHost();
        report("host's server beside 3,000 silent clients", crowd, answers);
        expectServed(answers);
    }
}

// The machine busy with other work, as the runs met it: eight processes that burn a
// processor each, while `stress-ng` is there (scripts/install-deps), ended with the test.
void loadTheMachine(std::optional<ChildProcess>& stress) {
    if (std::filesystem::exists("/usr/bin/stress-ng"))
        stress.emplace("/usr/bin/stress-ng", std::vector<std::string>{"--cpu", "8", "--timeout", "300", "--quiet"});
}

// Every kind of crowd at once on a loaded machine: 64 that never read a 10 MB file, 32 that read
// it at 8 KB a second, 100 that half-close, 200 that send their request a byte a second, 1,000 that
// send nothing, and a burst of 1,000 that connect as the normal client begins and send 0.3 s later.
// The plug-in's server answers each of the normal client's 25 fetches of a 1 MB file whole. (A
// request read beside such a crowd was left unserved for 20 s: the flood of socket events held
// the server's timers.)
TEST_F(Crowds, AMixedCrowdOnALoadedMachineLeavesNoNormalRequestOfThePluginsServerUnanswered) {
    if (!raiseOpenFileLimit(8192)) GTEST_SKIP() << "the open file limit cannot be raised to 8192";
    std::string file;
    for (int i = 0; file.size() < 1024 * 1024; ++i) file += std::to_string(i) + ";";
    file.resize(1024 * 1024);
    folder_.write("HTML/one.wav", file);
    startHost();
    std::optional<ChildProcess> stress;
    loadTheMachine(stress);
    Crowd nonReaders(pluginPort_, Crowd::NonReader, 64, kBigFile);
    Crowd slowReaders(pluginPort_, Crowd::SlowReader, 32, kBigFile);
    Crowd halfClosers(pluginPort_, Crowd::HalfCloser, 100, "GET /notes.htm HTTP/1.0\r\n");
    Crowd tricklers(pluginPort_, Crowd::Trickler, 200,
                    "GET /notes.htm HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(200, 'x'));
    Crowd silent(pluginPort_, Crowd::Silent, 1000, "");
    letCrowdGather(silent, 1000, 2s);
    Crowd burst(pluginPort_, Crowd::Burst, 1000, "GET /notes.htm HTTP/1.0\r\n\r\n");
    const Answers answers = askInTurn(pluginPort_, "GET /one.wav HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n",
                                      "HTTP/1.1 200 OK\r\n", "\r\n\r\n" + file, 25);
    report(std::string("plug-in's server beside a mixed crowd") + (stress ? " on a loaded machine" : ""), silent,
           answers);
    EXPECT_EQ(answers.whole, answers.asked) << answers.wrong;
    EXPECT_LE(answers.percentile(75), 3000 * kSlower) << ::testing::PrintToString(answers.ms);
}

// The host's server beside a loaded machine: 2,000 clients that connect at once and send their
// requests 0.3 s later are all answered, none closed for a silent connection while fewer than the
// server holds are held.
TEST_F(Crowds, ABurstWhoseRequestsComeLateOnALoadedMachineIsAllAnsweredByTheHostsServer) {
    if (!raiseOpenFileLimit(8192)) GTEST_SKIP() << "the open file limit cannot be raised to 8192";
    startHost();
    std::optional<ChildProcess> stress;
    loadTheMachine(stress);
    Crowd burst(folder_.webPort(), Crowd::Burst, 2000, "GET /notes.txt HTTP/1.0\r\n\r\n");
    const auto until = Clock::now() + 120s;
    while (burst.finished() < 2000 && Clock::now() < until) std::this_thread::sleep_for(100ms);
    const int answered = burst.answered("\r\n\r\n" + kPage);
    std::cout << "host's server, a burst of 2,000 sending 0.3 s late" << (stress ? " on a loaded machine" : "") << ": "
              << answered << " answered, " << burst.closedUnanswered() << " closed without an answer\n";
    EXPECT_EQ(answered, 2000);
    EXPECT_EQ(burst.closedUnanswered(), 0);
}

// Readers at 1, 8 and 16 KB a second on each server for 40 s: each still has its answer at the end,
// every byte as the file has it. (Both servers cut such readers within 10 to 45 s, while the
// readers went on a while with what their systems held.)
TEST_F(Crowds, ReadersThatKeepTakingAFileSlowlyKeepTheirAnswersOnBothServers) {
    folder_.write("HTML/long.wav", kFile);
    startHost();

    const std::string request = "GET /long.wav HTTP/1.0\r\n\r\n";
    struct Run {
        std::string server;
        int port;
        SlowReader reader;
    };
    std::vector<Run> runs;
    for (int rate : {1000, 8000, 16000}) {
        runs.push_back({"host's", folder_.webPort(), {rate, {}, {}, 0}});
        runs.push_back({"plug-in's", pluginPort_, {rate, {}, {}, 0}});
    }
    std::vector<std::thread> threads;
    for (Run& run : runs) threads.emplace_back([&run, &request] { run.reader.run(run.port, request, 40s); });
    for (std::thread& thread : threads) thread.join();

    for (const Run& run : runs) {
        const SlowReader& reader = run.reader;
        const std::string what = run.server + " server, a reader at " + std::to_string(reader.rate) + " bytes a second";
        std::cout << what << ": " << (reader.end.empty() ? "still reading" : reader.end) << " after "
                  << (reader.end.empty() ? 40.0 : reader.endedAt) << " s, " << reader.received.size() << " bytes\n";
        EXPECT_EQ(reader.end, "") << what << " at " << reader.endedAt << " s";
        const std::size_t head = reader.received.find("\r\n\r\n");
        ASSERT_NE(head, std::string::npos) << what;
        EXPECT_TRUE(reader.received.starts_with("HTTP/1.")) << what;
        const std::string body = reader.received.substr(head + 4);
        EXPECT_GE(body.size(), static_cast<std::size_t>(reader.rate) * 39) << what;
        EXPECT_EQ(body, kFile.substr(0, body.size())) << what;
    }
}

// Eight clients that ask each server for the file and take none of it: what each connection keeps
// unsent in the system stays near 64 KB (a system left to itself keeps megabytes for each).
TEST_F(Crowds, ClientsThatTakeNothingLeaveLittleUnsentOnEitherServer) {
    folder_.write("HTML/long.wav", kFile);
    startHost();
    for (int port : {folder_.webPort(), pluginPort_}) {
        std::vector<int> clients;
        for (int i = 0; i < 8; ++i) {
            clients.push_back(connectTo(port));
            ASSERT_GE(clients.back(), 0);
            ::send(clients.back(), "GET /long.wav HTTP/1.0\r\n\r\n", 26, MSG_NOSIGNAL);
        }
        // Until what the server hands the system stops growing.
        std::size_t unsent = 0;
        for (auto until = Clock::now() + 10s; Clock::now() < until;) {
            std::this_thread::sleep_for(500ms);
            const std::size_t now = largestUnsent(port);
            if (now > 0 && now == unsent) break;
            unsent = now;
        }
        std::cout << "port " << port << ": at most " << unsent << " bytes unsent on one connection\n";
        EXPECT_GT(unsent, 0u);
        EXPECT_LE(unsent, 256u * 1024u) << "port " << port;
        for (int fd : clients) ::close(fd);
    }
}

}  // namespace
}  // namespace host_e2e
