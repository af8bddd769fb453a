// The real daemon's front end as clients meet it: what it admits where
// connections are made (a bound that does not follow the descriptor limit,
// a share of it per client address), the limits of a request that has
// begun and of a reply that waits for its socket, which hold whatever the
// routes are doing, what clients that do not read cost it in descriptors,
// memory and processor time, what a failed credential check costs, and how
// it reads heads that are not plain. The daemon's figures come from /proc.
#include "DaemonHarness.h"
#include "Figures.h"
#include "HttpClient.h"
#include "RawConnection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using nlohmann::json;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kBase = "/krbnFcArboliteVexa";
const char kNoRoute[] = "The requested method does not exist";
const char kTooManyConnections[] = "Too many connections";
const char kRequestTimeout[] = "Request Timeout";

// The daemon's figures.
// The most connections served at once, and never more than the descriptor
// limit less the reserve (nor fewer than a quarter of the limit).
constexpr size_t kMostConnections = 100;
constexpr size_t kDescriptorReserve = 96;
// One client address holds at most a quarter of the bound.
constexpr size_t kShareDivisor = 4;
// A connection with nothing pending is ended after this, without a reply.
constexpr double kIdleSeconds = 10;
// A request that has begun: its head whole within this of its first byte,
// its body within kBodySeconds after the head and a second more for each
// kBodyBytesPerSecond declared.
constexpr double kHeadSeconds = 10;
constexpr double kBodySeconds = 10;
constexpr double kBodyBytesPerSecond = 512;
// While a reply waits for its socket, the socket takes at least
// kWriteWindowBytes in each kWriteWindowSeconds, what it took beyond that
// before counting (up to 160 KiB), or the connection is reset.
constexpr double kWriteWindowSeconds = 10;
constexpr size_t kWriteWindowBytes = 20 * 1024;
// The most the daemon keeps of a request.
constexpr size_t kRequestLimit = 4096;
// How near the daemon's memory comes back to its figure before the clients.
constexpr long kMemoryMarginKiB = 8 * 1024;

// The margins of these tests: they run side by side on a loaded machine.
// A time or processor bound lies well below what the fault it pins costs
// and far above what the optimised daemon takes there; under the
// sanitizers such a figure is not checked (kFiguresChecked), a limit's
// lateness is given more room, and "at once" is what comes before the
// route beside is over.
// A right password beside a wrong-password flood, the median answer: a
// check whose cost grew with the connections took 1.06 s.
constexpr double kRightPasswordMedianSeconds = 0.35;
// A client of another address while one address holds all it can: one
// address's readers kept the others out (503) for a minute.
constexpr double kOtherAddressServedSeconds = 5;
// The processor time clients that do not read may cost, a share of a core:
// one such client whose input was read at line rate took 0.8 of a core.
constexpr double kCpuShare = 0.3;
// How much later than its time a limit may act, and how much earlier.
constexpr double kLate = kFiguresChecked ? 3 : 10;
constexpr double kEarly = 0.5;
// Descriptors the daemon may hold beside its connections while routes run
// and nothing new begins: the newcomer being admitted, a few of the
// libraries' and the logs' come and gone.
constexpr int kDescriptorMargin = 8;
// What "at once" is while the workers are inside routes, well below the
// length of the long route the tests put beside (12 s), which a request
// waiting for that route's worker would take.
constexpr double kFewSeconds = 5;
// A client that never reads, its receive buffer small, is reset this long
// after its socket filled: what the socket took at once (its receive window
// and the 16 KiB the daemon lets wait unsent, about 25 KB) pays for one
// window at most: reset 10 or 20 s on. The client sees its buffer full
// before the daemon has filled its own 16 KiB, which a loaded sanitized
// daemon takes seconds to do: reset at 24.1 s there. The faults: reset as
// the bytes first wait (0 s), or not until the routes beside are over.
constexpr double kResetAfterFilledLeast = kWriteWindowSeconds / 2;
constexpr double kResetAfterFilledMost = 2 * kWriteWindowSeconds + 12;

// Ports of the end-to-end adapters (e2e-inventory.json), each of its own
// adapter; both read the statistics that GET /fcport/FECStats asks for.
const char kPort32[] = "21:00:00:0a:f5:c1:e1:01";
const char kPort64[] = "21:00:00:0a:f5:c1:e2:01";
// The simulated driver's callbacks: the host count (each start of the
// library: two at the daemon's start, one per GET /host/sync) and the
// statistics read of GET /fcport/FECStats (no other route here).
constexpr int kHostCountCallback = 16;
constexpr int kStatisticsCallback = 60;

// The statistics calls of the simulated driver begun so far (a daemon with
// its call trace on).
size_t statisticsCallsBegun(const Daemon &daemon)
{
    return countOf(readFile(daemon.callTraceFile()), "fc " + std::to_string(kStatisticsCallback) + " ");
}

size_t connectionBound(size_t limit)
{
    const size_t lessReserve = limit > kDescriptorReserve ? limit - kDescriptorReserve : 0;
    return std::min(kMostConnections, std::max(lessReserve, limit / 4));
}

size_t shareOf(size_t bound)
{
    return bound / kShareDivisor;
}

size_t ownDescriptorLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur;
}

// A local address of the loopback other than 127.0.0.1, the tests' own.
std::string address(int n)
{
    return "127.0.0." + std::to_string(n);
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void sleepFor(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void sleepUntil(Clock::time_point start, double seconds)
{
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(seconds)));
}

std::string repeated(const std::string &text, int times)
{
    std::string out;
    for (int i = 0; i < times; i++)
        out += text;
    return out;
}

bool holdsKey(const std::string &body, const char *key)
{
    const json j = json::parse(body, nullptr, false);
    return j.is_object() && j.contains(key);
}

std::string describe(const RawReply &reply)
{
    return reply.version + " " + std::to_string(reply.status) + " " + reply.body.substr(0, 80);
}

