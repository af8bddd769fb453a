// The daemon's connection slots against clients as they come: clients that
// reset as their replies come, that open a connection per request, that
// hold connections without requests, that half-close, that pipeline past a
// malformed request, that read large replies slowly, that read their
// refusals as fast as they come, that never read; a descriptor limit
// lowered while it runs; pipelined replies not held for an acknowledgement.
#include "DaemonHarness.h"
#include "Figures.h"
#include "RawConnection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kBase = "/krbnFcArboliteVexa";
constexpr size_t kShare = 25; // of the bound of 100

// Tries of a right-password client at each pause, and how many of them
// must be answered: 95 of 100. Where the figures are not checked, a few
// tries run for what they do.
constexpr int kPacedTries = kFiguresChecked ? 40 : 4;
constexpr int kPacedAnswered = 38;

std::string address(int n)
{
    return "127.0.0." + std::to_string(n);
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string get(const std::string &route, const std::string &authorization, const std::string &connection = "")
{
    return requestText("GET", kBase + route, authorization, "HTTP/1.1", connection);
}

// The end-to-end adapters with the target list of one port late by
// `delayMs`: a GET /fctarget, and a GET /host/sync, then holds its worker
// about three times that.
nlohmann::json slowTargetLists(int delayMs)
{
    return nlohmann::json::array({{{"id", 32}, {"host", 2}, {"delay_ms", delayMs}}});
}

// The daemon on those adapters, its simulated driver's calls traced.
struct SlowTargetsDaemon {
    explicit SlowTargetsDaemon(int delayMs = 1000) : slow(slowTargetLists(delayMs)), daemon(kDaemon, on(slow)) {}
    static DaemonOptions on(const FaultyDescription &slow)
    {
        DaemonOptions options;
        options.adapters = slow.path();
        options.callTrace = true;
        return options;
    }
    FaultyDescription slow;
    Daemon daemon;
};

// Connections from `source` that stay open while nothing ends them.
size_t holdable(unsigned short port, const std::string &source, size_t count,
                std::vector<std::unique_ptr<RawConnection>> &into)
{
    for (size_t i = 0; i < count; i++)
        into.push_back(std::make_unique<RawConnection>(port, true, 0, source));
    std::this_thread::sleep_for(500ms);
    size_t open = 0;
    for (size_t i = into.size() - count; i < into.size(); i++)
        open += into[i]->endsWithin(0.01) || !into[i]->pending().empty() ? 0 : 1;
    return open;
}

// How long a right-password try beside silent connections waits for its
// reply: a fraction of their idle limit (10 s), where the figures are
// checked.
constexpr double kTrySeconds = kFiguresChecked ? 5 : 20;

// A right-password GET /host from `source`, a connection of its own each
// time, `tries` times `pause` apart: how many were answered 200, and the
// longest a try took, in s.
struct Tries {
    int answered = 0;
    double longest = 0;
};
Tries askWithRightPassword(const Daemon &daemon, const std::string &source, int tries, double timeout,
                           std::chrono::milliseconds pause = 0ms)
{
    Tries out;
    for (int i = 0; i < tries; i++) {
        const auto asked = Clock::now();
        RawConnection right(daemon.port(), true, 0, source);
        RawReply r;
        if (right.send(get("/host", daemon.auth())) && right.readReply(r, timeout) && r.status == 200)
            out.answered++;
        out.longest = std::max(out.longest, secondsSince(asked));
        std::this_thread::sleep_for(pause);
    }
    return out;
}

// Once a hostile run is over: each of `sources` holds its whole share again
// (`share` connections that stay open; tried again until the daemon has
// seen the last clients go, as a slot kept for a client that has gone is
// kept for good), and a right password from another address is answered.
void expectSharesWholeAgain(const Daemon &daemon, const std::vector<std::string> &sources, size_t share = kShare)
{
    std::vector<std::vector<std::unique_ptr<RawConnection>>> held(sources.size());
    for (size_t a = 0; a < sources.size(); a++) {
        size_t open = 0;
        holdsWithin(20, [&] {
            held[a].clear();
            open = holdable(daemon.port(), sources[a], share, held[a]);
            return open == share;
        });
        EXPECT_EQ(open, share) << sources[a];
    }
    EXPECT_EQ(askWithRightPassword(daemon, address(250), 1, 20).answered, 1);
}

// The sockets the daemon holds open now (its listening one, its clients'
// and the system log's).
int socketsOf(const Daemon &daemon)
{
    int sockets = 0;
    const std::string fds = "/proc/" + std::to_string(daemon.pid()) + "/fd";
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(fds, error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable).string().compare(0, 7, "socket:") == 0)
            sockets++;
    }
    return sockets;
}

// Polls until the daemon holds `connections` more sockets than `before`,
// for 30 s at most.
::testing::AssertionResult holdsConnections(const Daemon &daemon, int before, int connections)
{
    if (holdsWithin(30, [&] { return socketsOf(daemon) >= before + connections; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the daemon holds " << socketsOf(daemon) << " sockets, not " << before
                                         << " + " << connections;
}

} // namespace

// Clients without credentials from four addresses reset just after their
// request, as its 401 comes back, again and again; then each address holds
// its whole share: no slot was kept for a client that had gone, and the
// right password is answered.
TEST(Slots, ResetsRacingRepliesLeaveEveryShareWhole)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const unsigned short port = daemon.port();
    const std::string request = get("/host", "");
    std::vector<std::thread> clients;
    for (int a = 0; a < 4; a++)
        clients.emplace_back([&, a] {
            for (int i = 0; i < 400; i++) {
                RawConnection c(port, true, 0, address(2 + a));
                c.send(request);
                const auto until = Clock::now() + std::chrono::microseconds((i * 53) % 600);
                while (Clock::now() < until) {
                }
                c.resetNow();
            }
        });
    for (auto &t : clients)
        t.join();
    expectSharesWholeAgain(daemon, {address(2), address(3), address(4), address(5)});
}

// 24 clients of one address, each opening a connection per request and
// closing it once the reply is read (half of them asking for the close):
// never refused, as none holds more than its share.
TEST(Slots, AClientWithinItsShareIsNeverRefused)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const unsigned short port = daemon.port();
    std::atomic<int> refused{0}, answered{0}, other{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 24; t++)
        clients.emplace_back([&, t] {
            const std::string request = get("/host", "", t % 2 == 0 ? "close" : "");
            for (int i = 0; i < 40; i++) {
                RawConnection c(port, true, 0, address(2));
                RawReply r;
                if (!c.send(request) || !c.readReply(r, 10))
                    other++;
                else if (r.status == 503)
                    refused++;
                else if (r.status == 401)
                    answered++;
                else
                    other++;
            }
        });
    for (auto &t : clients)
        t.join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(answered, 24 * 40);
}

// Four addresses keep their shares full of connections that send nothing,
// each opened again as soon as it ends: a right-password client of a fifth
// address is still answered, within a fraction of the idle limit. The
// client asks once the bound is full, so that each try takes a silent
// connection's slot.
TEST(Slots, SilentConnectionsOfOthersKeepNoRequestOut)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const unsigned short port = daemon.port();
    const int idle = socketsOf(daemon);
    std::atomic<bool> running{true};
    std::atomic<int> ended{0};
    std::vector<std::thread> holders;
    for (int a = 0; a < 4; a++)
        holders.emplace_back([&, a] {
            std::vector<std::unique_ptr<RawConnection>> conns;
            while (running) {
                conns.erase(std::remove_if(conns.begin(), conns.end(),
                                           [&](auto &c) {
                                               const bool gone = c->endsNow() || !c->pending().empty();
                                               ended += gone ? 1 : 0;
                                               return gone;
                                           }),
                            conns.end());
                while (conns.size() < kShare && running)
                    conns.push_back(std::make_unique<RawConnection>(port, true, 0, address(2 + a)));
                std::this_thread::sleep_for(5ms);
            }
        });
    const bool full = holdsConnections(daemon, idle, 100);
    const Tries tries = askWithRightPassword(daemon, address(9), 10, kTrySeconds);
    // The holders look at their connections every 5 ms.
    const bool madeRoom = holdsWithin(10, [&] { return ended > 0; });
    running = false;
    for (auto &t : holders)
        t.join();
    ASSERT_TRUE(full) << "the silent connections never filled the bound";
    EXPECT_EQ(tries.answered, 10);
    if (kFiguresChecked) {
        EXPECT_LT(tries.longest, 5.0) << "the idle limit is 10 s";
    }
    EXPECT_TRUE(madeRoom) << "no silent connection made room";
}

// A GET /fcport, a malformed request and a thousand more behind it on one
// connection, read late: the whole 200 and the 400 arrive, then the end,
// no reset.
TEST(Slots, AWrittenReplyIsDeliveredBeforeTheEnd)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    std::string text = get("/fcport", daemon.auth()) + "NOT A REQUEST\r\n\r\n";
    for (int i = 0; i < 1000; i++)
        text += get("/fcport", daemon.auth());
    RawConnection c(daemon.port(), true, 4096);
    std::thread sending([&] { c.send(text); });
    std::this_thread::sleep_for(500ms);
    RawReply first, second;
    const bool gotFirst = c.readReply(first, 20);
    const bool gotSecond = gotFirst && c.readReply(second, 10);
    const bool ended = gotSecond && c.endsWithin(10);
    const std::string pending = c.pending().substr(0, 200);
    const bool reset = c.wasReset();
    c.endSending(); // the sender's writes fail from now: it ends, whatever came
    sending.join();
    ASSERT_TRUE(gotFirst) << pending;
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body.size(), std::stoul(first.headers["content-length"]));
    ASSERT_TRUE(gotSecond) << pending;
    EXPECT_EQ(second.status, 400);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(reset);
}

// A client that sends its request and ends its sending side, as
// `printf ... | nc -N` does, gets its reply; a change it sent so is made
// and answered.
TEST(Slots, AHalfClosedClientIsAnswered)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    for (const std::string &request : {get("/host", daemon.auth()), get("/fcadapter", daemon.auth(), "close")}) {
        RawConnection c(daemon.port());
        ASSERT_TRUE(c.send(request));
        c.endSending();
        RawReply r;
        ASSERT_TRUE(c.readReply(r, 20)) << c.pending();
        EXPECT_EQ(r.status, 200);
        EXPECT_TRUE(c.endsWithin(10));
    }
}

// Sixteen pipelined requests are answered in a batch without waiting for
// the client's delayed acknowledgement (40 ms and more a batch).
TEST(Slots, PipelinedRepliesAreNotHeldForAnAcknowledgement)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    RawConnection c(daemon.port());
    std::string batch;
    for (int i = 0; i < 16; i++)
        batch += get("/host", "");
    std::vector<double> took;
    for (int round = 0; round < 15; round++) {
        const auto sent = Clock::now();
        ASSERT_TRUE(c.send(batch));
        for (int i = 0; i < 16; i++) {
            RawReply r;
            ASSERT_TRUE(c.readReply(r, 10)) << c.pending();
            ASSERT_EQ(r.status, 401);
        }
        took.push_back(secondsSince(sent));
    }
    // The batches held for an acknowledgement take 44-48 ms each (but the
    // first); sound ones 1-7 ms (the optimised daemon at a load of 30), and
    // load slows some: the fourth fastest tells them apart.
    std::sort(took.begin(), took.end());
    if (kFiguresChecked) {
        EXPECT_LT(took[took.size() / 4], 0.02) << "the fourth fastest batch, in s; the slowest " << took.back();
    }
}

