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

// Sleeps to just after the next boundary of a second of the wall clock, so
// that two reads at once fall into one second.
void toNextSecond()
{
    const auto now = std::chrono::system_clock::now();
    const auto next = std::chrono::time_point_cast<std::chrono::seconds>(now) + std::chrono::seconds(1);
    std::this_thread::sleep_until(next + std::chrono::milliseconds(20));
}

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
        if (HasFatalFailure())
            return;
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