// A refusal as the daemon writes it at the bound and past an address's
// share: 503, its text, "Connection: Close", then the end.
void expectTooMany(RawConnection &conn, const RawReply &reply)
{
    EXPECT_EQ(reply.status, 503) << describe(reply);
    EXPECT_EQ(reply.body, kTooManyConnections);
    EXPECT_EQ(reply.headers.count("connection") ? reply.headers.at("connection") : "", "Close");
    EXPECT_TRUE(conn.endsWithin(2)) << "not ended after the 503: " << conn.pending();
}

// The 408 of a request not whole in time, then the end.
void expectTimedOut(RawConnection &conn, const RawReply &reply)
{
    EXPECT_EQ(reply.status, 408) << describe(reply);
    EXPECT_EQ(reply.body, kRequestTimeout);
    EXPECT_EQ(reply.headers.count("connection") ? reply.headers.at("connection") : "", "Close");
    EXPECT_TRUE(conn.endsWithin(2)) << "not ended after the 408: " << conn.pending();
}

// Connections that sent nothing, sorted by what the daemon did with them
// once `refused` of them were refused or `seconds` have passed: refused (a
// 503, checked) or held without a word.
struct Admitted {
    size_t refused = 0;
    size_t held = 0;
};

Admitted sortOut(std::vector<std::unique_ptr<RawConnection>> &conns, size_t refused, double seconds)
{
    Admitted out;
    std::vector<bool> seen(conns.size());
    auto look = [&] {
        for (size_t i = 0; i < conns.size(); i++) {
            RawReply r;
            if (!seen[i] && conns[i]->readReply(r, 0.02)) {
                expectTooMany(*conns[i], r);
                seen[i] = true;
                out.refused++;
            }
        }
        return out.refused >= refused;
    };
    holdsWithin(seconds, look);
    look(); // and one more look for more than that
    for (size_t i = 0; i < conns.size(); i++)
        if (!seen[i]) {
            EXPECT_EQ(conns[i]->pending(), "") << "neither a 503 nor nothing";
            out.held++;
        }
    return out;
}

// A thread of the test, told to stop and joined however the test leaves.
class Background {
public:
    explicit Background(std::function<void(const std::atomic<bool> &running)> body)
        : thread_([this, body = std::move(body)] { body(running_); })
    {
    }
    ~Background() { stop(); }
    Background(const Background &) = delete;
    Background &operator=(const Background &) = delete;

    // Tells it to stop, without waiting (to stop several at once).
    void askToStop() { running_ = false; }
    void stop()
    {
        askToStop();
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> running_{true};
    std::thread thread_;
};

std::string statisticsRequest(const Daemon &daemon, const std::string &handle)
{
    return requestText("GET",
                       kBase + "/fcport/FECStats" +
                           queryString({{"HostHandle", localHostHandle()}, {"PhyPortHandle", handle}}),
                       daemon.auth());
}

} // namespace

// Where connections are made the daemon admits its bound and no more, and
// from one client address a share of it: one over either is answered 503
// and closed, while other addresses are still admitted; the slots are free
// again once their connections have gone. At a descriptor limit of 128 the
// bound is the limit less the reserve; at the tests' own (the shipped
// 20,000) it is the fixed most.
TEST(FrontEnd, ConnectionsAreAdmittedUpToTheBoundAndAShareOfItPerAddress)
{
    for (const unsigned limit : {128u, 0u}) {
        const size_t bound = connectionBound(limit != 0 ? limit : ownDescriptorLimit()), share = shareOf(bound);
        SCOPED_TRACE("descriptor limit " + std::to_string(limit) + ", bound " + std::to_string(bound));
        ASSERT_GE(share, 2u);
        DaemonOptions options;
        options.descriptorLimit = limit;
        Daemon daemon(kDaemon, options);
        ASSERT_TRUE(daemon.running()) << daemon.output();
        const unsigned short port = daemon.port();
        auto openFrom = [&](std::vector<std::unique_ptr<RawConnection>> &into, const std::string &source) {
            into.push_back(std::make_unique<RawConnection>(port, true, 0, source));
            EXPECT_TRUE(into.back()->open()) << source;
            std::this_thread::sleep_for(milliseconds(5));
        };

        // One address, three over its share.
        std::vector<std::unique_ptr<RawConnection>> one;
        for (size_t i = 0; i < share + 3; i++)
            openFrom(one, address(2));
        const Admitted fromOne = sortOut(one, 3, 10);
        EXPECT_EQ(fromOne.refused, 3u);
        EXPECT_EQ(fromOne.held, share);

        // Another address is admitted, and served.
        RawConnection other(port, true, 0, address(3));
        ASSERT_TRUE(other.send(requestText("GET", kBase + "/host", daemon.auth(), "HTTP/1.1", "")));
        RawReply r;
        ASSERT_TRUE(other.readReply(r, 10)) << other.pending();
        EXPECT_EQ(r.status, 200) << describe(r);

        // Addresses under their share, up to three over the bound: the bound
        // full of connections without a request, each of the three takes the
        // slot of an idle one of the address that holds the most, which is
        // answered 503 as it never sent a request, and none of the three is
        // refused; the one connection of the other address stays.
        const size_t left = bound - share - 1;
        std::vector<std::unique_ptr<RawConnection>> many;
        for (size_t i = 0; i < left + 3; i++)
            openFrom(many, address(10 + (int)(i / (share - 1))));
        size_t open = 0, tooMany = 0;
        auto look = [&] {
            for (auto *group : {&one, &many})
                for (auto &conn : *group) {
                    RawReply refusal;
                    if (conn->readReply(refusal, 0.01)) {
                        expectTooMany(*conn, refusal);
                        tooMany++;
                    }
                }
            return tooMany >= 3;
        };
        holdsWithin(10, look);
        look(); // and one more look for more than that
        for (auto *group : {&one, &many})
            for (auto &conn : *group)
                open += conn->endsWithin(0.01) ? 0 : 1;
        EXPECT_EQ(tooMany, 3u) << "three made room";
        EXPECT_FALSE(many.back()->endsWithin(0.01)) << "the last one over the bound was not admitted";
        EXPECT_FALSE(other.endsWithin(0.01)) << "the other address's one connection made room";
        EXPECT_EQ(open + 1, bound);
        // Their slots come back once they have gone: the first address is
        // served up to its share again.
        one.clear();
        many.clear();
        std::vector<int> statuses;
        holdsWithin(20, [&] { // once the daemon has seen them go
            std::vector<std::unique_ptr<RawConnection>> again;
            for (size_t i = 0; i < share; i++) {
                openFrom(again, address(2));
                again.back()->send(requestText("GET", kBase + "/host", daemon.auth(), "HTTP/1.1", ""));
            }
            statuses.clear();
            for (auto &conn : again)
                statuses.push_back(conn->readReply(r, 10) ? r.status : 0);
            return std::count(statuses.begin(), statuses.end(), 200) == (long)share;
        });
        EXPECT_EQ(statuses, std::vector<int>(share, 200));
    }
}