namespace {

// The end-to-end adapters with 16 targets of `each` LUNs on the first
// port: a GET /fclun of about 1.5 MB with 256 each.
class ManyLuns : public ScratchDescription {
public:
    explicit ManyLuns(int each = 256) : ScratchDescription([each](nlohmann::json &d) { manyLuns(d, each); }) {}

private:
    static void manyLuns(nlohmann::json &description, int each)
    {
        nlohmann::json &port = description["adapters"][0]["ports"][0];
        nlohmann::json targets = nlohmann::json::array();
        for (int t = 0; t < 16; t++) {
            nlohmann::json luns = nlohmann::json::array();
            for (int l = 0; l < each; l++) {
                char serial[32];
                snprintf(serial, sizeof serial, "SL%03d%04d", t, l);
                luns.push_back({{"lun", l}, {"blocks", 2097152}, {"block_size", 512}, {"vendor", "SLOTTEST"},
                                {"product", "ARRAY"}, {"revision", "0101"}, {"serial", serial}});
            }
            char wwnn[32], wwpn[32], id[16];
            snprintf(wwnn, sizeof wwnn, "50:0a:f5:c9:00:00:%02x:00", t);
            snprintf(wwpn, sizeof wwpn, "50:0a:f5:c9:00:00:%02x:01", t);
            snprintf(id, sizeof id, "0x01%02x00", 4 + t);
            targets.push_back({{"wwnn", wwnn}, {"wwpn", wwpn}, {"port_id", id}, {"target_id", t}, {"bus", 0},
                               {"state", 2}, {"luns", luns}});
        }
        port["targets"] = targets;
        port["discovered_ports"] = 16;
        port["discovered_targets"] = 16;
    }
};

// The daemon on those adapters, at a descriptor limit of `descriptorLimit`
// (0: the test's own).
struct ManyLunsDaemon {
    explicit ManyLunsDaemon(int each = 256, unsigned descriptorLimit = 0)
        : luns(each), daemon(kDaemon, on(luns, descriptorLimit))
    {
    }
    static DaemonOptions on(const ManyLuns &luns, unsigned descriptorLimit)
    {
        DaemonOptions options;
        options.adapters = luns.path();
        options.descriptorLimit = descriptorLimit;
        return options;
    }
    ManyLuns luns;
    Daemon daemon;
};

} // namespace

// 25 connections of one address each ask for a GET /fclun of about 400 KB
// and read it at 2.5 KB/s, their receive buffers 4 KB: that address's
// replies wait, another address's right password is answered throughout.
// (The replies stay far from written all along: some 25 KB of each is read
// in the test. A daemon of 4096 LUNs took a minute to start under
// ThreadSanitizer.)
TEST(Slots, SlowReadersOfLargeRepliesHoldBackNoOtherAddress)
{
    ManyLunsDaemon many(64);
    Daemon &daemon = many.daemon;
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const unsigned short port = daemon.port();
    {
        RawConnection once(port);
        ASSERT_TRUE(once.send(get("/fclun", daemon.auth())));
        RawReply r;
        ASSERT_TRUE(once.readReply(r, 60)) << once.pending().substr(0, 100);
        ASSERT_EQ(r.status, 200);
        ASSERT_GT(r.body.size(), 300000u) << "not a large reply";
    }
    std::vector<std::unique_ptr<RateReader>> readers;
    for (size_t i = 0; i < kShare; i++)
        readers.push_back(std::make_unique<RateReader>(port, get("/fclun", daemon.auth()), 256, 100ms, address(2)));
    std::this_thread::sleep_for(2s);
    const Tries tries = askWithRightPassword(daemon, address(3), 8, kFiguresChecked ? 10 : 30, 500ms);
    EXPECT_EQ(tries.answered, 8);
    if (kFiguresChecked) {
        EXPECT_LT(tries.longest, 8.0) << "the longest wait of the other address, in s";
    }
    size_t ended = 0;
    for (auto &reader : readers)
        ended += reader->endedAfter() >= 0 ? 1 : 0;
    EXPECT_EQ(ended, 0u) << "readers at 2.5 KB/s ended";
}

// A reader of a 1.5 MB GET /fclun at 5 KB/s, over twice the minimum, its
// receive buffer the system's: on loopback its window opens only after it
// has read tens of KB, then hundreds, so that whole write windows pass in
// which its socket takes nothing. What the socket took carries it over
// them: it is not reset.
TEST(Slots, AReaderWhoseWindowOpensInLumpsIsNotReset)
{
    ManyLunsDaemon many;
    Daemon &daemon = many.daemon;
    ASSERT_TRUE(daemon.running()) << daemon.output();
    RateReader reader(daemon.port(), get("/fclun", daemon.auth()), 512, 100ms, "", 0);
    ASSERT_TRUE(reader.connected());
    EXPECT_FALSE(reader.endedWithin(36)) << "ended after " << reader.endedAfter() << " s, "
                                         << reader.bytesRead() << " bytes read";
    EXPECT_EQ(reader.firstStatus(), 200);
}

// The descriptor limit lowered while the daemon runs, so that a credential
// check cannot open a file: the right password is answered 503, not 401;
// the limit back, 200.
TEST(Slots, ARightPasswordShortOfDescriptorsIsAnswered503)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    RawConnection c(daemon.port());
    ASSERT_TRUE(c.send(get("/host", daemon.auth())));
    RawReply r;
    ASSERT_TRUE(c.readReply(r, 20));
    ASSERT_EQ(r.status, 200);
    // Under the lowest free descriptor number, nothing more opens.
    std::set<int> open;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/" + std::to_string(daemon.pid()) + "/fd"))
        open.insert(std::stoi(entry.path().filename().string()));
    int lowestFree = 0;
    while (open.count(lowestFree) != 0)
        lowestFree++;
    rlimit saved{};
    ASSERT_EQ(prlimit(daemon.pid(), RLIMIT_NOFILE, nullptr, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(prlimit(daemon.pid(), RLIMIT_NOFILE, &lowered, nullptr), 0);
    ASSERT_TRUE(c.send(get("/host", daemon.auth())));
    const bool answered = c.readReply(r, 20);
    prlimit(daemon.pid(), RLIMIT_NOFILE, &saved, nullptr);
    ASSERT_TRUE(answered) << c.pending();
    EXPECT_EQ(r.status, 503) << r.body;
    RawConnection after(daemon.port());
    ASSERT_TRUE(after.send(get("/host", daemon.auth())));
    ASSERT_TRUE(after.readReply(r, 20));
    EXPECT_EQ(r.status, 200);
}

namespace {

// Polls until the daemon has done what it was given: less than 20 ms of
// processor time in a quarter of a second, for 60 s at most.
bool quiet(const Daemon &daemon)
{
    const auto deadline = Clock::now() + 60s;
    double before = daemon.cpuSeconds();
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(250ms);
        const double now = daemon.cpuSeconds();
        if (now - before < 0.02)
            return true;
        before = now;
    }
    return false;
}

std::string floodAddress(int n)
{
    return "127.0.1." + std::to_string(1 + n);
}

// Loops on threads of their own, each run while running() holds, until
// stop() or the end of the object.
class Loops {
public:
    Loops() = default;
    ~Loops() { stop(); }
    Loops(const Loops &) = delete;
    Loops &operator=(const Loops &) = delete;

    void start(std::function<void()> loop) { threads_.emplace_back(std::move(loop)); }
    bool running() const { return running_; }
    void stop()
    {
        running_ = false;
        for (auto &t : threads_)
            if (t.joinable())
                t.join();
    }

private:
    std::atomic<bool> running_{true};
    std::vector<std::thread> threads_;
};

// Silent connections of `addresses` addresses (floodAddress), one each,
// opened anew round after round (100 ms apart), so that every newcomer
// meets a full bound.
class SilentFlood {
public:
    SilentFlood(unsigned short port, int addresses)
    {
        loops_.start([this, port, addresses] {
            std::vector<std::unique_ptr<RawConnection>> silent(addresses);
            while (loops_.running()) {
                for (int a = 0; a < addresses && loops_.running(); a++) {
                    silent[a] = std::make_unique<RawConnection>(port, true, 0, floodAddress(a));
                    opened_++;
                }
                std::this_thread::sleep_for(100ms);
            }
        });
    }
    void stop() { loops_.stop(); }
    int opened() const { return opened_; }

private:
    std::atomic<int> opened_{0};
    Loops loops_;
};

// Clients without the password: `each` connections from every one of
// `sources`, each keeping `inFlight` GET /host pipelined (with
// `authorization`, none when empty) and reading every 401 as it comes (one
// more request for each reply), opened again as soon as the daemon ends
// it; four threads share them.
class FastStrangers {
public:
    FastStrangers(unsigned short port, const std::vector<std::string> &sources, size_t each, size_t inFlight,
                  const std::string &authorization = "")
        : port_(port), inFlight_(inFlight), request_(get("/host", authorization))
    {
        std::vector<std::vector<std::string>> shares(4);
        size_t n = 0;
        for (const std::string &source : sources)
            for (size_t i = 0; i < each; i++)
                shares[n++ % shares.size()].push_back(source);
        for (auto &share : shares)
            loops_.start([this, share] { run(share); });
    }
    unsigned long long replies() const { return replies_; }
    unsigned long long refused() const { return refused_; } // of them, 503
    unsigned long long opened() const { return opened_; }   // connections made, the first ones too

private:
    struct Client {
        std::string source;
        int fd = -1;
        bool connecting = false;
        std::string in, out;
    };

    void close(Client &c)
    {
        ::close(c.fd);
        c.fd = -1;
    }

    // Takes the whole replies of what came, asking one more for each.
    void takeReplies(Client &c)
    {
        for (;;) {
            const size_t end = c.in.find("\r\n\r\n");
            if (end == std::string::npos)
                return;
            const size_t length = c.in.find("\r\nContent-Length: ");
            const size_t body = length < end ? strtoul(c.in.c_str() + length + 18, nullptr, 10) : 0;
            if (c.in.size() < end + 4 + body)
                return;
            replies_++;
            if (c.in.compare(9, 3, "503") == 0)
                refused_++;
            c.in.erase(0, end + 4 + body);
            c.out += request_;
        }
    }

    void run(std::vector<std::string> sources)
    {
        std::vector<Client> clients(sources.size());
        for (size_t i = 0; i < sources.size(); i++)
            clients[i].source = sources[i];
        std::vector<pollfd> polled(clients.size());
        while (loops_.running()) {
            for (size_t i = 0; i < clients.size(); i++) {
                Client &c = clients[i];
                if (c.fd < 0 && (c.fd = connectedSocket(port_, c.source, 0, true)) >= 0) {
                    opened_++;
                    c.connecting = true;
                    c.in.clear();
                    c.out.clear();
                    for (size_t r = 0; r < inFlight_; r++)
                        c.out += request_;
                }
                polled[i] = {c.fd, static_cast<short>(POLLIN | (c.connecting || !c.out.empty() ? POLLOUT : 0)), 0};
            }
            if (poll(polled.data(), polled.size(), 20) <= 0)
                continue;
            for (size_t i = 0; i < clients.size(); i++) {
                Client &c = clients[i];
                const short ready = polled[i].revents;
                if (c.fd < 0 || ready == 0)
                    continue;
                if ((ready & POLLOUT) != 0) {
                    c.connecting = false;
                    const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (n > 0)
                        c.out.erase(0, static_cast<size_t>(n));
                }
                if ((ready & (POLLIN | POLLERR | POLLHUP)) == 0)
                    continue;
                char chunk[16384];
                ssize_t n;
                while ((n = recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0)
                    c.in.append(chunk, static_cast<size_t>(n));
                takeReplies(c);
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    close(c);
            }
        }
        for (Client &c : clients)
            if (c.fd >= 0)
                close(c);
    }

    const unsigned short port_;
    const size_t inFlight_;
    const std::string request_;
    std::atomic<unsigned long long> replies_{0}, refused_{0}, opened_{0};
    Loops loops_;
};

// 127.0.0.`first` and the `count` addresses after it.
std::vector<std::string> addresses(int first, int count)
{
    std::vector<std::string> out;
    for (int n = first; n < first + count; n++)
        out.push_back(address(n));
    return out;
}

} // namespace

// Four addresses fill every slot with connections that sent one empty line
// each (which the framing skips): a right-password client of a fifth is
// answered every time, as beside silent connections. (Taken for requests,
// they kept every newcomer out until the idle limit: 0 of 10.)
TEST(Slots, EmptyLinesKeepNoRequestOut)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const int idle = socketsOf(daemon);
    for (const char *line : {"\r\n", "\r"}) {
        SCOPED_TRACE(line[1] == '\n' ? "CR LF" : "CR");
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int a = 0; a < 4; a++)
            for (size_t i = 0; i < kShare; i++) {
                held.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, address(2 + a)));
                ASSERT_TRUE(held.back()->send(line));
            }
        ASSERT_TRUE(holdsConnections(daemon, idle, 100));
        const Tries tries = askWithRightPassword(daemon, address(9), 10, kTrySeconds);
        EXPECT_EQ(tries.answered, 10);
        if (kFiguresChecked) {
            EXPECT_LT(tries.longest, 5.0) << "the idle limit is 10 s";
        }
    }
    expectSharesWholeAgain(daemon, {address(2), address(3), address(4), address(5)});
}

