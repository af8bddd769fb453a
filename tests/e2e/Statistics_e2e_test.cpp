// The real daemon on simulated adapters: a statistics read that waits out
// the statistics rate (a port read again within the same second waits
// 10 s) keeps no lock the other requests need meanwhile.
#include "DaemonHarness.h"
#include "HttpClient.h"
#include "RawConnection.h"
#include "Beside.h"
#include "RouteHelpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using nlohmann::json;

namespace {

using Clock = std::chrono::steady_clock;

const char kDaemon[] = FCM_REAL_DAEMON;
const std::string kBase = "/krbnFcArboliteVexa";
const std::string kDescription = std::string(FCM_FIXTURES_DIR) + "/e2e-inventory.json";

// Two ports of adapters of their own, both with firmware statistics.
const char kPort32[] = "21:00:00:0a:f5:c1:e1:01";
const char kPort64[] = "21:00:00:0a:f5:c1:e2:01";

// The statistics rate (SetRate): a second read within a second waits this long.
constexpr double kRateSeconds = 10;
// What the requests beside the waiting read may take, all of them: the
// fault made them wait for the rest of it (9 s and more).
constexpr double kBesideSeconds = 3;
// A second read not answered by then is taking its wait (it reads in a few ms).
constexpr double kWaitingAfter = 1;

// Two reads at once just after a second's boundary: the second waits,
// unless the machine's load put them in two seconds; then again. The
// second's connection while it waits, or null; `first` the first's answer.
std::unique_ptr<RawConnection> secondReadWaiting(const Daemon &daemon, const std::string &read,
                                                 Clock::time_point &secondSent, json *first = nullptr)
{
    for (int round = 0; round < 5; round++) {
        toNextSecond();
        RawConnection one(daemon.port());
        EXPECT_TRUE(one.send(read));
        RawReply r;
        EXPECT_TRUE(one.readReply(r, 30)) << one.pending();
        EXPECT_EQ(r.status, 200) << describe(r);
        if (::testing::Test::HasFailure())
            return nullptr;
        if (first != nullptr)
            *first = json::parse(r.body);
        auto conn = std::make_unique<RawConnection>(daemon.port());
        secondSent = Clock::now();
        EXPECT_TRUE(conn->send(read));
        if (!conn->readReply(r, kWaitingAfter))
            return conn;
    }
    return nullptr;
}

class Statistics : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        DaemonOptions options;
        options.adapters = kDescription;
        daemon = std::make_unique<Daemon>(kDaemon, options);
    }
    static void TearDownTestSuite() { daemon.reset(); }

    void SetUp() override { ASSERT_TRUE(daemon->running()) << daemon->output(); }

    static std::string request(const std::string &route)
    {
        return requestText("GET", kBase + route, daemon->auth());
    }
    static std::string onPort(const std::string &route, const std::string &wwpn)
    {
        return request(route + queryString({{"HostHandle", localHostHandle()},
                                            {"PhyPortHandle", portHandleOf(*daemon, wwpn)}}));
    }

    static inline std::unique_ptr<Daemon> daemon;
};

// The first adapter's copy under other names: its ports' WWPNs share bytes
// 4-7 with the first adapter's, so that in the first adapter's place in the
// driver's list they get its ports' handles.
json namesakeOf(const json &adapter)
{
    json copy = adapter;
    copy["serial"] = "ZE2E0009";
    copy["pci"]["bus"] = "0x91";
    for (json &p : copy["ports"]) {
        std::string wwpn = p["wwpn"], wwnn = p["wwnn"];
        wwpn.replace(0, 11, "22:00:00:0b");
        wwnn.replace(0, 11, "20:00:00:0b");
        p["wwpn"] = wwpn;
        p["wwnn"] = wwnn;
        p["host"] = p["host"].get<int>() + 20;
        p.erase("vports");
        // Figures of its own.
        p["private_statistics"] = json::array();
        for (int i = 0; i < 128; i++)
            p["private_statistics"].push_back(9);
        p["statistics"] = json::array();
        for (int i = 0; i < 12; i++)
            p["statistics"].push_back(900 + i);
    }
    return copy;
}

// Statistics reads that wait through a refresh that renumbers the driver's
// list; the scratch description is changed while they wait.
class StatisticsThroughARefresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        description = std::make_unique<ScratchDescription>([](json &d) {
            for (json &p : d["adapters"][0]["ports"]) {
                p["private_statistics"] = json::array();
                for (int i = 0; i < 128; i++)
                    p["private_statistics"].push_back(7);
            }
        });
        DaemonOptions options;
        options.adapters = description->path();
        daemon = std::make_unique<Daemon>(kDaemon, options);
        ASSERT_TRUE(daemon->running()) << daemon->output();
    }

    std::string request(const std::string &route) { return requestText("GET", kBase + route, daemon->auth()); }
    // The refresh, answered while the read waits.
    void refresh()
    {
        expectAnsweredWithin(daemon->port(), {{"refresh", request("/host/sync")}}, kBesideSeconds);
    }
    // The waiting read's answer.
    json answerOf(RawConnection &second)
    {
        RawReply r;
        EXPECT_TRUE(second.readReply(r, kRateSeconds + 30)) << second.pending();
        EXPECT_EQ(r.status, 200) << describe(r);
        return json::parse(r.body, nullptr, false);
    }

    std::unique_ptr<ScratchDescription> description;
    std::unique_ptr<Daemon> daemon;
};

} // namespace