// Both workers inside long routes (statistics reads the simulated driver
// answers 6 or 8 s late), and 400 connections that send nothing from sixteen
// addresses at a descriptor limit of 256: the daemon's descriptors never
// pass what it had before by more than its bound of slots and as many
// refusals on their way out, those over the bound are answered 503 at once
// and closed once it has left, and once the routes end a save of a
// port's parameters to a file, asked before the flood on a connection of
// its own, succeeds while the flood is held, and the listings read as
// before it.
TEST(FrontEnd, SilentConnectionsBesideLongRoutesStayInTheBoundAndRoutesStillOpenFiles)
{
    // The flood is made while the routes run, and the save runs once they
    // are over, within the idle limit of the flood's first connections: a
    // loaded sanitized test takes longer over the flood.
    constexpr int kStatisticsMs = kFiguresChecked ? 6000 : 8000;
    constexpr unsigned kLimit = 256;
    constexpr int kFlood = 400;
    FaultyDescription slow(json::array({{{"id", kStatisticsCallback}, {"delay_ms", kStatisticsMs}}}));
    DaemonOptions options;
    options.adapters = slow.path();
    options.descriptorLimit = kLimit;
    options.callTrace = true; // a statistics call is traced before its delay
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const unsigned short port = daemon.port();
    const size_t bound = connectionBound(kLimit);
    const auto handles = portHandlesOf(daemon);
    ASSERT_TRUE(handles.count(kPort32) == 1 && handles.count(kPort64) == 1);
    const HttpReply portsBefore = httpRequest(port, "GET", kBase + "/fcport", daemon.auth());
    const HttpReply adaptersBefore = httpRequest(port, "GET", kBase + "/fcadapter", daemon.auth());
    ASSERT_EQ(portsBefore.status, 200);
    ASSERT_EQ(adaptersBefore.status, 200);
    char dir[] = "/tmp/frontend_e2eXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string saved = std::string(dir) + "/params.xml";

    RawConnection statistics32(port), statistics64(port), save(port), ports(port), adapters(port);
    const size_t statisticsBefore = statisticsCallsBegun(daemon);
    ASSERT_TRUE(statistics32.send(statisticsRequest(daemon, handles.at(kPort32))));
    ASSERT_TRUE(statistics64.send(statisticsRequest(daemon, handles.at(kPort64))));
    ASSERT_TRUE(holdsWithin(10, [&] { return statisticsCallsBegun(daemon) >= statisticsBefore + 2; }))
        << "both workers inside";
    ASSERT_TRUE(save.send(requestText("POST",
                                      kBase + "/fcport/portparametersoperations" +
                                          queryString({{"HostHandle", localHostHandle()},
                                                       {"PhyPortHandle", handles.at(kPort32)},
                                                       {"FileName", saved}}),
                                      daemon.auth())));
    ASSERT_TRUE(ports.send(requestText("GET", kBase + "/fcport", daemon.auth())));
    ASSERT_TRUE(adapters.send(requestText("GET", kBase + "/fcadapter", daemon.auth())));

    const int before = daemon.openDescriptors();
    ASSERT_GT(before, 0);
    std::atomic<int> most{before};
    Background sampler([&](const std::atomic<bool> &running) {
        while (running) {
            const int n = daemon.openDescriptors();
            if (n > most)
                most = n;
            std::this_thread::sleep_for(milliseconds(5));
        }
    });
    const auto flooded = Clock::now();
    std::vector<std::unique_ptr<RawConnection>> flood;
    for (int i = 0; i < kFlood; i++) {
        flood.push_back(std::make_unique<RawConnection>(port, false, 0, address(20 + i % 16)));
        EXPECT_TRUE(flood.back()->open()) << i;
        std::this_thread::sleep_for(milliseconds(5));
    }
    // The refused are closed once their 503 has left and they have sent
    // nothing for a while, not at the limit of an ended connection (5 s,
    // which the fault waited out, the refused kept open beside the bound):
    // soon the daemon holds the bound of connections beside what it had
    // before.
    if (kFiguresChecked) {
        EXPECT_TRUE(holdsWithin(2.5, [&] {
            return daemon.openDescriptors() <= before + (int)bound - 5 + kDescriptorMargin;
        })) << daemon.openDescriptors() << " descriptors, " << before << " before the flood";
    }
    // Each connection past the bound took the slot of one of the flood's,
    // which was answered 503 (it had sent no request); five of the bound,
    // with requests under way, were taken before it.
    const Admitted admitted = sortOut(flood, kFlood - (bound - 5), 20);
    EXPECT_EQ(admitted.refused + admitted.held, (size_t)kFlood);
    EXPECT_EQ(admitted.held, bound - 5);

    for (RawConnection *statistics : {&statistics32, &statistics64}) {
        RawReply r;
        ASSERT_TRUE(statistics->readReply(r, kStatisticsMs / 1000.0 + 30)) << statistics->pending();
        EXPECT_EQ(r.status, 200) << describe(r);
        EXPECT_TRUE(holdsKey(r.body, "StatsNames")) << describe(r);
    }
    RawReply r;
    ASSERT_TRUE(save.readReply(r, 30)) << save.pending();
    // It ran while the flood's connections were held.
    size_t stillHeld = 0;
    for (auto &conn : flood)
        stillHeld += conn->endsWithin(0.01) ? 0 : 1;
    EXPECT_EQ(stillHeld, admitted.held) << "the save ran " << secondsSince(flooded) << " s after the flood began";
    EXPECT_EQ(r.status, 200) << describe(r);
    const json saveReply = json::parse(r.body, nullptr, false);
    EXPECT_TRUE(saveReply.is_object() && saveReply["ReturnCode"] == 0 &&
                saveReply["ResultMessage"] == "Operation Successful!!")
        << r.body;
    EXPECT_TRUE(std::filesystem::exists(saved));
    for (auto [conn, beforeFlood] : {std::pair{&ports, &portsBefore}, std::pair{&adapters, &adaptersBefore}}) {
        ASSERT_TRUE(conn->readReply(r, 30)) << conn->pending();
        EXPECT_EQ(r.status, 200) << describe(r);
        EXPECT_EQ(json::parse(r.body, nullptr, false), json::parse(beforeFlood->body)) << r.body;
    }
    sampler.stop();
    // At most the bound of slots and as many refused that are still read
    // after their 503 (Endpoint::limitLingering; under load they wait for
    // the poll):
    // never the descriptor limit, the fault of a flood held up to it. A
    // sound daemon under ThreadSanitizer at a load of 15 had 168 over its
    // figure before the flood at a bound of 100.
    EXPECT_LE(most, before + 2 * (int)bound)
        << before << " descriptors before the flood, " << admitted.held << " connections of it held";
    EXPECT_LT(most, (int)kLimit);
    EXPECT_EQ(daemon.output().find("Too many open files"), std::string::npos) << daemon.output();
    EXPECT_EQ(daemon.syslogText().find("Too many open files"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// A hundred clients from five addresses pipeline requests near the request
// limit whose replies they never read, then leave: the daemon's resident
// memory comes back to within a few MiB of its figure before they came.
TEST(FrontEnd, MemoryKeptForClientsThatDoNotReadIsGivenBackWhenTheyGo)
{
    if (!kFiguresChecked)
        GTEST_SKIP() << "the sanitizers' allocators keep what is freed: the resident memory tells nothing here";
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const unsigned short port = daemon.port();
    const std::string request = "GET " + kBase + "/fcport HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
                                daemon.auth() + "\r\nX-Pad: " + std::string(kRequestLimit - 300, 'p') + "\r\n\r\n";
    ASSERT_LT(request.size(), kRequestLimit);
    // The route's own first use of memory comes before the figure.
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(rawHttpRequest(port, request).status, 200);
    sleepFor(0.5);
    const long before = daemon.residentKiB();
    ASSERT_GT(before, 0);

    std::vector<std::unique_ptr<NonReadingClient>> clients;
    for (int i = 0; i < 100; i++) {
        clients.push_back(std::make_unique<NonReadingClient>(port, repeated(request, 20), false, address(2 + i % 5)));
        ASSERT_TRUE(clients.back()->connected()) << i;
    }
    const auto filling = Clock::now();
    for (auto &client : clients)
        client->waitFilled(std::max(0.01, 10 - secondsSince(filling)));
    const long during = daemon.residentKiB();
    clients.clear();
    long after = during;
    holdsWithin(20, [&] { // the daemon has seen them go
        after = daemon.residentKiB();
        return after - before < kMemoryMarginKiB;
    });
    EXPECT_LT(after - before, kMemoryMarginKiB)
        << "resident memory: " << before << " KiB before, " << during << " KiB with the clients, " << after
        << " KiB after";
    EXPECT_EQ(httpRequest(port, "GET", kBase + "/host", daemon.auth()).status, 200);
}

// One address opens as many connections as it can at a descriptor limit of
// 256, each pipelining requests and reading 2 KB every half second (twice
// the minimum rate): it holds no more than its share and keeps what it
// holds, and a client of another address with the right password is served
// within a few seconds, time after time. A reader at 512 B/s, under the minimum, is
// ended.
TEST(FrontEnd, OneAddressHoldsItsShareAtMostAndAReaderUnderTheMinimumRateIsEnded)
{
    constexpr unsigned kLimit = 256;
    DaemonOptions options;
    options.descriptorLimit = kLimit;
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const unsigned short port = daemon.port();
    const size_t bound = connectionBound(kLimit), share = shareOf(bound);
    static_assert(2048 * 2 >= 2 * kWriteWindowBytes / kWriteWindowSeconds, "the readers read at twice the minimum");
    static_assert(512 * kWriteWindowSeconds < kWriteWindowBytes, "the slow reader reads under the minimum");
    const std::string pipelined = repeated(requestText("GET", "/", "", "HTTP/1.1", ""), 4000);

    const auto start = Clock::now();
    RateReader slow(port, pipelined, 256, milliseconds(500), address(4));
    ASSERT_TRUE(slow.connected());
    // More than the daemon's bound at 256 before the mend (160).
    std::vector<std::unique_ptr<RateReader>> readers;
    for (size_t i = 0; i < kLimit - kDescriptorReserve + 10; i++) {
        readers.push_back(std::make_unique<RateReader>(port, pipelined, 2048, milliseconds(500), address(2)));
        ASSERT_TRUE(readers.back()->connected()) << i;
        std::this_thread::sleep_for(milliseconds(5));
    }
    sleepFor(1);
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE("right password " + std::to_string(i));
        const auto asked = Clock::now();
        RawConnection right(port, true, 0, address(3));
        ASSERT_TRUE(right.send(requestText("GET", kBase + "/host", daemon.auth())));
        RawReply r;
        EXPECT_TRUE(right.readReply(r, kFiguresChecked ? kOtherAddressServedSeconds : 30)) << right.pending();
        EXPECT_EQ(r.status, 200) << describe(r);
        if (kFiguresChecked) {
            EXPECT_LT(secondsSince(asked), kOtherAddressServedSeconds);
        }
        sleepFor(1);
    }

    // What its socket took at once counts: it may pay for a window more.
    EXPECT_TRUE(slow.endedWithin(3 * kWriteWindowSeconds + kLate + 2 - secondsSince(start)))
        << "a reader at 512 B/s still served after " << secondsSince(start) << " s";
    EXPECT_EQ(slow.firstStatus(), 404) << "it was served before it was ended";
    size_t held = 0, refused = 0, ended = 0;
    for (auto &reader : readers) {
        if (reader->firstStatus() == 503) {
            refused++;
            continue;
        }
        held++;
        if (reader->endedAfter() >= 0)
            ended++;
    }
    EXPECT_LE(held, share) << refused << " refused";
    EXPECT_GT(held, 0u);
    EXPECT_EQ(ended, 0u) << "readers at twice the minimum rate ended";
}

// Wrong passwords from 3,000 connections of thirty addresses, each sent
// again as its refusal comes (after pam_unix's failure delay), beside a
// client of another address with the right password on a connection of
// its own: a failed check costs the same whatever the number of
// connections, and the right password is answered at once. A bound of the
// behaviour, not a measure of speed.
TEST(FrontEnd, AWrongPasswordFloodLeavesTheRightPasswordAnsweredAtOnce)
{
    constexpr int kFloodAddresses = 30, kFloodEach = 100;
    DaemonOptions options;
    options.unixPam = true;
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const unsigned short port = daemon.port();
    const std::string good = requestText("GET", kBase + "/host", daemon.auth(), "HTTP/1.1", "");
    const std::string wrong =
        requestText("GET", kBase + "/host", basicAuth("demo", "Wr0ng" + daemon.password()), "HTTP/1.1", "");
    RawConnection right(port, true, 0, address(3));
    RawReply r;
    ASSERT_TRUE(right.send(good));
    ASSERT_TRUE(right.readReply(r, 10)) << right.pending();
    ASSERT_EQ(r.status, 200);

    std::atomic<int> refusals{0}, opened{0};
    std::vector<std::unique_ptr<Background>> flood;
    for (int a = 0; a < kFloodAddresses; a++)
        flood.push_back(std::make_unique<Background>([&, a](const std::atomic<bool> &running) {
            std::vector<std::unique_ptr<RawConnection>> conns;
            for (int i = 0; i < kFloodEach && running; i++) {
                conns.push_back(std::make_unique<RawConnection>(port, true, 0, address(10 + a)));
                // A thousand a second in all: the daemon's backlog stays short of full.
                std::this_thread::sleep_for(milliseconds(kFloodAddresses));
            }
            opened++;
            while (running && !conns.empty()) {
                for (auto &conn : conns)
                    conn->send(wrong);
                std::vector<std::unique_ptr<RawConnection>> kept;
                for (auto &conn : conns) {
                    RawReply refusal;
                    if (conn->readReply(refusal, running ? 10 : 0.01) && refusal.status == 401) {
                        refusals++;
                        kept.push_back(std::move(conn));
                    }
                }
                conns.swap(kept);
            }
        }));
    // All connections made and their refusals coming (a loaded machine
    // takes longer than the 3 s the connections take alone); the client who
    // is in asks now and then meanwhile, as a keep-alive client does inside
    // the idle limit.
    const auto flooding = Clock::now();
    auto lastAsked = flooding;
    while ((opened < kFloodAddresses || refusals == 0) && secondsSince(flooding) < 60) {
        sleepFor(0.1);
        if (secondsSince(lastAsked) > kIdleSeconds / 4) {
            ASSERT_TRUE(right.send(good));
            ASSERT_TRUE(right.readReply(r, kFiguresChecked ? 10 : 30)) << right.pending();
            ASSERT_EQ(r.status, 200) << describe(r);
            lastAsked = Clock::now();
        }
    }
    ASSERT_GT(refusals, 0) << "no flood: " << opened << " of " << kFloodAddresses << " addresses connected in 60 s";
    sleepFor(1);

    std::vector<double> took;
    for (int i = 0; i < 20; i++) {
        const auto asked = Clock::now();
        ASSERT_TRUE(right.send(good));
        ASSERT_TRUE(right.readReply(r, kFiguresChecked ? 5 : 30)) << right.pending();
        EXPECT_EQ(r.status, 200) << describe(r);
        took.push_back(secondsSince(asked));
        std::this_thread::sleep_for(milliseconds(100));
    }
    for (auto &client : flood)
        client->askToStop();
    flood.clear();
    EXPECT_GT(refusals, 0) << "no flood";
    std::string listed;
    for (double t : took)
        listed += std::to_string((int)(t * 1000)) + " ";
    std::sort(took.begin(), took.end());
    if (kFiguresChecked) {
        EXPECT_LT(took[took.size() / 2], kRightPasswordMedianSeconds)
            << "answered in (ms): " << listed << "beside " << refusals << " refusals";
    }
}

// Four clients write requests without end and read nothing: the daemon
// keeps one request of each and leaves the rest in the kernel, so TCP
// holds the senders back and the daemon stays all but idle. Two pipeline
// requests with credentials, one without, one sends a request over the
// limit (413) again and again.
TEST(FrontEnd, ClientsThatWriteWithoutEndAndNeverReadCostLittle)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const unsigned short port = daemon.port();
    const std::string credentials =
        repeated(requestText("GET", kBase + "/host", daemon.auth(), "HTTP/1.1", ""), 100);
    const std::vector<std::string> kinds = {
        credentials,
        credentials,
        repeated(requestText("GET", "/", "", "HTTP/1.1", ""), 1000),
        "GET " + kBase + "/host?x=" + std::string(2 * kRequestLimit, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
    };
    std::vector<std::unique_ptr<NonReadingClient>> blasters;
    for (const std::string &requests : kinds) {
        blasters.push_back(std::make_unique<NonReadingClient>(port, requests, true));
        ASSERT_TRUE(blasters.back()->connected());
    }
    for (auto &b : blasters)
        ASSERT_TRUE(b->waitFilled(20)) << "their replies kept coming";

    const double cpuBefore = daemon.cpuSeconds();
    std::vector<unsigned long long> sentBefore;
    for (auto &b : blasters)
        sentBefore.push_back(b->bytesSent());
    const auto held = Clock::now();
    sleepFor(7); // short of the write limit's reset
    const double seconds = secondsSince(held), cpu = daemon.cpuSeconds() - cpuBefore;
    if (kFiguresChecked) {
        EXPECT_LT(cpu, kCpuShare * seconds) << cpu << " s of processor time in " << seconds << " s";
    }
    for (size_t i = 0; i < blasters.size(); i++)
        EXPECT_LT(blasters[i]->bytesSent() - sentBefore[i], 64ull << 20)
            << "client " << i << " wrote on at line rate: the daemon read its input";
    EXPECT_EQ(httpRequest(port, "GET", kBase + "/host", daemon.auth()).status, 200);
}

// The idle limit is for a connection with nothing pending: a request that
// has begun has limits of its own from its first byte, its head whole
// within 10 s, its body within 10 s of the head and a second for each 512
// bytes declared. Past them it is answered 408 and its connection closed;
// it is never ended without a reply. A request begun before the idle limit
// and finished after it is served.
TEST(FrontEnd, ARequestThatHasBegunIsServedOrAnswered408NeverCut)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const unsigned short port = daemon.port();
    const std::string host = requestText("GET", kBase + "/host", daemon.auth(), "HTTP/1.1", "");
    constexpr size_t kDeclared = 1024;
    const std::string post = "POST " + kBase + "/nosuchroute HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " +
                             daemon.auth() + "\r\nContent-Length: " + std::to_string(kDeclared) + "\r\n\r\n" +
                             std::string(100, 'b');
    const double bodyDue = kBodySeconds + kDeclared / kBodyBytesPerSecond;

    const auto start = Clock::now();
    RawConnection idle(port), split(port), headless(port), trickle(port), bodiless(port);
    ASSERT_TRUE(idle.open() && split.open() && headless.open() && trickle.open() && bodiless.open());
    ASSERT_TRUE(headless.send(host.substr(0, 20))); // and nothing more
    ASSERT_TRUE(bodiless.send(post));               // a whole head, a tenth of its body
    // A head that goes on coming, a byte every half second, never whole.
    Background trickler([&](const std::atomic<bool> &running) {
        for (size_t i = 0; running && i + 4 < host.size(); i++) {
            if (!trickle.send(host.substr(i, 1)))
                return;
            std::this_thread::sleep_for(milliseconds(500));
        }
    });

    // The first 20 bytes 8.5 s after the connection was made (time to spare
    // before the idle limit on a loaded machine), the rest 2 s later, past it.
    sleepUntil(start, kIdleSeconds - 1.5);
    ASSERT_TRUE(split.send(host.substr(0, 20)));

    sleepUntil(start, kIdleSeconds - kEarly);
    RawReply r;
    EXPECT_FALSE(idle.endsWithin(0.01)) << "idle ended early";
    for (RawConnection *begun : {&headless, &trickle, &bodiless})
        EXPECT_FALSE(begun->readReply(r, 0.01)) << "answered early: " << describe(r);

    sleepUntil(start, kIdleSeconds + 0.5);
    ASSERT_TRUE(split.send(host.substr(20)));
    if (split.readReply(r, 10)) {
        EXPECT_EQ(r.status, 200) << describe(r);
        EXPECT_TRUE(holdsKey(r.body, "HostInfo")) << describe(r);
    } else {
        ADD_FAILURE() << "split across the idle limit: no reply, got \"" << split.pending() << "\"";
    }

    EXPECT_TRUE(idle.endsWithin(std::max(0.01, kIdleSeconds + kLate - secondsSince(start)))) << idle.pending();
    for (RawConnection *head : {&headless, &trickle}) {
        if (head->readReply(r, std::max(0.01, kHeadSeconds + kLate - secondsSince(start)))) {
            EXPECT_LT(secondsSince(start), kHeadSeconds + kLate);
            expectTimedOut(*head, r);
        } else {
            ADD_FAILURE() << (head == &headless ? "a head left unfinished" : "a head that trickles")
                          << ": no 408, got \"" << head->pending() << "\""
                          << (head->endsWithin(0.01) ? ", and the connection ended" : "");
        }
    }
    trickler.stop();

    sleepUntil(start, bodyDue - kEarly);
    EXPECT_FALSE(bodiless.readReply(r, 0.01)) << "body timed out early: " << describe(r);
    ASSERT_TRUE(bodiless.readReply(r, std::max(0.01, bodyDue + kLate - secondsSince(start))))
        << "a body left unfinished: no 408, got \"" << bodiless.pending() << "\""
        << (bodiless.endsWithin(0.01) ? ", and the connection ended" : "");
    expectTimedOut(bodiless, r);
}

// A client that never reads is reset a write window or two after its
// socket filled, while both workers are inside long routes (a sync of the
// driver and a statistics read, each answered 60 s late).
TEST(FrontEnd, AClientThatNeverReadsIsResetOnTimeWhileBothWorkersAreInsideRoutes)
{
    constexpr int kRouteMs = 60000;
    static_assert(kRouteMs > 1000 * (kResetAfterFilledMost + 2), "the routes outlast the reset");
    FaultyDescription slow(json::array({{{"id", kHostCountCallback}, {"count", 2}}, // the daemon's start
                                        {{"id", kHostCountCallback}, {"delay_ms", kRouteMs}},
                                        {{"id", kStatisticsCallback}, {"delay_ms", kRouteMs}}}));
    DaemonOptions options;
    options.adapters = slow.path();
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const unsigned short port = daemon.port();
    const auto handles = portHandlesOf(daemon);
    ASSERT_EQ(handles.count(kPort32), 1u);

    NonReadingClient reader(port, repeated(requestText("GET", kBase + "/fcport", daemon.auth(), "HTTP/1.1", ""), 2000));
    ASSERT_TRUE(reader.connected());
    // Its socket full once nothing more comes for a while: a loaded
    // sanitized daemon pauses longer between replies, and a socket not yet
    // full when the routes take both workers leaves nothing waiting to be
    // written, so nothing for the write limit to judge.
    constexpr double kQuiet = kFiguresChecked ? 0.5 : 3;
    ASSERT_TRUE(reader.waitFilled(20, kQuiet)) << "the replies kept coming";
    const auto filled = Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kQuiet));
    RawConnection sync(port), statistics(port);
    ASSERT_TRUE(sync.send(requestText("GET", kBase + "/host/sync", daemon.auth())));
    ASSERT_TRUE(statistics.send(statisticsRequest(daemon, handles.at(kPort32))));

    // Where the figures are not checked, reset while the routes run.
    const double most = kFiguresChecked ? kResetAfterFilledMost : kRouteMs / 1000.0 - 5;
    EXPECT_TRUE(reader.resetWithin(most - secondsSince(filled)))
        << "not reset " << secondsSince(filled) << " s after its socket filled";
    const double after = secondsSince(filled);
    EXPECT_GE(after, kResetAfterFilledLeast);
    EXPECT_LE(after, most);
    // The routes were running all along.
    RawReply r;
    EXPECT_FALSE(sync.readReply(r, 0.01)) << describe(r);
    EXPECT_FALSE(statistics.readReply(r, 0.01)) << describe(r);
}