// Clients without credentials that pipeline requests and read none of
// their 401s fill every slot, from 100 addresses one each or from four a
// share each: a right-password client of another address is answered every
// time. (Their unread refusals kept their slots: 0 of 10 answered.)
TEST(Slots, UnreadRefusalsKeepNoRightPasswordOut)
{
    struct Case {
        const char *name;
        int addresses;
        size_t each;
    };
    for (const Case c : {Case{"100 addresses", 100, 1}, Case{"4 addresses", 4, kShare}}) {
        SCOPED_TRACE(c.name);
        Daemon daemon(kDaemon);
        ASSERT_TRUE(daemon.running()) << daemon.output();
        const int idle = socketsOf(daemon);
        std::string refused;
        for (int i = 0; i < 1000; i++) // replies far more than their sockets hold
            refused += get("/host", "");
        {
            std::vector<std::unique_ptr<RawConnection>> strangers;
            for (int a = 0; a < c.addresses; a++)
                for (size_t i = 0; i < c.each; i++) {
                    strangers.push_back(std::make_unique<RawConnection>(daemon.port(), true, 4096, floodAddress(a)));
                    ASSERT_TRUE(strangers.back()->send(refused));
                }
            ASSERT_TRUE(holdsConnections(daemon, idle, 100));
            // Their sockets full of refusals: none with the workers any more.
            ASSERT_TRUE(quiet(daemon));
            const Tries tries = askWithRightPassword(daemon, address(9), 10, 10);
            EXPECT_EQ(tries.answered, 10);
        }
        expectSharesWholeAgain(daemon, {floodAddress(0), floodAddress(1), floodAddress(2), floodAddress(3)});
    }
}

// Silent connections of 110 addresses, each opened again and again, so that
// every newcomer meets a full bound, beside a right-password client of one
// address with 7 keep-alive connections, as a monitoring agent keeps:
// none of its connections is taken, and every request is answered.
// (Taken as its address held the most: about 40 % of them lost.)
TEST(Slots, NewcomersTakeNoConnectionOfAClientWhoIsIn)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    std::vector<std::unique_ptr<RawConnection>> agent;
    for (int i = 0; i < 7; i++) {
        agent.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, address(2)));
        RawReply r;
        ASSERT_TRUE(agent.back()->send(get("/host", daemon.auth(), "")) && agent.back()->readReply(r, 20));
        ASSERT_EQ(r.status, 200);
    }
    SilentFlood flood(daemon.port(), 110);
    holdsWithin(20, [&] { return flood.opened() >= 220; }); // the bound is full from the first hundred on
    int answered = 0, lost = 0;
    for (int round = 0; round < 5; round++)
        for (auto &c : agent) {
            RawReply r;
            if (c->send(get("/host", daemon.auth(), "")) && c->readReply(r, 20) && r.status == 200)
                answered++;
            else
                lost++;
        }
    flood.stop();
    EXPECT_GE(flood.opened(), 220);
    EXPECT_EQ(lost, 0) << answered << " answered";
    for (auto &c : agent)
        EXPECT_FALSE(c->endsWithin(0.01)) << "a connection of the agent taken";
    agent.clear();
    expectSharesWholeAgain(daemon, {floodAddress(0), floodAddress(1), floodAddress(2), address(2)});
}

// While both workers are inside slow reads, clients of four addresses send
// a right-password change each and reset 20 ms later, until their shares
// and the bound are full of changes not started: a new connection of each
// of those addresses, and of a fifth, is admitted and answered. (The
// changes of the gone clients kept the slots: each was answered 503.)
TEST(Slots, RequestsOfClientsWhoHaveGoneKeepNoClientOut)
{
    SlowTargetsDaemon slow(2000);
    Daemon &daemon = slow.daemon;
    ASSERT_TRUE(daemon.running()) << daemon.output();
    std::vector<std::unique_ptr<RawConnection>> slowReads;
    for (int i = 0; i < 2; i++) {
        slowReads.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, address(8)));
        ASSERT_TRUE(slowReads.back()->send(get("/fctarget", daemon.auth())));
    }
    const std::string change = requestText("PUT", kBase + "/fcport/beacon", daemon.auth(), "HTTP/1.1", "");
    for (int a = 0; a < 4; a++)
        for (size_t i = 0; i < kShare - (a == 0 ? 2 : 0); i++) { // address(8)'s two reads fill the bound
            RawConnection c(daemon.port(), true, 0, address(2 + a));
            ASSERT_TRUE(c.send(change));
            std::this_thread::sleep_for(20ms);
            c.resetNow();
        }
    // Every slot held by a gone client's change or by the two reads.
    std::vector<std::unique_ptr<RawConnection>> newcomers;
    for (const std::string &source : {address(2), address(3), address(4), address(5), address(9)}) {
        newcomers.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, source));
        ASSERT_TRUE(newcomers.back()->send(get("/host", daemon.auth())));
    }
    for (auto &c : newcomers) {
        RawReply r;
        ASSERT_TRUE(c->readReply(r, 60)) << c->pending();
        EXPECT_EQ(r.status, 200) << r.body;
    }
    for (auto &c : slowReads) {
        RawReply r;
        EXPECT_TRUE(c->readReply(r, 60));
    }
    newcomers.clear();
    expectSharesWholeAgain(daemon, {address(2), address(3), address(4), address(5)});
}

// While both workers are inside slow reads, a client sends a change on each
// connection of its share and resets it: a new connection of its address
// takes the slot of one of those changes, with most slots free, and the
// daemon does not say that every slot is taken. (It said so at each such
// newcomer.)
TEST(Slots, AGoneChangeMakingRoomAtItsAddressesShareIsNoFullBound)
{
    SlowTargetsDaemon slow(2000);
    Daemon &daemon = slow.daemon;
    ASSERT_TRUE(daemon.running()) << daemon.output();
    std::vector<std::unique_ptr<RawConnection>> slowReads;
    for (int i = 0; i < 2; i++) {
        slowReads.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, address(8)));
        ASSERT_TRUE(slowReads.back()->send(get("/fctarget", daemon.auth())));
    }
    const std::string change = requestText("PUT", kBase + "/fcport/beacon", daemon.auth(), "HTTP/1.1", "");
    for (size_t i = 0; i < kShare; i++) {
        RawConnection c(daemon.port(), true, 0, address(2));
        ASSERT_TRUE(c.send(change));
        std::this_thread::sleep_for(20ms);
        c.resetNow();
    }
    RawConnection newcomer(daemon.port(), true, 0, address(2));
    ASSERT_TRUE(newcomer.send(get("/host", daemon.auth())));
    RawReply r;
    ASSERT_TRUE(newcomer.readReply(r, 60)) << newcomer.pending();
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(countOf(daemon.output(), "connection slots are taken"), 0u) << daemon.output();
}

// A reply after which the daemon ends the connection says so: a held 401
// whose slot a newcomer took, and the last reply to a client that ended its
// sending side. (Both said Keep-Alive.)
TEST(Slots, AReplyAfterWhichTheConnectionEndsSaysClose)
{
    {
        DaemonOptions options;
        options.unixPam = true;    // a wrong password waits out pam_unix's failure delay
        options.descriptorLimit = 128; // a bound of 32, a share of 8
        Daemon daemon(kDaemon, options);
        ASSERT_TRUE(daemon.running()) << daemon.output();
        const std::string wrong = get("/host", "Basic " + std::string("ZGVtbzp3cm9uZw==") /* demo:wrong */, "");
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int a = 0; a < 4; a++)
            for (int i = 0; i < 8; i++) {
                held.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, address(2 + a)));
                ASSERT_TRUE(held.back()->send(wrong));
            }
        // Every check done: each 401 waits out its delay.
        auto checks = [&] { return countOf(daemon.syslogText(), "VmkuserPam_Authenticate failed"); };
        ASSERT_TRUE(holdsWithin(30, [&] { return checks() >= 32; })) << checks() << " checks";
        EXPECT_EQ(askWithRightPassword(daemon, address(9), 1, 20).answered, 1);
        std::vector<RawReply> replies(held.size());
        for (size_t i = 0; i < held.size(); i++) {
            ASSERT_TRUE(held[i]->readReply(replies[i], 20)) << held[i]->pending();
            EXPECT_EQ(replies[i].status, 401);
        }
        int closing = 0;
        for (size_t i = 0; i < held.size(); i++) { // well within the idle limit of the others
            const bool ends = held[i]->endsWithin(0.02);
            EXPECT_EQ(replies[i].headers["connection"], ends ? "Close" : "Keep-Alive");
            closing += ends ? 1 : 0;
        }
        EXPECT_EQ(closing, 1) << "the one that made room";
        held.clear();
        expectSharesWholeAgain(daemon, {address(2), address(3), address(4), address(5)}, 8);
    }
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    RawConnection c(daemon.port(), true, 0, address(2));
    // The end comes with the requests: a later one could come after the
    // last reply was written, which then rightly says Keep-Alive.
    ASSERT_TRUE(c.sendEnding(get("/host", daemon.auth(), "") + get("/host", daemon.auth(), "")));
    RawReply first, last;
    ASSERT_TRUE(c.readReply(first, 20)) << c.pending();
    ASSERT_TRUE(c.readReply(last, 20)) << c.pending();
    EXPECT_EQ(first.headers["connection"], "Keep-Alive");
    EXPECT_EQ(last.headers["connection"], "Close");
    EXPECT_TRUE(c.endsWithin(10));
}

namespace {

// The right password's requests on `c` one after another, `pause` apart:
// how many were answered 200.
int answeredOn(RawConnection &c, const std::string &request, int times, double timeout,
               std::chrono::milliseconds pause = 0ms)
{
    int answered = 0;
    for (int i = 0; i < times; i++) {
        RawReply r;
        if (!c.send(request) || !c.readReply(r, timeout))
            break;
        answered += r.status == 200 ? 1 : 0;
        std::this_thread::sleep_for(pause);
    }
    return answered;
}

} // namespace

// Clients without credentials that read their 401s as fast as they come, a
// connection each from 100 addresses or two each from 50, each keeping
// requests in flight and opening a new connection whenever the daemon ends
// one: a right-password client of another address is answered, within a
// few seconds. (It was answered for 7 to 31 of 60 tries, 503 at once for
// the rest: nearly always a stranger had a request with the workers, and
// kept its slot.)
TEST(Slots, FastReadingStrangersKeepNoRightPasswordOut)
{
    struct Case {
        const char *name;
        int addresses;
        size_t each;
        size_t inFlight;
    };
    for (const Case c : {Case{"100 addresses", 100, 1, 20}, Case{"50 addresses x 2", 50, 2, 100}}) {
        SCOPED_TRACE(c.name);
        Daemon daemon(kDaemon);
        ASSERT_TRUE(daemon.running()) << daemon.output();
        const int idle = socketsOf(daemon);
        const std::vector<std::string> sources = addresses(10, c.addresses);
        Tries tries;
        {
            FastStrangers strangers(daemon.port(), sources, c.each, c.inFlight);
            ASSERT_TRUE(holdsConnections(daemon, idle, 100));
            ASSERT_TRUE(holdsWithin(30, [&] { return strangers.replies() > 2000; })) << strangers.replies();
            tries = askWithRightPassword(daemon, address(200), kFiguresChecked ? 20 : 4, 10);
        }
        if (kFiguresChecked) {
            EXPECT_GE(tries.answered, 19) << "of 20";
            EXPECT_LT(tries.longest, 5.0) << "the longest try, in s";
        }
        expectSharesWholeAgain(daemon, {sources[0], sources[1], sources[2], sources[3]});
    }
}

// A client who is in beside such strangers of 100 addresses: its idle
// keep-alive connection, signed in before they came, answers its next
// requests a second apart and stays open. (Its next request met the end:
// with no stranger free to make room, the idle connection was taken.)
TEST(Slots, FastReadingStrangersTakeNoIdleConnectionOfAClientWhoIsIn)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const int idle = socketsOf(daemon);
    const std::string host = get("/host", daemon.auth(), "");
    RawConnection agent(daemon.port(), true, 0, address(2));
    ASSERT_EQ(answeredOn(agent, host, 1, 20), 1);
    int answered = 0;
    {
        FastStrangers strangers(daemon.port(), addresses(10, 100), 1, 20);
        ASSERT_TRUE(holdsConnections(daemon, idle, 100));
        ASSERT_TRUE(holdsWithin(30, [&] { return strangers.replies() > 2000; })) << strangers.replies();
        answered = answeredOn(agent, host, 8, 10, 1000ms); // well within the idle limit
    }
    EXPECT_EQ(answered, 8);
    EXPECT_FALSE(agent.endsWithin(0.01)) << "the agent's connection taken";
    expectSharesWholeAgain(daemon, {address(10), address(11), address(12), address(2)});
}

