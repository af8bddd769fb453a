// Statistics of the FC_ layer: refresh and reset over two ports (the
// caller's target list and MPI cache kept), board temperature, lockdown
// modes, the two named FEC counters and the congestion statistics list.
#include <thread>

#include "fc_fixture.h"
#include "stats/port_stats.h"

namespace {

using Statistics = FcTest;

// The first three statistics counters of a record and the whole block
// compared with the live device's.
uint32_t first_counter(const ZeltaDevice &z) { return z.DeviceStatistics.Counters[0]; }

bool same_statistics(const ZeltaDevice &z, const CoreDevice *d)
{
    return d != nullptr && memcmp(&z.DeviceStatistics, &d->DeviceStatistics, sizeof(z.DeviceStatistics)) == 0;
}

TEST_F(Statistics, RefreshKeepsTheRecordsTargetsAndMpiCacheAndResetAnswersPerPort)
{
    init();
    // The provider's way: a shallow copy of the tree record.
    ZeltaDevice a = *port(kP32), b = *port(kP32b);
    ZeltaTarget *first = a.TargetList.pFirst;
    a.MpiConfigCached = 1;
    memset(a.MpiConfigCache, 0xAB, sizeof(a.MpiConfigCache));
    memset(a.DeviceStatistics.Counters, 0, sizeof(a.DeviceStatistics.Counters));
    for (int round = 0; round < 3; round++) {
        EXPECT_EQ(0u, ZELTA_RefreshDeviceStats(&a));
        EXPECT_EQ(0u, ZELTA_RefreshDeviceStats(&b));
    }
    EXPECT_EQ(1u, first_counter(a));
    EXPECT_EQ(21u, first_counter(b));
    EXPECT_TRUE(same_statistics(a, live(kP32)));
    EXPECT_TRUE(same_statistics(b, live(kP32b)));
    EXPECT_EQ(first, a.TargetList.pFirst);
    EXPECT_EQ(3u, a.TargetList.Count);
    EXPECT_EQ(1u, a.MpiConfigCached);
    EXPECT_EQ(std::vector<uint8_t>(sizeof(a.MpiConfigCache), 0xAB),
              std::vector<uint8_t>(a.MpiConfigCache, a.MpiConfigCache + sizeof(a.MpiConfigCache)));
    EXPECT_EQ(0, memcmp(a.DeviceNodeProperty.Model, live(kP32)->DeviceNodeProperty.Model, 32));

    // The firmware counters reset: answered on port 0, refused on port 1.
    EXPECT_EQ(0u, ZELTA_ResetDeviceStats(&a));
    EXPECT_EQ(51u, ZELTA_ResetDeviceStats(&b));

    ZeltaDevice gone = stranger();
    EXPECT_EQ(ZELTA_ERR_ADAPTER_NOT_FOUND, ZELTA_RefreshDeviceStats(&gone));
    EXPECT_EQ(ZELTA_ERR_ADAPTER_NOT_FOUND, ZELTA_RefreshDeviceStats(nullptr));
}

TEST_F(Statistics, RefreshReportsAStatisticsReadThatFailed)
{
    json d = base();
    d["faults"]["callbacks"] = json::array({{{"id", 37}, {"host", 1}, {"transport", "0xbad0013"}}});
    init_over(d);
    ZeltaDevice a = *port(kP32), b = *port(kP32b);
    EXPECT_EQ(0x20000075u, ZELTA_RefreshDeviceStats(&a)); // the mapping failure, not 0
    EXPECT_EQ(0u, ZELTA_RefreshDeviceStats(&b));
    EXPECT_EQ(21u, first_counter(b));
}

TEST_F(Statistics, TwoThreadsRefreshCopiesOfOnePort)
{
    init();
    auto refresh = [](ZeltaDevice *z) {
        for (int i = 0; i < 20; i++)
            EXPECT_EQ(0u, ZELTA_RefreshDeviceStats(z));
    };
    ZeltaDevice a = *port(kP32), b = *port(kP32);
    std::thread t1(refresh, &a), t2(refresh, &b);
    t1.join();
    t2.join();
    EXPECT_EQ(1u, first_counter(a));
    EXPECT_TRUE(same_statistics(b, live(kP32)));
}

TEST_F(Statistics, BoardTemperature)
{
    init();
    uint16_t record[32] = {};
    EXPECT_EQ(0u, ZELTA_GetAdapterAsicBoardTemperature(port(kP32), record));
    EXPECT_EQ(45u, record[0]);
    ZeltaDevice gone = stranger();
    EXPECT_EQ(8u, ZELTA_GetAdapterAsicBoardTemperature(&gone, record));
}

class Lockdown : public FcTest {
  protected:
    ZeltaLockdownStatus query(const char *wwpn, uint32_t expect = 0)
    {
        ZeltaLockdownStatus s;
        memset(&s, 0, sizeof(s));
        s.ConfigLocked = s.FirmwareLocked = s.MpiLocked = 9;
        s.ConfigStatus = s.FirmwareStatus = s.MpiStatus = 0x1234;
        EXPECT_EQ(expect, ZELTA_GetLockdownStatus(port(wwpn), &s));
        return s;
    }
    static void expect(const ZeltaLockdownStatus &s, std::vector<uint32_t> want)
    {
        EXPECT_EQ(want, (std::vector<uint32_t>{s.ConfigLocked, s.FirmwareLocked, s.MpiLocked, s.ConfigStatus,
                                               s.FirmwareStatus, s.MpiStatus}));
    }
};

TEST_F(Lockdown, FromChipKind25AndBelowIt)
{
    init();
    live(kP32)->DeviceNodeProperty.OptionRomFlags |= 0x20; // the flash holds MPI firmware
    expect(query(kP32), {1, 1, 0, 0, 0, 0});
    expect(query(kP16), {0, 0, 0, 113, 113, 113});
    // No MPI firmware: the adapter answers nothing.
    live(kP32)->DeviceNodeProperty.OptionRomFlags &= ~0x20u;
    expect(query(kP32), {0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    ZeltaDevice gone = stranger();
    ZeltaLockdownStatus s;
    EXPECT_EQ(2u, ZELTA_GetLockdownStatus(&gone, &s));
    EXPECT_EQ(2u, ZELTA_GetLockdownStatus(port(kP32), nullptr));
}

// A code the table does not list (MPI firmware not running) is a failed query too.
TEST_F(Lockdown, MpiFirmwareNotRunning)
{
    json desc = base();
    desc["adapters"][0]["running_mpi_version"] = json::array({255, 255, 255, 0});
    init_over(desc);
    live(kP32)->DeviceNodeProperty.OptionRomFlags |= 0x20;
    expect(query(kP32), {0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
}

TEST_F(Lockdown, DriverWithoutLockdown)
{
    json desc = base();
    desc["driver"]["attributes"] = "0x14800000";
    init_over(desc);
    live(kP32)->DeviceNodeProperty.OptionRomFlags |= 0x20;
    expect(query(kP32), {0, 0, 0, 118, 118, 118});
}

TEST_F(Statistics, TheTwoNamedFecCounters)
{
    init();
    ZeltaNamedStatistic *stats = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(0u, ZELTA_GetFWPrivateStats(port(kP32), &stats, &count));
    ASSERT_EQ(2u, count);
    EXPECT_STREQ("FECCorrErr", stats[0].Name);
    EXPECT_EQ(7u, stats[0].Value);
    EXPECT_STREQ("FECUncorrErr", stats[1].Name);
    EXPECT_EQ(9u, stats[1].Value);
    ZELTA_FreeMem(stats);

    // An unknown port: no counters, as none were read.
    stats = nullptr;
    ZeltaDevice gone = stranger();
    EXPECT_EQ(ZELTA_ERR_ADAPTER_NOT_FOUND, ZELTA_GetFWPrivateStats(&gone, &stats, &count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(nullptr, stats);

    // A chip kind without private statistics: its failure, no array.
    stats = nullptr;
    EXPECT_EQ(7u, ZELTA_GetFWPrivateStats(port(kP16), &stats, &count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(nullptr, stats);
}

TEST_F(Statistics, CongestionListResetAndRelease)
{
    init();
    ScmrStatisticsEntry *head = nullptr;
    EXPECT_EQ(0u, ZELTA_GetSCMRStatisticsList(port(kP32), &head));
    ASSERT_NE(nullptr, head);
    EXPECT_EQ(0, memcmp(head->WWPN, port(kP32)->DevicePortProperty.WWPN, 8));
    EXPECT_EQ(SCMR_ENTRY_PORT, head->EntryId);
    EXPECT_EQ(0u, ZELTA_FreeSCMRStatisticsList(head));
    EXPECT_EQ(2u, ZELTA_FreeSCMRStatisticsList(nullptr));
    EXPECT_EQ(2u, ZELTA_GetSCMRStatisticsList(port(kV32), &head));
    EXPECT_EQ(0u, ZELTA_SANCongMgmtResetStatistics(port(kP32)));
    EXPECT_EQ(2u, ZELTA_SANCongMgmtResetStatistics(port(kV32)));
    ZeltaDevice gone = stranger();
    EXPECT_EQ(2u, ZELTA_SANCongMgmtResetStatistics(&gone));
    EXPECT_NE(0u, ZELTA_SANCongMgmtResetStatistics(port(kP8)));
}

// The PUN pair lands by name: the driver's records hold the PUN clear count
// before the PUN count (counters 17 and 18 here), the access library's
// record the other way round.
TEST_F(Statistics, CongestionListNamesThePunCounters)
{
    json desc = base();
    json counters = json::array();
    for (int k = 0; k < 26; k++)
        counters.push_back(1000 + k);
    json &p = desc["adapters"][0]["ports"][0];
    p["scm_v2"] = {{"counters", counters}};
    json tc = json::array();
    for (int k = 0; k < 24; k++)
        tc.push_back(2000 + k);
    p["targets"][0]["scm_v2"] = {{"counters", tc}};
    init_over(desc);
    ScmrStatisticsEntry *head = nullptr;
    ASSERT_EQ(0u, ZELTA_GetSCMRStatisticsList(port(kP32), &head));
    ASSERT_NE(nullptr, head);
    EXPECT_EQ(0u, head->Status);
    EXPECT_EQ(1017u, head->PunClearCount);
    EXPECT_EQ(1018u, head->PunCount);
    EXPECT_EQ(1019u, head->CongestionAlarmCount);
    const ScmrStatisticsEntry *t = head->Next;
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(0, memcmp(t->WWPN, live(kP32)->TargetHead->DiscTargetProperty.WWPN, 8));
    EXPECT_EQ(0u, t->Status);
    EXPECT_EQ(2017u, t->PunClearCount);
    EXPECT_EQ(2018u, t->PunCount);
    EXPECT_EQ(2016u, t->CongestionDeviceSpecificCount);
    EXPECT_EQ(0u, ZELTA_FreeSCMRStatisticsList(head));
}

} // namespace
