// The statistics reads over the simulated adapters through the real
// libraries: the wait of the statistics rate is spent without the tree
// lock, and the read after it is made on the tree as a refresh left it.
#include <gtest/gtest.h>

#include <fcm/seams.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "provider_sim_fixture.h"

namespace {

// The 64G adapter's first port (chip kind 27), which has firmware statistics.
const char kPort64[] = "21:00:00:0a:f5:c1:81:01";
constexpr time_t kStanding = 1800000000;
constexpr time_t kRateSeconds = 10;

class SimStatistics : public ProviderSimTest {
protected:
    void SetUp() override
    {
        ProviderSimTest::SetUp();
        if (HasFatalFailure())
            return;
        // The rate's 10 s last 1 s; a standing clock puts every read into
        // one second, and moves by what is slept. Set before the library's
        // threads start, and taken back after they end.
        setenv("FCM_SLEEP_SCALE", "0.1", 1);
        setenv("FCM_CLOCK", std::to_string(kStanding).c_str(), 1);
        use(fixture("zelta-tree.json"));
        ASSERT_EQ(0u, KRBN_FC_PRVDR_LoadZeltaLibrary(true));
    }
    void TearDown() override
    {
        ProviderSimTest::TearDown();
        unsetenv("FCM_CLOCK");
    }

    static uint64_t handleOf(const char *wwpn)
    {
        TSSR_ZELTA_PHYPORT *ports = nullptr;
        uint32_t count = 0;
        EXPECT_EQ(0u, KRBN_FC_PRVDR_GetPortList(0, &ports, &count, 0));
        uint64_t handle = 0;
        for (TSSR_ZELTA_PHYPORT *p = ports; p != nullptr; p = p->pNext)
            if (wwn(p->PortName) == wwpn)
                handle = p->PhyPortHandle;
        KRBN_FC_PRVDR_FreePortList(ports);
        EXPECT_NE(0u, handle) << wwpn;
        return handle;
    }
};

} // namespace

// A second read within the second waits the rate once; meanwhile a refresh
// (which takes the tree to itself, frees and rebuilds it) is made, and the
// waiting read then reads the port of the rebuilt tree.
TEST_F(SimStatistics, ARefreshIsMadeWhileAReadWaitsOutTheRate)
{
    const uint64_t port = handleOf(kPort64);
    const struct {
        const char *what;
        std::function<void()> read; // checks its own answer
    } cases[] = {
        {"FEC statistics",
         [port] {
             ZeltaNamedStatistic *stats = nullptr;
             uint32_t count = 0;
             EXPECT_EQ(0u, KRBN_FC_PRVDR_GetFWPrivateStats(0, port, &stats, &count));
             ASSERT_EQ(2u, count);
             ASSERT_NE(nullptr, stats);
             EXPECT_STREQ("FECCorrErr", stats[0].Name);
             EXPECT_STREQ("FECUncorrErr", stats[1].Name);
             ZELTA_FreeMem(stats);
         }},
        {"port statistics",
         [] {
             TSSR_ZELTA_PORTSTAT *stats = nullptr;
             uint32_t count = 0;
             EXPECT_EQ(0u, KRBN_FC_PRVDR_GetPortStatList(0, &stats, &count));
             EXPECT_EQ(3u, count);
             KRBN_FC_PRVDR_FreePortStatList(stats);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A clock of its own per case: the refresh of the case before has
        // left devices without a last read.
        const time_t start = fcm::now();
        c.read();
        std::atomic<bool> done{false};
        std::thread second([&] {
            c.read();
            done = true;
        });
        // The clock moves by the rate as the wait begins.
        EXPECT_TRUE([&] {
            for (int i = 0; i < 1000 && fcm::now() == start; i++)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return fcm::now() == start + kRateSeconds;
        }()) << "the second read did not wait";
        EXPECT_EQ(0u, KRBN_FC_PRVDR_RefreshData());
        EXPECT_FALSE(done) << "the refresh waited for the read";
        second.join();
        EXPECT_EQ(start + kRateSeconds, fcm::now()) << "one wait of the rate";
    }
}