// While both workers are inside a signed-in client's long reads (two
// connections reading back to back), beside such strangers of 100
// addresses whose requests wait for a worker: the reads' connections are
// not taken, and a right-password newcomer is answered. (The reads'
// connections were the ones taken, their reads answered 503, and every
// newcomer answered 503.)
TEST(Slots, FastReadingStrangersTakeNoLongReadOfAClientWhoIsIn)
{
    SlowTargetsDaemon slow;
    Daemon &daemon = slow.daemon;
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const int idle = socketsOf(daemon);
    std::vector<std::unique_ptr<RawConnection>> reads;
    for (int i = 0; i < 2; i++)
        reads.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, address(2)));
    std::atomic<int> readsAnswered{0};
    Tries tries;
    bool full = false;
    {
        FastStrangers strangers(daemon.port(), addresses(10, 100), 1, 10);
        std::vector<std::thread> readers;
        for (auto &c : reads)
            readers.emplace_back([&, conn = c.get()] {
                readsAnswered += answeredOn(*conn, get("/fctarget", daemon.auth(), ""), 3, 30);
            });
        full = holdsConnections(daemon, idle, 100);
        if (full)
            tries = askWithRightPassword(daemon, address(200), 4, 15);
        for (auto &t : readers)
            t.join();
    }
    ASSERT_TRUE(full);
    EXPECT_EQ(readsAnswered, 6) << "of the long reads";
    for (auto &c : reads)
        EXPECT_FALSE(c->endsWithin(0.01)) << "a connection of the long reads taken";
    EXPECT_EQ(tries.answered, 4);
    reads.clear();
    expectSharesWholeAgain(daemon, {address(10), address(11), address(12), address(2)});
}

// A client's connection is in from the moment its check passes, not when
// its reply comes back. 24 keep-alive connections of one address with the
// right password, opened at once, 20 GET /host each, while silent
// connections of 110 addresses keep the bound full: every request is
// answered and none of the 24 is taken (28 to 51 were answered 503 and
// ended: while its request ran, a connection counted as a stranger of an
// address holding 24).
TEST(Slots, AClientIsInFromItsCheck)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    SilentFlood flood(daemon.port(), 110);
    ASSERT_TRUE(holdsWithin(20, [&] { return flood.opened() >= 220; })); // full from the first hundred on
    const std::string host = get("/host", daemon.auth(), "");
    std::atomic<int> answered{0}, ended{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 24; i++)
        clients.emplace_back([&] {
            RawConnection c(daemon.port(), true, 0, address(2));
            answered += answeredOn(c, host, 20, 20);
            ended += c.endsWithin(0.01) ? 1 : 0;
        });
    for (auto &t : clients)
        t.join();
    flood.stop();
    EXPECT_EQ(answered, 24 * 20);
    EXPECT_EQ(ended, 0) << "connections of the client taken";
    expectSharesWholeAgain(daemon, {floodAddress(0), floodAddress(1), floodAddress(2), address(2)});
}

// 99 idle connections of 99 addresses and a client whose first request, a
// GET /host/sync, runs for seconds: its second connection is admitted and
// answered while the sync runs, as its address holds no stranger (it was
// answered 503: the running sync counted as a stranger of its address,
// which then held as many as any other).
TEST(Slots, ASecondConnectionOfAClientInALongRequestIsAdmitted)
{
    SlowTargetsDaemon slow;
    Daemon &daemon = slow.daemon;
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const int idle = socketsOf(daemon);
    {
        std::vector<std::unique_ptr<RawConnection>> silent;
        for (int a = 0; a < 99; a++)
            silent.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, floodAddress(a)));
        ASSERT_TRUE(holdsConnections(daemon, idle, 99));
        auto checks = [&] { return countOf(daemon.syslogText(), "CheckAuth PAM is verified ok"); };
        const size_t before = checks();
        RawConnection sync(daemon.port(), true, 0, address(2));
        ASSERT_TRUE(sync.send(get("/host/sync", daemon.auth(), "")));
        ASSERT_TRUE(holdsWithin(10, [&] { return checks() > before; })) << "the sync's check did not pass";
        RawConnection second(daemon.port(), true, 0, address(2));
        RawReply r;
        ASSERT_TRUE(second.send(get("/host", daemon.auth(), "")));
        ASSERT_TRUE(second.readReply(r, 20)) << second.pending();
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_FALSE(sync.readReply(r, 0.01)) << "the sync had ended: it shows nothing";
        ASSERT_TRUE(sync.readReply(r, 30)) << sync.pending();
        EXPECT_EQ(r.status, 200) << r.body;
    }
    expectSharesWholeAgain(daemon, {floodAddress(0), floodAddress(1), floodAddress(2), address(2)});
}

namespace {

// Connections of `sources`, `each` of every one, that write `requests`
// again and again and never read (NonReadingClient), each one the daemon
// ends opened again.
class NonReaders {
public:
    NonReaders(unsigned short port, const std::string &requests, const std::vector<std::string> &sources, size_t each)
    {
        for (const std::string &source : sources)
            for (size_t i = 0; i < each; i++)
                clients_.push_back(std::make_unique<NonReadingClient>(port, requests, true, source));
        loops_.start([this, port, requests, sources, each] {
            while (loops_.running()) {
                for (size_t i = 0; i < clients_.size() && loops_.running(); i++)
                    if (!clients_[i]->connected() || clients_[i]->resetWithin(0)) {
                        clients_[i] = std::make_unique<NonReadingClient>(port, requests, true, sources[i / each]);
                        reopened_++;
                    }
                std::this_thread::sleep_for(50ms);
            }
        });
    }
    ~NonReaders() { stop(); }
    NonReaders(const NonReaders &) = delete;
    NonReaders &operator=(const NonReaders &) = delete;

    void stop()
    {
        loops_.stop();
        clients_.clear();
    }
    int reopened() const { return reopened_; }

private:
    std::vector<std::unique_ptr<NonReadingClient>> clients_; // the loop's once it runs
    std::atomic<int> reopened_{0};
    Loops loops_;
};

} // namespace

// Four addresses fill every slot with connections each signed in by its
// first request (the right password), that go on pipelining GET /host and
// read nothing, opened again when ended: from the start, before their
// sockets have fallen behind the minimum write rate, a right-password
// client of a fifth address is answered, 38 tries of 40 at least (each
// takes the slot of a reply being written of an address over its part of
// the bound, whose next connection then takes its own address's). (Only
// once their replies had stalled, after 67 to 74 s; before, every try was
// answered 503: a signed-in reply being written was never taken; then,
// under load, now and then: a try whose request waited for its check went
// before the stalled replies of a non-reader's own address.) Under
// ThreadSanitizer the figure is not asked (kFiguresChecked).
TEST(Slots, SignedInClientsThatNeverReadKeepNoOtherUserOut)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const int idle = socketsOf(daemon);
    const std::vector<std::string> sources = {address(2), address(3), address(4), address(5)};
    std::string requests;
    for (int i = 0; i < 200; i++)
        requests += get("/host", daemon.auth(), "");
    Tries tries;
    int reopened = 0;
    {
        NonReaders readers(daemon.port(), requests, sources, kShare);
        ASSERT_TRUE(holdsConnections(daemon, idle, 100));
        // Every socket full: the daemon has nothing left to do.
        ASSERT_TRUE(quiet(daemon));
        reopened = readers.reopened();
        tries = askWithRightPassword(daemon, address(9), kPacedTries, 10, 50ms);
        reopened = readers.reopened() - reopened;
    }
    // A try whose request still waits for its check is a stranger's, but a
    // non-reader opened again takes its own address's replies first.
    EXPECT_GE(tries.answered, kFiguresChecked ? kPacedAnswered : 1)
        << "of " << kPacedTries << "; " << reopened << " non-readers opened again during the tries";
    expectSharesWholeAgain(daemon, sources);
}

// A client that ends its sending side 20 ms after a PUT, while both workers
// are inside long reads so that the PUT waits for one: the PUT's reply says
// "Connection: close", and the connection ends. (It said Keep-Alive: the
// end came after the request was framed.)
TEST(Slots, AnEndReadWhileTheRequestWaitsMakesItsReplySayClose)
{
    SlowTargetsDaemon slow(500);
    Daemon &daemon = slow.daemon;
    ASSERT_TRUE(daemon.running()) << daemon.output();
    // The slow target list calls so far, traced as each begins.
    auto targetReads = [&] { return countOf(readFile(daemon.callTraceFile()), "fc 32 "); };
    const std::string beacon = kBase + "/fcport/beacon?HostHandle=" + localHostHandle() +
                               "&PhyPortHandle=" + portHandlesOf(daemon).begin()->second + "&BeaconStatus=0";
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        const size_t before = targetReads();
        std::vector<std::unique_ptr<RawConnection>> reads;
        for (int a = 0; a < 2; a++) { // of two addresses, so that the PUT is taken after both
            reads.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, address(2 + a)));
            ASSERT_TRUE(reads.back()->send(get("/fctarget", daemon.auth())));
        }
        // Both begun (a read's next call comes a second after its first):
        // both workers are inside them.
        ASSERT_TRUE(holdsWithin(10, [&] { return targetReads() >= before + 2; }));
        RawConnection put(daemon.port(), true, 0, address(4));
        ASSERT_TRUE(put.send(requestText("PUT", beacon, daemon.auth(), "HTTP/1.1", "")));
        std::this_thread::sleep_for(20ms);
        put.endSending();
        RawReply r;
        ASSERT_TRUE(put.readReply(r, 30)) << put.pending();
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.headers["connection"], "Close");
        EXPECT_TRUE(put.endsWithin(10)) << put.pending();
        for (auto &c : reads) {
            ASSERT_TRUE(c->readReply(r, 30)) << c->pending();
            EXPECT_EQ(r.status, 200);
        }
    }
    expectSharesWholeAgain(daemon, {address(2), address(3), address(4)});
}

// Signed-in clients of four addresses fill every slot (a bound of 32 at a
// descriptor limit of 128), each reading a GET /fclun of about 400 KB at
// 3 KB/s, over the minimum write rate, with the system's receive buffer:
// on loopback its socket takes the reply in lumps 10 s and more apart.
// Right-password clients of a fifth address are answered from the start,
// 38 tries of 40 at least: each takes the slot of a reply being written of
// an address over its part of the bound (that reply is cut, no more of
// them than tries answered); once the readers have gone, every address
// holds its share again. (Their replies kept their slots for good: every
// try was answered 503. Before that, taken as stalled after 5 s without a
// byte taken, readers were reset and their slots given to newcomers.) The
// figure is asked only where figures are checked (kFiguresChecked).
TEST(Slots, ReadersAtTheMinimumRateOfFourAddressesHoldNotEverySlot)
{
    constexpr size_t kSmallShare = 8;
    ManyLunsDaemon many(64, 128);
    Daemon &daemon = many.daemon;
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const std::vector<std::string> sources = addresses(2, 4);
    std::vector<std::unique_ptr<RateReader>> readers;
    for (const std::string &source : sources)
        for (size_t i = 0; i < kSmallShare; i++)
            readers.push_back(
                std::make_unique<RateReader>(daemon.port(), get("/fclun", daemon.auth()), 300, 100ms, source, 0));
    // Every reply being written: each reader has had its first bytes. (The
    // first reader's socket has taken its whole reply some 100 s after
    // its first bytes: the tries come well before.)
    ASSERT_TRUE(holdsWithin(80, [&] {
        return std::all_of(readers.begin(), readers.end(), [](auto &r) { return r->bytesRead() > 0; });
    })) << "not every reply begun in 80 s";
    for (auto &reader : readers)
        ASSERT_EQ(reader->firstStatus(), 200);
    const Tries tries = askWithRightPassword(daemon, address(9), kPacedTries, 10, 50ms);
    size_t cut = 0;
    for (auto &reader : readers)
        cut += reader->endedAfter() >= 0 ? 1 : 0;
    EXPECT_GE(tries.answered, kFiguresChecked ? kPacedAnswered : 1) << "of " << kPacedTries;
    EXPECT_LE(cut, static_cast<size_t>(tries.answered)) << "replies cut";
    readers.clear();
    expectSharesWholeAgain(daemon, sources, kSmallShare);
}