// While a read waits out the rate, the target listing (which takes the
// tree to itself), the LUN listing, a read of another port and a refresh
// (which frees and rebuilds the tree) are each answered within a few
// seconds; the waiting read is answered after its wait, from the tree the
// refresh built.
TEST_F(Statistics, RequestsBesideAReadWaitingOutTheRateAreAnswered)
{
    const struct {
        const char *what;
        std::string read;
        const char *key; // of a good answer
    } cases[] = {
        {"FEC statistics", onPort("/fcport/FECStats", kPort32), "StatsValues"},
        {"port statistics", request("/fcportstats"), "FcPortStatsData"},
    };
    const std::vector<BesideRequest> beside = {
        {"targets", request("/fctarget")},
        {"LUNs", request("/fclun")},
        {"RDP data of another port", onPort("/fcport/rdpdata", kPort64)},
        {"refresh", request("/host/sync")},
    };
    const unsigned short port = daemon->port();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Clock::time_point secondSent;
        std::unique_ptr<RawConnection> second = secondReadWaiting(*daemon, c.read, secondSent);
        ASSERT_NE(second, nullptr) << "no second read waited";

        expectAnsweredWithin(port, beside, kBesideSeconds);
        if (HasFatalFailure())
            return;

        // The wait is kept, and the read after it answers.
        RawReply r;
        ASSERT_TRUE(second->readReply(r, kRateSeconds + 30)) << second->pending();
        EXPECT_GE(secondsSince(secondSent), kRateSeconds / 2);
        ASSERT_EQ(r.status, 200) << describe(r);
        const json body = json::parse(r.body);
        EXPECT_EQ(body["ReturnCode"], 0) << body;
        EXPECT_FALSE(body[c.key].empty()) << body;
        if (body.contains("StatsNames")) {
            EXPECT_EQ(body["StatsNames"], json({"FECCorrErr", "FECUncorrErr"})) << body;
        }
    }
}

// A FEC counter read that waits through a refresh that puts an adapter
// before its port's, whose port takes the read's handle, answers its own
// port's figures.
TEST_F(StatisticsThroughARefresh, AReadWaitingThroughARenumberingAnswersItsOwnPortsFigures)
{
    const std::string handle = portHandleOf(*daemon, kPort32);
    const std::string read =
        request("/fcport/FECStats" + queryString({{"HostHandle", localHostHandle()}, {"PhyPortHandle", handle}}));
    Clock::time_point sent;
    json first;
    std::unique_ptr<RawConnection> second = secondReadWaiting(*daemon, read, sent, &first);
    ASSERT_NE(second, nullptr) << "no second read waited";
    ASSERT_EQ(first["StatsValues"], json({"7", "7"})) << first;

    description->change([](json &d) { d["adapters"].insert(d["adapters"].begin(), namesakeOf(d["adapters"][0])); });
    refresh();
    // The namesake's port has the handle the read began with by the format:
    // it is listed under a value of its own.
    const uint64_t namesake = std::stoull(portHandleOf(*daemon, "22:00:00:0b:f5:c1:e1:01"));
    ASSERT_NE(namesake, std::stoull(handle));
    ASSERT_EQ(namesake >> 62, 1u) << namesake;
    ASSERT_EQ(namesake & 0xFFFFFFFFu, std::stoull(handle) & 0xFFFFFFFFu);
    const json body = answerOf(*second);
    EXPECT_EQ(body["ReturnCode"], 0) << body;
    EXPECT_EQ(body["StatsValues"], first["StatsValues"]) << body;
}

// A statistics listing that waits through a refresh that removes a port it
// listed, and puts in its place a port that takes its handle by the format,
// answers as of its end: each port there then with its own counters under
// the handle that names it, each handle once, and says that a port went.
TEST_F(StatisticsThroughARefresh, AListingWaitingThroughARemovalListsEachPortsOwnCounters)
{
    const std::map<std::string, std::string> before = portHandlesOf(*daemon);
    Clock::time_point sent;
    std::unique_ptr<RawConnection> second = secondReadWaiting(*daemon, request("/fcportstats"), sent);
    ASSERT_NE(second, nullptr) << "no second listing waited";

    description->change([](json &d) { d["adapters"][0] = namesakeOf(d["adapters"][0]); });
    refresh();
    const json body = answerOf(*second);
    // Each port's counters as a fresh listing gives them, by its handle now.
    toNextSecond();
    const json fresh = json::parse(httpRequest(daemon->port(), "GET", kBase + "/fcportstats", daemon->auth()).body);
    std::map<std::string, json> now;
    for (const json &e : fresh["FcPortStatsData"])
        now[e["PhyPortHandle"]] = e;
    std::map<std::string, std::string> names;
    for (const auto &[name, handle] : portHandlesOf(*daemon))
        names[handle] = name;

    EXPECT_EQ(body["ReturnCode"], 114) << body;
    std::set<std::string> seen;
    for (const json &e : body["FcPortStatsData"]) {
        const std::string handle = e["PhyPortHandle"];
        EXPECT_TRUE(seen.insert(handle).second) << "handle listed twice: " << body;
        ASSERT_EQ(names.count(handle), 1u) << handle << " names no port: " << body;
        EXPECT_EQ(e, now[handle]) << names[handle];
    }
    // As of its end: the ports there then, the namesake's included.
    EXPECT_EQ(seen.size(), now.size()) << body;
    for (const auto &[name, handle] : before)
        EXPECT_EQ(names.count(handle) == 1, seen.count(handle) == 1) << name << ": " << body;
}