// While one worker is inside a long route (a statistics read answered 12 s
// late), twelve requests on connections of their own are each answered
// within a few seconds by the other.
TEST(FrontEnd, RequestsBesideALongRouteAreServedByTheOtherWorker)
{
    constexpr int kStatisticsMs = 12000;
    FaultyDescription slow(json::array({{{"id", kStatisticsCallback}, {"delay_ms", kStatisticsMs}}}));
    DaemonOptions options;
    options.adapters = slow.path();
    options.callTrace = true; // a statistics call is traced before its delay
    Daemon daemon(kDaemon, options);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const unsigned short port = daemon.port();
    const auto handles = portHandlesOf(daemon);
    ASSERT_EQ(handles.count(kPort32), 1u);

    RawConnection statistics(port);
    const size_t statisticsBefore = statisticsCallsBegun(daemon);
    ASSERT_TRUE(statistics.send(statisticsRequest(daemon, handles.at(kPort32))));
    ASSERT_TRUE(holdsWithin(10, [&] { return statisticsCallsBegun(daemon) > statisticsBefore; }))
        << "inside the route";
    std::vector<std::unique_ptr<RawConnection>> conns;
    const auto asked = Clock::now();
    for (int i = 0; i < 12; i++) {
        conns.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(conns.back()->send(requestText("GET", kBase + "/host", daemon.auth())));
    }
    // Where the figures are not checked: answered while the route runs.
    const double within = kFiguresChecked ? kFewSeconds : kStatisticsMs / 1000.0 - 2;
    for (size_t i = 0; i < conns.size(); i++) {
        RawReply r;
        EXPECT_TRUE(conns[i]->readReply(r, std::max(0.01, within - secondsSince(asked))))
            << "request " << i << " not answered within " << within << " s";
        EXPECT_TRUE(r.status == 200 && holdsKey(r.body, "HostInfo")) << i << ": " << describe(r);
    }
    RawReply r;
    EXPECT_FALSE(statistics.readReply(r, 0.01)) << "the long route was over: " << describe(r);
    ASSERT_TRUE(statistics.readReply(r, kStatisticsMs / 1000.0 + 30)) << statistics.pending();
    EXPECT_EQ(r.status, 200) << describe(r);
}