// Every slot held by silent connections of 100 addresses, then batch after
// batch a stranger connects and, 2 ms later, sends GET /host without
// credentials as a newcomer connects: the newcomer's choice may find the
// stranger's request handed to a worker that has not begun it, and take it
// back. After each batch a right-password client is answered, and at the
// end every address holds its share again. (A worker woken in such a
// choice was lost for good; once both were, no request was answered any
// more.)
TEST(Slots, RequestsTakenBackForNewcomersLoseNoWorker)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const unsigned short port = daemon.port();
    const int idle = socketsOf(daemon);
    const std::string stranger = get("/host", "");
    {
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int a = 0; a < 100; a++)
            held.push_back(std::make_unique<RawConnection>(port, true, 0, floodAddress(a)));
        ASSERT_TRUE(holdsConnections(daemon, idle, 100));
        for (int batch = 0; batch < 300; batch++) {
            auto asks = std::make_unique<RawConnection>(port, true, 0, address(10 + batch % 50));
            std::this_thread::sleep_for(2ms);
            asks->send(stranger);
            held.push_back(std::make_unique<RawConnection>(port, true, 0, address(60 + batch % 50)));
            held.push_back(std::move(asks));
            const Tries tries = askWithRightPassword(daemon, address(250), 1, 10);
            ASSERT_EQ(tries.answered, 1) << "after batch " << batch << ", the try took " << tries.longest << " s";
        }
    }
    expectSharesWholeAgain(daemon, {floodAddress(0), address(10), address(60), address(11)});
}

namespace {

// The start of a head with a failing Authorization line but no blank line
// after it.
const std::string kWrongHeadStart =
    "GET " + kBase + "/host HTTP/1.1\r\nHost: x\r\nAuthorization: Basic ZGVtbzp3cm9uZw==\r\n"; // demo:wrong

// Connections of `sources` (`count` of them, spread over the sources in
// turn) that each send the start of a head and nothing more, of `heads` in
// turn (by default every other one the byte "G", the rest kWrongHeadStart;
// an empty one sends nothing): its first `atOnce` bytes at once, the rest
// at `pace` bytes a second (0: all at once); each one the daemon ends is
// opened again at once. Two threads share them.
class UnfinishedHeads {
public:
    UnfinishedHeads(unsigned short port, const std::vector<std::string> &sources, size_t count,
                    const std::vector<std::string> &heads = {"G", kWrongHeadStart}, size_t atOnce = 0,
                    size_t pace = 0)
        : port_(port), atOnce_(atOnce), pace_(pace)
    {
        std::vector<std::vector<Client>> shares(2);
        for (size_t i = 0; i < count; i++) {
            Client c;
            c.source = sources[i % sources.size()];
            c.head = heads[i % heads.size()];
            shares[i % shares.size()].push_back(c);
        }
        for (auto &share : shares)
            loops_.start([this, share] { run(share); });
    }
    unsigned long long opened() const { return opened_; } // connections made, the first ones too

private:
    struct Client {
        std::string source, head;
        int fd = -1;
        size_t sent = 0;
        Clock::time_point opened;
    };

    // What of its head `c` may have sent by now.
    size_t due(const Client &c) const
    {
        if (pace_ == 0)
            return c.head.size();
        const double paced = std::chrono::duration<double>(Clock::now() - c.opened).count() * pace_;
        return std::min(c.head.size(), atOnce_ + static_cast<size_t>(paced));
    }

    void run(std::vector<Client> clients)
    {
        std::vector<pollfd> polled(clients.size());
        while (loops_.running()) {
            for (size_t i = 0; i < clients.size(); i++) {
                Client &c = clients[i];
                if (c.fd < 0 && (c.fd = connectedSocket(port_, c.source, 0, true)) >= 0) {
                    opened_++;
                    c.sent = 0;
                    c.opened = Clock::now();
                }
                polled[i] = {c.fd, static_cast<short>(POLLIN | (c.sent < due(c) ? POLLOUT : 0)), 0};
            }
            if (poll(polled.data(), polled.size(), 5) <= 0)
                continue;
            for (size_t i = 0; i < clients.size(); i++) {
                Client &c = clients[i];
                const short ready = polled[i].revents;
                if (c.fd < 0 || ready == 0)
                    continue;
                if ((ready & POLLOUT) != 0 && c.sent < due(c)) {
                    const ssize_t n =
                        ::send(c.fd, c.head.data() + c.sent, due(c) - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (n > 0)
                        c.sent += static_cast<size_t>(n);
                }
                if ((ready & (POLLIN | POLLERR | POLLHUP)) == 0)
                    continue;
                char chunk[4096];
                ssize_t n;
                while ((n = recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0) {
                }
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    ::close(c.fd);
                    c.fd = -1;
                }
            }
        }
        for (Client &c : clients)
            if (c.fd >= 0)
                ::close(c.fd);
    }

    const unsigned short port_;
    const size_t atOnce_;
    const size_t pace_;
    std::atomic<unsigned long long> opened_{0};
    Loops loops_;
};


// A right-password GET /host from `source` on a connection of its own,
// sent `after` its connect: the status of its reply within `timeout` s, 0
// for none.
int statusAfter(const Daemon &daemon, const std::string &source, std::chrono::milliseconds after, double timeout)
{
    RawConnection c(daemon.port(), true, 0, source);
    std::this_thread::sleep_for(after);
    RawReply r;
    return c.send(get("/host", daemon.auth())) && c.readReply(r, timeout) ? r.status : 0;
}

// The same: answered 200.
bool answeredAfter(const Daemon &daemon, const std::string &source, std::chrono::milliseconds after, double timeout)
{
    return statusAfter(daemon, source, after, timeout) == 200;
}

// A right-password client of 127.0.0.200 beside `attackers` (whose
// opened() counts the connections they made), kPacedTries times at once, 5
// and 50 ms after its connect: at each, kPacedAnswered answered within 2 s
// at least, where the figures are checked.
template <class Attackers>
void expectPacedTriesAnswered(const Daemon &daemon, const Attackers &attackers)
{
    for (const std::chrono::milliseconds after : {0ms, 5ms, 50ms}) {
        const auto opened = attackers.opened();
        int answered = 0;
        for (int i = 0; i < kPacedTries; i++)
            answered += answeredAfter(daemon, address(200), after, 2) ? 1 : 0;
        if (kFiguresChecked) {
            EXPECT_GE(answered, kPacedAnswered)
                << "of " << kPacedTries << ", " << after.count() << " ms after the connect; the attackers opened "
                << attackers.opened() - opened << " connections meanwhile";
        }
    }
}

} // namespace

// 102 connections from 100 addresses, or from 4, each send the start of a
// head and nothing more, opened again at once when ended: a right-password
// client of another address that sends its request at once, 5 ms or 50 ms
// after its connect is answered within 2 s, 95 times of 100 at least (38
// of 40). (A newcomer, silent, went before the heads, whose bytes might
// carry the password however old, and their newcomers took its slot: 5
// and 50 ms after its connect it was answered 0 to 12 times of 100.)
TEST(Slots, UnfinishedHeadsKeepNoRightPasswordOut)
{
    struct Case {
        const char *name;
        std::vector<std::string> sources;
    };
    const Case cases[] = {{"100 addresses", addresses(10, 100)},
                          {"4 addresses", {floodAddress(0), floodAddress(1), floodAddress(2), floodAddress(3)}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Daemon daemon(kDaemon);
        ASSERT_TRUE(daemon.running()) << daemon.output();
        const int idle = socketsOf(daemon);
        {
            UnfinishedHeads heads(daemon.port(), c.sources, 102);
            ASSERT_TRUE(holdsConnections(daemon, idle, 100));
            expectPacedTriesAnswered(daemon, heads);
        }
        expectSharesWholeAgain(daemon, {c.sources[0], c.sources[1], c.sources[2], c.sources[3]});
    }
}

// A client that sends its first request without credentials, takes the 401
// and retries with the password on the same connection while both workers
// are inside long reads, so that its retry waits for one, beside silent
// connections that fill the bound with it: newcomers take the silent ones'
// slots, and the retry is answered 200. (It was answered 503 by the first
// newcomer: a connection that had had a reply went first, whatever it held.)
TEST(Slots, ARetryWithThePasswordAfterARefusalKeepsItsSlot)
{
    SlowTargetsDaemon slow;
    Daemon &daemon = slow.daemon;
    ASSERT_TRUE(daemon.running()) << daemon.output();
    // The slow target list calls so far, traced as each begins.
    auto targetReads = [&] { return countOf(readFile(daemon.callTraceFile()), "fc 32 "); };
    const int idle = socketsOf(daemon);
    {
        std::vector<std::unique_ptr<RawConnection>> silent;
        for (int a = 0; a < 97; a++) {
            silent.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, floodAddress(a)));
            ASSERT_TRUE(silent.back()->open()) << "no connection from " << floodAddress(a);
        }
        ASSERT_TRUE(holdsConnections(daemon, idle, 97));
        RawConnection retry(daemon.port(), true, 0, address(3));
        RawReply r;
        ASSERT_TRUE(retry.send(get("/host", "", "")) && retry.readReply(r, 20)) << retry.pending();
        ASSERT_EQ(r.status, 401);
        // Both workers inside reads (a read's next call comes a second after
        // its first): the bound is full.
        std::vector<std::unique_ptr<RawConnection>> reads;
        for (int i = 0; i < 2; i++) {
            reads.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, address(2)));
            ASSERT_TRUE(reads.back()->send(get("/fctarget", daemon.auth(), "")));
        }
        ASSERT_TRUE(holdsWithin(10, [&] { return targetReads() >= 2; })) << "the reads have not begun";
        ASSERT_TRUE(retry.send(get("/host", daemon.auth(), "")));
        std::vector<std::unique_ptr<RawConnection>> newcomers;
        for (int a = 0; a < 3; a++)
            newcomers.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, address(4 + a)));
        ASSERT_TRUE(retry.readReply(r, 30)) << retry.pending();
        EXPECT_EQ(r.status, 200) << r.body;
        for (auto &c : newcomers)
            EXPECT_FALSE(c->endsWithin(0.01)) << "a newcomer refused: " << c->pending();
        for (auto &c : reads) {
            ASSERT_TRUE(c->readReply(r, 30)) << c->pending();
            EXPECT_EQ(r.status, 200);
        }
    }
    expectSharesWholeAgain(daemon, {floodAddress(0), floodAddress(1), floodAddress(2), address(3)});
}

// A right-password client behind the address of another user who has just
// been refused a wrong password (its connection idle after the 401),
// beside 99 addresses that hold one such connection each: the other user's
// connection makes room for it, the 99 keep theirs, and it is answered,
// try after try. (It was answered 503 for 15 or 16 tries of 16: no address
// held more strangers than its own address held known ones.)
TEST(Slots, ANewcomersOwnAddressMakesRoomForItFirst)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const int idle = socketsOf(daemon);
    // A connection from `source` that has had its 401 for a wrong password
    // and is idle.
    auto refused = [&](const std::string &source) {
        auto c = std::make_unique<RawConnection>(daemon.port(), true, 0, source);
        RawReply r;
        EXPECT_TRUE(c->send(get("/host", "Basic ZGVtbzp3cm9uZw==" /* demo:wrong */, "")) && c->readReply(r, 20) &&
                    r.status == 401)
            << c->pending();
        return c;
    };
    std::vector<std::unique_ptr<RawConnection>> others;
    for (int a = 0; a < 99; a++)
        others.push_back(refused(floodAddress(a)));
    ASSERT_TRUE(holdsConnections(daemon, idle, 99));
    int answered = 0, madeRoom = 0;
    for (int i = 0; i < 16; i++) { // well within the idle limit of the 99
        std::unique_ptr<RawConnection> neighbour = refused(address(2));
        const bool yes = askWithRightPassword(daemon, address(2), 1, 20).answered == 1;
        answered += yes ? 1 : 0;
        madeRoom += yes && neighbour->endsWithin(5) ? 1 : 0;
    }
    EXPECT_EQ(answered, 16);
    EXPECT_EQ(madeRoom, answered) << "another address's connection made room, not the neighbour's";
    others.clear();
    expectSharesWholeAgain(daemon, {floodAddress(0), floodAddress(1), floodAddress(2), address(2)});
}

