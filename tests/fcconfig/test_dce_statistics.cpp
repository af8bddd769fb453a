// DCE statistics through the exported API over a simulated converged port
// whose MAC statistics counter k holds k+1 (plus 1,000 per earlier read):
// the 80 rows in table order, a failed engine query, and two threads
// asking at once.
#include <thread>

#include "cna/cna.h"
#include "fcconfig_fixture.h"

namespace {

inline const char *const kCna1 = "21:00:00:0a:f5:c1:c4:01";

class DceStatistics : public FcConfigTest {
  protected:
    const char *description() const override { return "fcconfig-cna.json"; }

    json adjust(json d) const override
    {
        json counters = json::object();
        for (int k = 0; k < 80; k++) {
            char at[8];
            snprintf(at, sizeof at, "0x%x", (unsigned)DCE_64BitStatTable[k + 1].Offset);
            counters[at] = k + 1;
        }
        json &cna = d["adapters"][0]["ports"][0]["cna"];
        cna["xgmac_counters"] = counters;
        cna["xgmac_step"] = 1000;
        return d;
    }

    // The read an answer came from: every row k holds k+1 plus 1,000 per
    // earlier read, in table order; -1 when the answer is not whole.
    static long read_of(const ZeltaNamedStatistic *stats, uint32_t count)
    {
        if (stats == nullptr || count != 80)
            return -1;
        long read = -1;
        for (uint32_t k = 0; k < 80; k++) {
            if (strcmp(stats[k].Name, DCE_64BitStatTable[k + 1].Name) != 0)
                return -1;
            uint64_t extra = stats[k].Value - (k + 1);
            if (extra % 1000 != 0 || (read >= 0 && (long)(extra / 1000) != read))
                return -1;
            read = (long)(extra / 1000);
        }
        return read;
    }
};

TEST_F(DceStatistics, EightyRowsInTableOrder)
{
    ZeltaNamedStatistic *stats = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(0u, ZELTA_GetDCEStatistics(port(kCna1), &stats, &count));
    ASSERT_EQ(80u, count);
    EXPECT_STREQ("Transmit Packets", stats[0].Name);
    EXPECT_EQ(1u, stats[0].Value);
    EXPECT_STREQ("Receive Control Packets", stats[27].Name);
    EXPECT_EQ(28u, stats[27].Value);
    EXPECT_STREQ("Receive Packets Discarded Priority 7", stats[79].Name);
    EXPECT_EQ(80u, stats[79].Value);
    EXPECT_EQ(0, read_of(stats, count));
    ZELTA_FreeMem(stats);
    // The next read differs by the step.
    ASSERT_EQ(0u, ZELTA_GetDCEStatistics(port(kCna1), &stats, &count));
    EXPECT_EQ(1, read_of(stats, count));
    ZELTA_FreeMem(stats);
    EXPECT_EQ(nullptr, g_pSorted64BitStatTable);
    EXPECT_EQ(0u, g_MaxStatEntryNum);
}

// The driver fails every MAC statistics read.
class DceStatisticsFailing : public DceStatistics {
  protected:
    json adjust(json d) const override
    {
        return with_fault(DceStatistics::adjust(d), {{"id", 19}, {"signature", "cna"}, {"status", 5}});
    }
};

TEST_F(DceStatisticsFailing, AFailedEngineQueryIsReturned)
{
    ZeltaNamedStatistic *stats = nullptr;
    uint32_t count = 5;
    ASSERT_EQ(480u, ZELTA_GetDCEStatistics(port(kCna1), &stats, &count));
    EXPECT_EQ(nullptr, stats);
    EXPECT_EQ(0u, count);
    EXPECT_TRUE(logged("GetCnaStatisticsInfo() returns sdmResult = 480"));
    EXPECT_EQ(nullptr, g_pCurrentStatBuffer);
    g_bStopMonitoring = 0;
}

TEST_F(DceStatistics, TwoThreadsEachGetAWholeAnswer)
{
    ZeltaDevice *z = port(kCna1);
    const int kRounds = 15;
    std::vector<long> reads[2];
    auto run = [&](int t) {
        for (int i = 0; i < kRounds; i++) {
            ZeltaNamedStatistic *stats = nullptr;
            uint32_t count = 0;
            if (ZELTA_GetDCEStatistics(z, &stats, &count) != 0) {
                reads[t].push_back(-2);
                continue;
            }
            reads[t].push_back(read_of(stats, count));
            ZELTA_FreeMem(stats);
        }
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    // Every answer is one read, and no read was handed out twice.
    std::vector<long> all(reads[0]);
    all.insert(all.end(), reads[1].begin(), reads[1].end());
    std::sort(all.begin(), all.end());
    std::vector<long> want(2 * kRounds);
    for (int i = 0; i < 2 * kRounds; i++)
        want[i] = i;
    EXPECT_EQ(want, all);
}

} // namespace