// Heads as clients write them that are not plain: each row is one
// connection with the row's bytes and then a good GET /host pipelined
// behind them; the row's reply, whether the connection is closed after it,
// and whether the GET behind it is served.
TEST(FrontEnd, HeadsThatAreNotPlainAreReadAsTheStandardSays)
{
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    const std::string right = daemon.auth(), wrong = basicAuth("demo", "Wr0ng" + daemon.password());
    const std::string hostLine = "Host: 127.0.0.1\r\n";
    const std::string get = "GET " + kBase + "/host HTTP/1.1\r\n";
    auto withAuth = [](const std::string &value) { return "Authorization: " + value + "\r\n"; };
    const std::string hostGet = get + hostLine + withAuth(right);
    const std::string next = requestText("GET", kBase + "/host", right, "HTTP/1.1", "");
    // A head of 162 bytes declaring a body that does not fit the request limit with it.
    auto headOf162 = [&](const std::string &expect) {
        std::string head = "POST " + kBase + "/nosuchroute HTTP/1.1\r\n" + hostLine + expect +
                           "Content-Length: 4000\r\nX-Pad: ";
        head += std::string(162 - head.size() - 4, 'p') + "\r\n\r\n";
        return head;
    };
    // A chunked body holding a whole request of the port list.
    const std::string inner = requestText("GET", kBase + "/fcport", right, "HTTP/1.1", "");
    char size[16];
    snprintf(size, sizeof size, "%zx", inner.size());
    const std::string chunks = std::string(size) + "\r\n" + inner + "\r\n0\r\n\r\n";
    const std::string post = "POST " + kBase + "/nosuchroute HTTP/1.1\r\n" + hostLine + withAuth(right);

    struct Row {
        const char *name;
        std::string sent; // followed by `next`
        int status;
        const char *body; // nullptr: a JSON body with HostInfo (200) or any
        bool closes;      // "Connection: Close", the end, and `next` not served
    };
    const Row rows[] = {
        {"close after another option", hostGet + "Connection: Upgrade, close\r\n\r\n", 200, nullptr, true},
        {"close after keep-alive", hostGet + "Connection: keep-alive, close\r\n\r\n", 200, nullptr, true},
        {"keep-alive and close on two lines", hostGet + "Connection: keep-alive\r\nConnection: close\r\n\r\n", 200,
         nullptr, true},
        {"two credentials, the right one first", get + hostLine + withAuth(right) + withAuth(wrong) + "\r\n", 400,
         nullptr, true},
        {"two credentials, the wrong one first", get + hostLine + withAuth(wrong) + withAuth(right) + "\r\n", 400,
         nullptr, true},
        {"a list of credentials", get + hostLine + withAuth(right + ", " + wrong) + "\r\n", 401,
         "Authentication failed", false},
        {"100-continue for a body over the limit", headOf162("Expect: 100-continue\r\n"), 413, nullptr, true},
        {"a body over the limit, refused at its head", headOf162(""), 413, nullptr, true},
        {"a target of a query alone", "GET ?a=b HTTP/1.1\r\n" + hostLine + withAuth(right) + "\r\n", 400, nullptr,
         true},
        {"a Host that is no host:port", get + "Host: a:b\r\n" + withAuth(right) + "\r\n", 400, nullptr, true},
        {"NUL in the target", "GET " + kBase + "/ho" + std::string(1, '\0') + "st HTTP/1.1\r\n" + hostLine +
                                  withAuth(right) + "\r\n",
         400, nullptr, true},
        {"TAB in the target", "GET " + kBase + "/ho\tst HTTP/1.1\r\n" + hostLine + withAuth(right) + "\r\n", 400,
         nullptr, true},
        {"a control character in the target",
         "GET " + kBase + "/ho\x01st HTTP/1.1\r\n" + hostLine + withAuth(right) + "\r\n", 400, nullptr, true},
        {"an empty line before the request line", "\r\n" + hostGet + "\r\n", 200, nullptr, false},
        {"chunked and a blank", post + "Transfer-Encoding: chunked \r\n\r\n" + chunks, 404, kNoRoute, false},
        {"chunked and a tab", post + "Transfer-Encoding: chunked\t\r\n\r\n" + chunks, 404, kNoRoute, false},
    };
    ASSERT_EQ(headOf162("Expect: 100-continue\r\n").size(), 162u);
    ASSERT_EQ(headOf162("").size(), 162u);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RawConnection conn(daemon.port());
        ASSERT_TRUE(conn.send(row.sent + next));
        RawReply r;
        if (!conn.readReply(r, 5)) {
            ADD_FAILURE() << "no reply, came: \"" << conn.pending() << "\"";
            continue;
        }
        // The first reply is the row's: a 100 before a refusal would be read here.
        EXPECT_EQ(r.status, row.status) << describe(r);
        if (row.body != nullptr) {
            EXPECT_EQ(r.body, row.body);
        } else if (row.status == 200) {
            EXPECT_TRUE(holdsKey(r.body, "HostInfo")) << describe(r);
        }
        const std::string connection = r.headers.count("connection") ? r.headers["connection"] : "";
        if (row.closes) {
            EXPECT_EQ(connection, "Close");
            EXPECT_TRUE(conn.endsWithin(3)) << "more came, or still open: " << conn.pending();
            continue;
        }
        EXPECT_EQ(connection, "Keep-Alive");
        if (!conn.readReply(r, 5)) {
            ADD_FAILURE() << "the request behind not served, came: \"" << conn.pending() << "\"";
            continue;
        }
        EXPECT_EQ(r.status, 200) << describe(r);
        EXPECT_TRUE(holdsKey(r.body, "HostInfo")) << describe(r);
    }
    EXPECT_EQ(httpRequest(daemon.port(), "GET", kBase + "/host", daemon.auth()).status, 200);
}