// Four addresses hold every slot but four with connections signed in by
// their first request that read nothing, so that their replies stall; a
// client of another address holds one idle, and both workers are inside
// its long reads. A right-password request of a fifth address waits for
// its check, and then one of the four opens a connection: its own stalled
// reply makes room, not the request, which is answered 200. (It was
// answered 503: a stranger's request went before the newcomer's own
// stalled replies.)
TEST(Slots, ANewcomersOwnStalledRepliesMakeRoomBeforeARequestWaitingForItsCheck)
{
    SlowTargetsDaemon slow;
    Daemon &daemon = slow.daemon;
    ASSERT_TRUE(daemon.running()) << daemon.output();
    auto targetReads = [&] { return countOf(readFile(daemon.callTraceFile()), "fc 32 "); };
    const int idle = socketsOf(daemon);
    const std::vector<std::string> sources = {address(2), address(3), address(4), address(5)};
    std::string requests;
    for (int i = 0; i < 200; i++)
        requests += get("/host", daemon.auth(), "");
    {
        std::vector<std::unique_ptr<NonReadingClient>> stalled;
        for (const std::string &source : sources)
            for (size_t i = 0; i < kShare - 1; i++)
                stalled.push_back(std::make_unique<NonReadingClient>(daemon.port(), requests, false, source));
        RawConnection agent(daemon.port(), true, 0, address(8));
        ASSERT_EQ(answeredOn(agent, get("/host", daemon.auth(), ""), 1, 20), 1);
        // Three more of the agent's address fill the bound while the replies
        // fall behind, so that a right-password try of one of the four is
        // answered only once its own replies are behind the minimum write
        // rate (what their sockets took at first spent): 503 before.
        std::vector<std::unique_ptr<RawConnection>> fillers;
        for (int i = 0; i < 3; i++) {
            fillers.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, address(8)));
            ASSERT_EQ(answeredOn(*fillers.back(), get("/host", daemon.auth(), ""), 1, 20), 1);
        }
        ASSERT_TRUE(holdsConnections(daemon, idle, 100));
        ASSERT_TRUE(quiet(daemon)); // every socket full
        ASSERT_TRUE(holdsWithin(100, [&] {
            RawConnection probe(daemon.port(), true, 0, sources[0]);
            const bool answered = answeredOn(probe, get("/host", daemon.auth(), ""), 1, 10) == 1;
            if (!answered)
                std::this_thread::sleep_for(250ms);
            return answered;
        })) << "no reply behind the minimum in 100 s";
        fillers.clear(); // the reads' slots
        std::vector<std::unique_ptr<RawConnection>> reads;
        for (int i = 0; i < 2; i++) {
            reads.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, address(8)));
            ASSERT_TRUE(reads.back()->send(get("/fctarget", daemon.auth(), "")));
        }
        ASSERT_TRUE(holdsWithin(10, [&] { return targetReads() >= 2; })) << "the reads have not begun";
        RawConnection waiting(daemon.port(), true, 0, address(9)); // the hundredth
        ASSERT_TRUE(waiting.send(get("/host", daemon.auth(), "")));
        RawConnection newcomer(daemon.port(), true, 0, sources[0]);
        RawReply r;
        ASSERT_TRUE(waiting.readReply(r, 30)) << waiting.pending();
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_FALSE(newcomer.endsWithin(0.01)) << "the newcomer refused: " << newcomer.pending();
        for (auto &c : reads) {
            ASSERT_TRUE(c->readReply(r, 30)) << c->pending();
            EXPECT_EQ(r.status, 200);
        }
    }
    expectSharesWholeAgain(daemon, sources);
}

namespace {

// Keeps `share` connections of each of `sources` open, each signed in by a
// right-password GET /host and idle: those ended are opened again. False
// when one could not be signed in.
bool signedInShares(const Daemon &daemon, const std::vector<std::string> &sources, size_t share,
                    std::vector<std::vector<std::unique_ptr<RawConnection>>> &held)
{
    held.resize(sources.size());
    for (size_t a = 0; a < sources.size(); a++) {
        auto &mine = held[a];
        mine.erase(std::remove_if(mine.begin(), mine.end(), [](auto &c) { return c->endsWithin(0.002); }),
                   mine.end());
        while (mine.size() < share) {
            mine.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, sources[a]));
            if (answeredOn(*mine.back(), get("/host", daemon.auth(), ""), 1, 20) != 1)
                return false;
        }
    }
    return true;
}

} // namespace

// Every slot held by idle connections of four addresses, each signed in: a
// right-password client of a fifth opens 5 connections at once, then 10,
// and sends its request on each: every one is answered 200, its own waiting
// for their checks kept while the others' idle ones make room. (4 of 5 and
// 9 of 10 were answered 503: each new connection took the slot of the one
// of its own address before it.)
TEST(Slots, AClientOpeningConnectionsAtOnceBesideIdleClientsWhoAreInIsAnsweredOnEach)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const int idle = socketsOf(daemon);
    const std::vector<std::string> sources = {address(2), address(3), address(4), address(5)};
    std::vector<std::vector<std::unique_ptr<RawConnection>>> held;
    for (const size_t atOnce : {5, 10}) {
        SCOPED_TRACE(std::to_string(atOnce) + " at once");
        ASSERT_TRUE(signedInShares(daemon, sources, kShare, held));
        ASSERT_TRUE(holdsConnections(daemon, idle, 100));
        std::vector<std::unique_ptr<RawConnection>> client;
        for (size_t i = 0; i < atOnce; i++)
            client.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, address(9)));
        for (auto &c : client)
            EXPECT_TRUE(c->send(get("/host", daemon.auth(), "")));
        int answered = 0;
        for (auto &c : client) {
            RawReply r;
            answered += c->readReply(r, 20) && r.status == 200 ? 1 : 0;
        }
        EXPECT_EQ(answered, static_cast<int>(atOnce));
    }
    held.clear();
    expectSharesWholeAgain(daemon, sources);
}

namespace {

// `count` entries of `sources` in turn.
std::vector<std::string> inTurn(const std::vector<std::string> &sources, size_t count)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < count; i++)
        out.push_back(sources[i % sources.size()]);
    return out;
}

// A client of 24 keep-alive connections from `source`, as `ab -k -c 24`
// runs: `each` right-password GET /host one after another on each, a
// connection opened again when the daemon ends one. The requests not
// answered 200.
int lostOfKeepAliveClient(const Daemon &daemon, const std::string &source, int each = 10)
{
    std::atomic<int> lost{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 24; i++)
        clients.emplace_back([&] {
            auto c = std::make_unique<RawConnection>(daemon.port(), true, 0, source);
            for (int n = 0; n < each; n++) {
                RawReply r;
                if (!c->send(get("/host", daemon.auth(), "")) || !c->readReply(r, 10) || r.status != 200) {
                    lost++;
                    c = std::make_unique<RawConnection>(daemon.port(), true, 0, source);
                } else if (r.headers["connection"] == "Close") {
                    c = std::make_unique<RawConnection>(daemon.port(), true, 0, source);
                }
            }
        });
    for (auto &t : clients)
        t.join();
    return lost;
}

// The head of a PUT of a beacon with a 2 KiB body, with `extra` header
// lines, with the right password or `authorization` when given.
std::string beaconPut(const Daemon &daemon, const std::string &extra = "",
                      const std::optional<std::string> &authorization = std::nullopt)
{
    const std::string beacon = kBase + "/fcport/beacon?HostHandle=" + localHostHandle() +
                               "&PhyPortHandle=" + portHandlesOf(daemon).begin()->second + "&BeaconStatus=0";
    std::string put = requestText("PUT", beacon, authorization.value_or(daemon.auth()), "HTTP/1.1", "");
    put.insert(put.size() - 2, "Content-Length: 2048\r\n" + extra);
    return put;
}

} // namespace

// Strangers whose credentials fail the check, 102 connections from 100
// addresses (a wrong password, PAM's failure delay off and on) or from 4
// (another scheme than Basic), each keeping two requests in flight, one
// more sent for each refusal read, opened again when ended: a
// right-password client of another address that sends its request at
// once, 5 or 50 ms after its connect is answered within 2 s, 95 times of
// 100 at least, and a client of 24 keep-alive connections loses no
// request. (A request with credentials counted as one that may carry the
// password whatever had failed before it on its connection: while the
// workers checked them one by one no stranger was known, and the
// newcomer's silent connection gave way first. 50 ms after its connect it
// was answered 0 times of 40, from 100 addresses or from 4, 5 ms after 32
// to 38 times; beside the wrong passwords with PAM's delay off the
// keep-alive client lost about half its requests.)
TEST(Slots, CredentialsThatFailedKeepNoRightPasswordOut)
{
    struct Case {
        const char *name;
        std::vector<std::string> sources;
        std::string authorization;
        bool pamDelay;
    };
    const std::string wrong = "Basic ZGVtbzp3cm9uZw=="; // demo:wrong
    const std::vector<std::string> four = {floodAddress(0), floodAddress(1), floodAddress(2), floodAddress(3)};
    const Case cases[] = {
        {"100 addresses, a wrong password, PAM's delay off", inTurn(addresses(10, 100), 102), wrong, false},
        {"100 addresses, a wrong password, PAM's delay on", inTurn(addresses(10, 100), 102), wrong, true},
        {"4 addresses, another scheme", inTurn(four, 102), "Bearer x", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DaemonOptions options;
        options.unixPam = c.pamDelay; // a wrong password waits out pam_unix's failure delay
        Daemon daemon(kDaemon, options);
        ASSERT_TRUE(daemon.running()) << daemon.output();
        const int idle = socketsOf(daemon);
        {
            FastStrangers strangers(daemon.port(), c.sources, 1, 2, c.authorization);
            ASSERT_TRUE(holdsConnections(daemon, idle, 100));
            ASSERT_TRUE(holdsWithin(30, [&] { return strangers.replies() > 200; })) << strangers.replies();
            expectPacedTriesAnswered(daemon, strangers);
            const int lost = lostOfKeepAliveClient(daemon, address(201), kFiguresChecked ? 10 : 2);
            if (kFiguresChecked) {
                EXPECT_EQ(lost, 0) << "of 24 x 10";
            }
        }
        expectSharesWholeAgain(daemon, {c.sources[0], c.sources[1], c.sources[2], c.sources[3]});
    }
}

// A right-password client whose request comes in pieces at a client's
// pace: its request line and the rest of its head 20 or 50 ms later, a
// 3 KiB head over a 400 kbit/s link (100 bytes every 2 ms), a PUT whose
// 2 KiB body comes 20 ms after the daemon's 100 Continue (a 20 ms round
// trip); beside 200 silent connections of 4 addresses and beside 102
// one-byte heads of 100 addresses, each opened again at once when ended:
// answered within 2 s, 95 times of 100 at least. (A request not whole
// 5 ms after its first byte went with the known strangers, before silence:
// beside the silent ones the rest of the head 50 ms later was answered 8
// to 12 times of 40, the slow head 0 to 5 times, the body 0 to 2.)
TEST(Slots, RequestsInPiecesAtAClientsPaceKeepTheirPlace)
{
    using Shape = std::function<bool(const Daemon &, RawConnection &, const std::string &put)>;
    // The request line, then the rest of the head `pause` later.
    auto split = [](std::chrono::milliseconds pause) -> Shape {
        return [pause](const Daemon &daemon, RawConnection &c, const std::string &) {
            const std::string request = get("/host", daemon.auth());
            const size_t line = request.find("\r\n") + 2;
            if (!c.send(request.substr(0, line)))
                return false;
            std::this_thread::sleep_for(pause);
            RawReply r;
            return c.send(request.substr(line)) && c.readReply(r, 2) && r.status == 200;
        };
    };
    const Shape slowHead = [](const Daemon &daemon, RawConnection &c, const std::string &) {
        std::string request = get("/host", daemon.auth());
        request.insert(request.size() - 2, "Cookie: session=" + std::string(3000, 'c') + "\r\n");
        for (size_t at = 0; at < request.size(); at += 100) {
            if (!c.send(request.substr(at, 100)))
                return false;
            std::this_thread::sleep_for(2ms);
        }
        RawReply r;
        return c.readReply(r, 2) && r.status == 200;
    };
    const Shape continued = [](const Daemon &, RawConnection &c, const std::string &put) {
        RawReply r;
        if (!c.send(put) || !c.readHead(r, 2) || r.status != 100)
            return false;
        std::this_thread::sleep_for(20ms);
        return c.send(std::string(2048, 'b')) && c.readReply(r, 2) && r.status == 200;
    };
    const struct {
        const char *name;
        Shape shape;
    } shapes[] = {{"the rest of the head 20 ms after its request line", split(20ms)},
                  {"the rest of the head 50 ms after its request line", split(50ms)},
                  {"a 3 KiB head at 400 kbit/s", slowHead},
                  {"a 2 KiB body 20 ms after the 100 Continue", continued}};
    const std::vector<std::string> four = {floodAddress(0), floodAddress(1), floodAddress(2), floodAddress(3)};
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "beside silent connections of 4 addresses" : "beside one-byte heads of 100 addresses");
        Daemon daemon(kDaemon);
        ASSERT_TRUE(daemon.running()) << daemon.output();
        const int idle = socketsOf(daemon);
        const std::string put = beaconPut(daemon, "Expect: 100-continue\r\n");
        {
            UnfinishedHeads flood(daemon.port(), silent ? four : addresses(10, 100), silent ? 200 : 102,
                                  {silent ? "" : "G"});
            ASSERT_TRUE(holdsConnections(daemon, idle, 100));
            for (const auto &shape : shapes) {
                SCOPED_TRACE(shape.name);
                int answered = 0;
                for (int i = 0; i < kPacedTries; i++) {
                    RawConnection c(daemon.port(), true, 0, address(200));
                    answered += shape.shape(daemon, c, put) ? 1 : 0;
                }
                if (kFiguresChecked) {
                    EXPECT_GE(answered, kPacedAnswered) << "of " << kPacedTries;
                }
            }
        }
        expectSharesWholeAgain(daemon, silent ? four : addresses(10, 4));
    }
}

namespace {

// What a stranger at a client's pace sends: the start of a head that never
// ends (a long cookie, under the largest request), or a whole head with a
// wrong password whose 3,800-byte body is still to come. Its first bytes
// come at once (the request line, or the whole head), the rest at
// kPaceBytes a second.
constexpr size_t kPaceBytes = 500;
constexpr size_t kRequestLine = 16;

std::string endlessHead()
{
    return "GET " + kBase + "/host HTTP/1.1\r\nHost: x\r\nCookie: " + std::string(3900, 'c');
}

std::string wrongPasswordHead()
{
    std::string head = requestText("PUT", kBase + "/fcport/beacon", "Basic ZGVtbzp3cm9uZw==" /* demo:wrong */,
                                   "HTTP/1.1", "");
    head.insert(head.size() - 2, "Content-Length: 3800\r\n");
    return head;
}

// Strangers at a client's pace, 102 connections of `sources`.
struct PacedStrangers {
    PacedStrangers(unsigned short port, const std::vector<std::string> &sources, bool wrongBody = false)
        : heads(port, sources, 102,
                {wrongBody ? wrongPasswordHead() + std::string(3800, 'b') : endlessHead()},
                wrongBody ? wrongPasswordHead().size() : kRequestLine, kPaceBytes)
    {
    }
    UnfinishedHeads heads;
};

// What became of a right-password retry on the connection of a 401 for a
// request without credentials, sent `pause` after the 401: answered, told
// another status, ended with no status while the retry was on its way, or
// ended as idle before it went (a client then retries on a new
// connection); or no 401 came to retry after. The request without
// credentials is sent again on a new connection while it is answered 503,
// 200 times at most: a whole request that can only be refused gives way
// before the strangers at the pace, and beside their connections opened
// again at once, one read in a choice is one that has not begun (on an
// idle machine one request in ten or so is answered 503 200 times).
enum class Retry { Answered, OtherStatus, EndedOnItsWay, NoAnswer, EndedIdle, No401 };

Retry retryAfterA401(const Daemon &daemon, const std::string &source, std::chrono::milliseconds pause)
{
    for (int i = 0; i < 200; i++) {
        RawConnection c(daemon.port(), true, 0, source);
        RawReply r;
        if (!c.send(get("/host", "", "")) || !c.readReply(r, 2))
            return Retry::NoAnswer;
        if (r.status == 503)
            continue;
        if (r.status != 401)
            return Retry::OtherStatus;
        std::this_thread::sleep_for(pause);
        if (c.endsNow())
            return Retry::EndedIdle;
        if (!c.send(get("/host", daemon.auth(), "")))
            return Retry::EndedOnItsWay;
        if (c.readReply(r, 2))
            return r.status == 200 ? Retry::Answered : Retry::OtherStatus;
        return c.endsNow() || c.wasReset() ? Retry::EndedOnItsWay : Retry::NoAnswer;
    }
    return Retry::No401;
}

} // namespace

// Strangers at a client's pace, 102 connections from 100 addresses or from
// 4, opened again at once when ended: heads that bring a request line at
// once, then 500 bytes a second and never end; a whole head with a wrong
// password whose body comes at that pace. A right-password client of
// another address that sends its request at once, 5 or 50 ms after its
// connect is answered within 2 s, 38 times of 40 at least, and a client of
// 24 keep-alive connections loses no request. (Heads and bodies at the
// pace went after silence: a newcomer's silent connection went first, the
// group before the address; 50 ms after its connect the client was
// answered 0 times of 100.) Under ThreadSanitizer the figures are not
// asked (kFiguresChecked): the client is let in.
TEST(Slots, StrangersAtAClientsPaceKeepNoRightPasswordOut)
{
    const std::vector<std::string> four = {floodAddress(0), floodAddress(1), floodAddress(2), floodAddress(3)};
    const struct {
        const char *name;
        std::vector<std::string> sources;
        bool wrongBody;
    } cases[] = {{"heads at the pace, 100 addresses", addresses(10, 100), false},
                 {"heads at the pace, 4 addresses", four, false},
                 {"a wrong password's body at the pace, 100 addresses", addresses(10, 100), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Daemon daemon(kDaemon);
        ASSERT_TRUE(daemon.running()) << daemon.output();
        const int idle = socketsOf(daemon);
        {
            PacedStrangers strangers(daemon.port(), c.sources, c.wrongBody);
            ASSERT_TRUE(holdsConnections(daemon, idle, 100));
            for (const std::chrono::milliseconds after : {0ms, 5ms, 50ms}) {
                const auto opened = strangers.heads.opened();
                int answered = 0;
                for (int i = 0; i < kPacedTries; i++)
                    answered += answeredAfter(daemon, address(200), after, 2) ? 1 : 0;
                EXPECT_GE(answered, kFiguresChecked ? kPacedAnswered : 1)
                    << "of " << kPacedTries << ", " << after.count() << " ms after the connect; the strangers opened "
                    << strangers.heads.opened() - opened << " connections meanwhile";
            }
            if (kFiguresChecked) {
                EXPECT_EQ(lostOfKeepAliveClient(daemon, address(201)), 0) << "of 24 x 10";
            }
        }
        expectSharesWholeAgain(daemon, {c.sources[0], c.sources[1], c.sources[2], c.sources[3]});
    }
}

// Beside heads at a client's pace of 100 addresses, a client sends a
// request without credentials, takes its 401 and retries with the password
// on the same connection 5 or 50 ms later: answered 200 there, 38 times of
// 40 at least, and never ended without a status while the retry was on its
// way. (Idle after the 401 it went first: ended as idle, before the retry
// or as it came.) Under ThreadSanitizer only the ends are asked
// (kFiguresChecked).
TEST(Slots, ARetryAfterA401ForMissingCredentialsKeepsItsPlace)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const int idle = socketsOf(daemon);
    {
        PacedStrangers strangers(daemon.port(), addresses(10, 100));
        ASSERT_TRUE(holdsConnections(daemon, idle, 100));
        for (const std::chrono::milliseconds pause : {5ms, 50ms}) {
            SCOPED_TRACE(std::to_string(pause.count()) + " ms after the 401");
            // Each try a retry after a 401: a try that had no 401 is made
            // again, three times the tries at most.
            int outcomes[6] = {};
            int made = 0;
            for (int i = 0; made < kPacedTries && i < 3 * kPacedTries; i++) {
                const Retry outcome = retryAfterA401(daemon, address(200), pause);
                outcomes[static_cast<int>(outcome)]++;
                made += outcome == Retry::No401 ? 0 : 1;
            }
            ASSERT_EQ(made, kPacedTries) << "too few 401s to retry after";
            const int answered = outcomes[static_cast<int>(Retry::Answered)];
            EXPECT_EQ(outcomes[static_cast<int>(Retry::EndedOnItsWay)], 0) << "retries ended without a status";
            EXPECT_GE(answered, kFiguresChecked ? kPacedAnswered : 1)
                << "of " << kPacedTries << "; another status " << outcomes[static_cast<int>(Retry::OtherStatus)]
                << ", none " << outcomes[static_cast<int>(Retry::NoAnswer)] << ", ended as idle before the retry "
                << outcomes[static_cast<int>(Retry::EndedIdle)];
        }
    }
    expectSharesWholeAgain(daemon, addresses(10, 4));
}

namespace {

// Strangers of `sources` that each open a connection, send one request at
// once (with `authorization`) and end it after its reply, again and again:
// `clients` of them at once, each of the sources in turn.
class StreamOfStrangers {
public:
    StreamOfStrangers(unsigned short port, const std::vector<std::string> &sources, const std::string &authorization,
                      int clients = 160)
    {
        const std::string request = get("/host", authorization, "close");
        for (int t = 0; t < clients; t++)
            loops_.start([this, port, sources, request, clients, t] {
                for (size_t i = t; loops_.running(); i += clients) {
                    RawConnection c(port, true, 0, sources[i % sources.size()]);
                    RawReply r;
                    if (c.send(request))
                        c.readReply(r, 2);
                    made_++;
                }
            });
    }
    unsigned long long made() const { return made_; }

private:
    std::atomic<unsigned long long> made_{0};
    Loops loops_;
};

// The `n`th of the addresses no other client of these tests uses: a client
// that opens one connection.
std::string freshAddress(int n)
{
    return "127.0." + std::to_string(2 + n / 250) + "." + std::to_string(1 + n % 250);
}

} // namespace

// A stream of strangers' connections with a wrong password (PAM's delay
// off), from 100 addresses or from 4, each connection one request at once
// and ended after its reply, thousands a second: a right-password client of
// a fresh address that sends its request at once, 5 or 50 ms after its
// connect is answered within 2 s, 38 times of 40 at least. (Its silent
// connection went before the strangers' requests waiting for their checks:
// 50 ms after its connect it was answered 16 of 40 times beside 100
// addresses, 30 beside 4.) Under ThreadSanitizer the figures are not asked
// (kFiguresChecked), and 5 tries at each pause show the client let in.
TEST(Slots, AStreamOfStrangersConnectionsKeepsNoNewcomerOut)
{
    const std::vector<std::string> four = {floodAddress(0), floodAddress(1), floodAddress(2), floodAddress(3)};
    int fresh = 0;
    for (const auto &sources : {addresses(10, 100), four}) {
        SCOPED_TRACE(std::to_string(sources.size()) + " addresses");
        Daemon daemon(kDaemon);
        ASSERT_TRUE(daemon.running()) << daemon.output();
        {
            StreamOfStrangers strangers(daemon.port(), sources, "Basic ZGVtbzp3cm9uZw==" /* demo:wrong */);
            ASSERT_TRUE(holdsWithin(30, [&] { return strangers.made() > 2000; })) << strangers.made();
            for (const std::chrono::milliseconds after : {0ms, 5ms, 50ms}) {
                const auto made = strangers.made();
                const auto start = Clock::now();
                int answered = 0;
                for (int i = 0; i < (kFiguresChecked ? kPacedTries : 5); i++)
                    answered += answeredAfter(daemon, freshAddress(fresh++), after, 2) ? 1 : 0;
                EXPECT_GE(answered, kFiguresChecked ? kPacedAnswered : 1)
                    << "of " << kPacedTries << ", " << after.count() << " ms after the connect; the strangers made "
                    << (strangers.made() - made) / secondsSince(start) << " connections a second";
            }
        }
        expectSharesWholeAgain(daemon, {sources[0], sources[1], sources[2], sources[3]});
    }
}