namespace {

// The voluntary context switches of each thread of a process but its main
// one (the endpoint's), by thread id.
std::map<std::string, long> switchesOfOtherThreads(pid_t pid)
{
    std::map<std::string, long> switches;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto &entry : std::filesystem::directory_iterator(tasks)) {
        const std::string tid = entry.path().filename();
        if (tid == std::to_string(pid))
            continue;
        const std::string status = readFile(entry.path().string() + "/status");
        const size_t at = status.find("voluntary_ctxt_switches:");
        if (at != std::string::npos && (at == 0 || status[at - 1] == '\n'))
            switches[tid] = std::atol(status.c_str() + at + sizeof "voluntary_ctxt_switches:" - 1);
    }
    return switches;
}

} // namespace

// One client asking in turn on one connection is served by one route
// worker while that worker is free, not by the two in turn: its requests
// stay on one thread and what the route touched stays in that core's
// caches. Each request is one sleep of the worker that ran it, unless the
// next one came before it slept (under load).
TEST(FrontEnd, OneClientsRequestsInTurnAreRunByOneWorker)
{
    constexpr int kRequests = 300;
    Daemon daemon(kDaemon);
    ASSERT_TRUE(daemon.running()) << daemon.output();
    RawConnection conn(daemon.port());
    RawReply r;
    ASSERT_TRUE(conn.send(requestText("GET", kBase + "/host", "", "HTTP/1.1", "")));
    ASSERT_TRUE(conn.readReply(r, kFewSeconds)) << conn.pending();
    const auto before = switchesOfOtherThreads(daemon.pid());
    for (int i = 0; i < kRequests; i++) {
        ASSERT_TRUE(conn.send(requestText("GET", kBase + "/host", "", "HTTP/1.1", "")));
        ASSERT_TRUE(conn.readReply(r, kFewSeconds)) << i << ": " << conn.pending();
        ASSERT_EQ(r.status, 401) << describe(r);
    }
    std::vector<long> ran;
    for (const auto &thread : switchesOfOtherThreads(daemon.pid()))
        ran.push_back(thread.second - (before.count(thread.first) ? before.at(thread.first) : 0));
    std::sort(ran.rbegin(), ran.rend());
    ASSERT_GE(ran.size(), 2u);
    EXPECT_GE(ran[0], kRequests / 2) << "the busiest thread slept " << ran[0] << " times";
    EXPECT_LT(ran[1], kRequests / 4) << "the next busiest slept " << ran[1] << " times";
}