// A PUT whose 2 KiB body comes 100 bytes every 2 ms, its head sent at once
// or 5 ms after its connect, with the right password or none, beside 102
// heads of 100 addresses that come at a client's pace (16 bytes at once,
// then 500 bytes a second, never whole), each opened again at once when
// ended: every write of each try is taken and its reply read, its own or,
// when its connection made room for a newcomer, the 503 it was told (a body
// after a head without credentials is among the first to make room). (Told
// 503 while it still sent, it met a reset once its 503 had left: the
// connection closed with its input unread, and its next write failed.)
TEST(Slots, AClientToldItsStatusWhileItSendsReadsIt)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const int idle = socketsOf(daemon);
    const struct {
        const char *name;
        std::string put;
        int status;     // its own reply
        bool firstToGo; // it makes room before the paced heads: told 503 most times
    } clients[] = {{"the right password", beaconPut(daemon), 200, false},
                   {"no credentials", beaconPut(daemon, "", ""), 401, true}};
    {
        PacedStrangers pacers(daemon.port(), addresses(10, 100));
        ASSERT_TRUE(holdsConnections(daemon, idle, 100));
        for (const auto &client : clients)
            for (const std::chrono::milliseconds after : {0ms, 5ms}) {
                SCOPED_TRACE(std::string(client.name) + ", " + std::to_string(after.count()) + " ms after the connect");
                int told = 0; // of the tries, those told 503
                for (int i = 0; i < kPacedTries; i++) {
                    RawConnection c(daemon.port(), true, 0, address(200));
                    std::this_thread::sleep_for(after);
                    bool wrote = c.send(client.put);
                    for (size_t at = 0; wrote && at < 2048; at += 100) {
                        std::this_thread::sleep_for(2ms);
                        wrote = c.send(std::string(std::min<size_t>(100, 2048 - at), 'b'));
                    }
                    RawReply r;
                    const bool read = c.readReply(r, 5);
                    EXPECT_TRUE(wrote) << "try " << i << ": a write failed; read " << (read ? r.status : 0)
                                       << (c.wasReset() ? ", reset" : "");
                    ASSERT_TRUE(read) << "try " << i << ": no reply; came: " << c.pending();
                    EXPECT_TRUE(r.status == client.status || (r.status == 503 && r.body == "Too many connections"))
                        << r.status << " " << r.body;
                    if (r.status == 503) {
                        told++;
                        EXPECT_TRUE(c.endsWithin(2)) << "not ended after the 503: " << c.pending();
                    }
                }
                std::printf("%s, %d ms: %d of %d told 503\n", client.name, static_cast<int>(after.count()), told,
                            kPacedTries);
                if (client.firstToGo) {
                    EXPECT_GT(told, 0) << "none told 503 while it sent";
                }
            }
    }
    expectSharesWholeAgain(daemon, addresses(10, 4));
}

namespace {

// Silent connections, `count` at once, each opened again as soon as the
// daemon ends it, from the next address of a pool: `pool` addresses (the
// `n`th 127.(1 + n / 256).(n % 256).1, each of a network of its own), or
// addresses never used twice (0: from 127.200.0.0/16, of 256 networks).
// At most `pace` connections a second (0: as fast as the daemon ends them);
// three threads share them.
class SilentStream {
public:
    SilentStream(unsigned short port, int pool, int pace, int count = 150) : port_(port), pool_(pool)
    {
        const int threads = 3;
        const auto every = pace > 0 ? std::chrono::duration<double>(threads / static_cast<double>(pace))
                                    : std::chrono::duration<double>(0);
        for (int t = 0; t < threads; t++)
            loops_.start([this, t, every, count] { run(t, count / threads, every); });
    }
    unsigned long long opened() const { return opened_; }

private:
    std::string addressOf(unsigned long long n) const
    {
        if (pool_ == 0) {
            n %= 256 * 254;
            return "127.200." + std::to_string(n % 256) + "." + std::to_string(1 + n / 256);
        }
        n %= static_cast<unsigned long long>(pool_);
        return "127." + std::to_string(1 + n / 256) + "." + std::to_string(n % 256) + ".1";
    }

    void run(int thread, int count, std::chrono::duration<double> every)
    {
        std::vector<pollfd> polled(static_cast<size_t>(count), pollfd{-1, POLLIN, 0});
        auto next = Clock::now();
        unsigned long long taken = 0; // of the thread's part of the pool
        while (loops_.running()) {
            for (pollfd &p : polled) {
                if (p.fd >= 0 || Clock::now() < next)
                    continue;
                p.fd = connectedSocket(port_, addressOf(3 * taken++ + static_cast<unsigned long long>(thread)), 0, true);
                opened_++;
                next = std::max(next + std::chrono::duration_cast<Clock::duration>(every),
                                Clock::now() - std::chrono::milliseconds(20));
            }
            if (poll(polled.data(), polled.size(), 2) <= 0)
                continue;
            for (pollfd &p : polled)
                if (p.fd >= 0 && (p.revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
                    ::close(p.fd); // told 503 or ended: opened again
                    p.fd = -1;
                }
        }
        for (pollfd &p : polled)
            if (p.fd >= 0)
                ::close(p.fd);
    }

    const unsigned short port_;
    const int pool_;
    std::atomic<unsigned long long> opened_{0};
    Loops loops_;
};

} // namespace

// 150 silent connections opened again as soon as they are ended, from a
// pool of 5,000 or 20,000 addresses each of a network of its own, or from
// addresses never used twice, as fast as the daemon ends them or at about
// 5,000 a second: once the pool has turned over, a right-password client of
// a fresh address that sends its request at once, 5 or 50 ms after its
// connect is answered, half of 40 times at least. (Of the 4,096 addresses
// remembered before, none of the pool turned over as the choice saw it: 50
// ms after its connect the client was answered 0 to 10 times of 100, 4 of
// 40 at most; half leaves room for a loaded machine.) Where the figures are
// not checked, 5 tries at each pause show the client let in.
TEST(Slots, SilentStreamsFromLargePoolsKeepNoNewcomerOut)
{
    const struct {
        const char *name;
        int pool;
        int pace;
    } cases[] = {{"5,000 addresses", 5000, 0},
                 {"20,000 addresses", 20000, 0},
                 {"5,000 addresses, 5,000 a second", 5000, 5000},
                 {"20,000 addresses, 5,000 a second", 20000, 5000},
                 {"addresses never used twice, of 256 networks", 0, 0}};
    int fresh = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Daemon daemon(kDaemon);
        ASSERT_TRUE(daemon.running()) << daemon.output();
        const int idle = socketsOf(daemon);
        SilentStream stream(daemon.port(), c.pool, c.pace);
        ASSERT_TRUE(holdsConnections(daemon, idle, 100));
        // Every address of the pool has come once at least, and some twice.
        const unsigned long long warm = kFiguresChecked ? 3 * std::max(c.pool, 5000) / 2 : 1000;
        ASSERT_TRUE(holdsWithin(60, [&] { return stream.opened() > warm; })) << stream.opened();
        for (const std::chrono::milliseconds after : {0ms, 5ms, 50ms}) {
            const auto opened = stream.opened();
            const auto start = Clock::now();
            int answered = 0;
            const int tries = kFiguresChecked ? kPacedTries : 5;
            std::string seen;
            for (int i = 0; i < tries; i++) {
                const int status = statusAfter(daemon, freshAddress(fresh++), after, kTrySeconds);
                answered += status == 200 ? 1 : 0;
                seen += std::to_string(status) + " ";
            }
            EXPECT_GE(answered, kFiguresChecked ? tries / 2 : 1)
                << seen << "of " << tries << ", " << after.count() << " ms after the connect; the stream opened "
                << (stream.opened() - opened) / secondsSince(start) << " connections a second";
        }
    }
}

// Both workers inside long reads; whole requests whose credentials cannot
// be read as a Basic user and password ("Bearer abc", "Basic !!!x") from
// 97 addresses wait for a worker beside a silent newcomer and a
// right-password request of two more addresses; then 100 more such
// requests come, each from an address of its own: they make room among
// themselves, the newcomer keeps its connection and the right password is
// answered 200 once a worker is free. (Ranked as requests that might carry
// the password, they outranked the newcomer, which went first, and then
// the right-password request, the youngest of them: told 503.) The line
// that says the bound is full comes to standard error and the system log,
// once a second at most.
TEST(Slots, CredentialsThatCannotCarryAPasswordHoldNoPlace)
{
    for (const char *credentials : {"Bearer abc", "Basic !!!x"}) {
        SCOPED_TRACE(credentials);
        SlowTargetsDaemon slow;
        Daemon &daemon = slow.daemon;
        ASSERT_TRUE(daemon.running()) << daemon.output();
        auto targetReads = [&] { return countOf(readFile(daemon.callTraceFile()), "fc 32 "); };
        const int idle = socketsOf(daemon);
        const auto start = Clock::now();
        std::vector<std::unique_ptr<RawConnection>> reads, unreadable;
        for (int i = 0; i < 2; i++) {
            reads.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, address(2)));
            ASSERT_TRUE(reads.back()->send(get("/fctarget", daemon.auth(), "")));
        }
        ASSERT_TRUE(holdsWithin(10, [&] { return targetReads() >= 2; })) << "the reads have not begun";
        auto ask = [&](int n) {
            unreadable.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, freshAddress(n)));
            EXPECT_TRUE(unreadable.back()->send(get("/host", credentials, "")));
        };
        for (int n = 0; n < 97; n++)
            ask(n);
        ASSERT_TRUE(holdsConnections(daemon, idle, 99));
        RawConnection newcomer(daemon.port(), true, 0, address(3));
        RawConnection right(daemon.port(), true, 0, address(4));
        ASSERT_TRUE(right.send(get("/host", daemon.auth(), "")));
        ASSERT_TRUE(holdsConnections(daemon, idle, 101)); // one of the 97 has made room
        for (int n = 97; n < 197; n++)
            ask(n);
        EXPECT_TRUE(!newcomer.endsWithin(0.5) && newcomer.pending().empty()) << "the newcomer went: " << newcomer.pending();
        RawReply r;
        ASSERT_TRUE(right.readReply(r, 30)) << right.pending();
        EXPECT_EQ(r.status, 200) << r.body;
        for (auto &c : reads) {
            ASSERT_TRUE(c->readReply(r, 30)) << c->pending();
            EXPECT_EQ(r.status, 200);
        }
        const std::string line = "connection slots are taken";
        const double seconds = secondsSince(start);
        EXPECT_GE(countOf(daemon.output(), line), 1u) << daemon.output();
        EXPECT_LE(countOf(daemon.output(), line), static_cast<size_t>(seconds) + 1) << daemon.output();
        EXPECT_TRUE(holdsWithin(5, [&] { return countOf(daemon.syslogText(), line) >= 1; })) << daemon.syslogText();
    }
}

// A client opens 30 connections at once, over its address's share of 25
// (5 are refused), and sends a right-password request on the first while
// both workers are inside long reads; silent connections of other
// addresses fill the bound, and 3 silent newcomers come: its request is
// answered 200. (The refusals at its own share counted as its address's
// turnover: its request then ranked with the silent ones, its address's
// oldest, and the first newcomer took its slot.)
TEST(Slots, RefusalsAtAnAddressesOwnShareAreNoTurnover)
{
    SlowTargetsDaemon slow;
    Daemon &daemon = slow.daemon;
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const int idle = socketsOf(daemon);
    std::vector<std::unique_ptr<RawConnection>> reads, own, others;
    for (int i = 0; i < 2; i++) {
        reads.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, address(2)));
        ASSERT_TRUE(reads.back()->send(get("/fctarget", daemon.auth(), "")));
    }
    for (int i = 0; i < 30; i++)
        own.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, address(5)));
    size_t refused = 0;
    ASSERT_TRUE(holdsWithin(10, [&] {
        refused = 0;
        for (auto &c : own)
            refused += c->pending().empty() && !c->endsNow() ? 0 : 1;
        return refused == 5;
    })) << refused << " refused";
    ASSERT_TRUE(own[0]->send(get("/host", daemon.auth(), "")));
    for (int a = 0; a < 73; a++)
        others.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, floodAddress(a)));
    ASSERT_TRUE(holdsConnections(daemon, idle, 100));
    for (int a = 73; a < 76; a++)
        others.push_back(std::make_unique<RawConnection>(daemon.port(), true, 0, floodAddress(a)));
    RawReply r;
    ASSERT_TRUE(own[0]->readReply(r, 30)) << own[0]->pending();
    EXPECT_EQ(r.status, 200) << r.body;
}
