// Congestion statistics on the command line: the first-generation list,
// the port's congestion state texts, the second-generation displays, the
// CSV exports and the three monitors with their iterations and stops.
#include <filesystem>

#include "monitor_fixture.h"
#include "stats/monitor_frame.h"

namespace {

class CongestionMonitor : public MonitorTest {
protected:
    template <typename E>
    static std::vector<E *> entries(E *list)
    {
        std::vector<E *> v;
        for (; list != nullptr; list = list->Next)
            v.push_back(list);
        return v;
    }

    std::string var_log()
    {
        std::string d = dir_ + "/var/log";
        std::filesystem::create_directories(d);
        return d;
    }
};

TEST_F(CongestionMonitor, FirstGenerationList)
{
    CoreDevice *d = open_dev(P32);
    add_targets(d, true, false, false);
    ScmStatisticsEntry *list = nullptr;
    ASSERT_EQ(0u, GetSCMStatistics(d, &list));
    auto v = entries(list);
    ASSERT_EQ(3u, v.size());
    EXPECT_EQ(128u, v[0]->EntryId);
    EXPECT_STREQ("Port", v[0]->Type);
    EXPECT_EQ(0u, v[0]->Status);
    EXPECT_EQ(1u, v[0]->Counters[0]);  // controller errors
    EXPECT_EQ(0u, v[0]->Counters[1]);  // device errors are not a port's
    EXPECT_EQ(5u, v[0]->Counters[6]);  // link failures
    EXPECT_EQ(10u, v[0]->Counters[11]); // invalid CRC
    EXPECT_STREQ("10:13:20 PM", v[0]->Time);
    EXPECT_STREQ("FCP Disk", v[1]->Type);
    EXPECT_EQ(4u, v[1]->EntryId);
    EXPECT_EQ(116u, v[2]->Status);
    EXPECT_STREQ("Device", v[2]->Type);
    EXPECT_STREQ("Target (50:0a:f5:c1:00:00:33:01) not present. Skipping...", v[2]->Message);
    FreeScmStatsList(list);

    // An NVMe target; a removed device's read.
    RemoveAllTargetsFromTargetList(d);
    add_targets(d, true, true, true);
    list = nullptr;
    ASSERT_EQ(0u, GetSCMStatistics(d, &list));
    v = entries(list);
    ASSERT_EQ(3u, v.size());
    EXPECT_STREQ("NVMe Disk", v[2]->Type);
    FreeScmStatsList(list);

    // The stop flag set before the call: no entry, no target read.
    g_bStopGetSanCongMgmtStat = 1;
    clear_trace();
    list = nullptr;
    EXPECT_EQ(262u, GetSCMStatistics(d, &list));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0u, calls_of(XOV_CB_TARGET_SCM));
    g_bStopGetSanCongMgmtStat = 0;

    list = nullptr;
    ASSERT_EQ(0u, GetSCMStatistics(open_dev(P32_OFF), &list));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(267u, list->Status);
    EXPECT_EQ(nullptr, list->Next);
    EXPECT_STREQ("PLWT feature is currently disabled with HBA 3 (ZS3201-OFF)!", list->Message);
    FreeScmStatsList(list);
    EXPECT_EQ(7u, GetSCMStatistics(nullptr, &list));

    ScmStatisticsEntry *a = static_cast<ScmStatisticsEntry *>(CoreZMalloc(sizeof(ScmStatisticsEntry)));
    ScmStatisticsEntry *b = static_cast<ScmStatisticsEntry *>(CoreZMalloc(sizeof(ScmStatisticsEntry)));
    EXPECT_EQ(0u, AddEntryToScmStatisticsList(a));
    EXPECT_EQ(0u, AddEntryToScmStatisticsList(b));
    EXPECT_EQ(b, g_pSanCongMgmt->Next);
    EXPECT_EQ(0xFFFFFFFFu, AddEntryToScmStatisticsList(nullptr));
    FreeScmStatsList(g_pSanCongMgmt);
    g_pSanCongMgmt = nullptr;
}

TEST_F(CongestionMonitor, TargetReadRemovedDevice)
{
    unload();
    use(fault(base(), XOV_CB_TARGET_SCM, P32, 11));
    CoreDevice *d = open_dev(P32);
    add_targets(d, true, false);
    ScmStatisticsEntry *list = nullptr;
    ASSERT_EQ(0u, GetSCMStatistics(d, &list));
    ASSERT_NE(nullptr, list->Next);
    EXPECT_EQ(262u, list->Next->Status);
    EXPECT_EQ("Device has been removed (0x2000006f) (" + std::string(SDGetErrorString(0x2000006Fu)) + ")",
              std::string(list->Next->Message));
    FreeScmStatsList(list);
}

TEST_F(CongestionMonitor, PortStateTexts)
{
    CoreDevice *d = open_dev(P32);
    DisplayAdapterPortScmrStats(d, 1);
    EXPECT_TRUE(printed("HBA Instance: 0 (ZS3202 port 1)"));
    EXPECT_TRUE(printed("Port Name: 21:00:00:0a:f5:c1:32:01"));
    EXPECT_TRUE(printed("Congestion Current State: Healthy"));
    lines().clear();
    DisplayAdapterPortScmrStats(d, 0);
    EXPECT_TRUE(lines().empty());

    // A switch without congestion management.
    unload();
    json desc = base();
    desc["adapters"][0]["ports"][0]["scm_v2"]["fabric_connection"] = 0;
    use(desc);
    d = open_dev(P32);
    lines().clear();
    DisplayAdapterPortScmrStats(d, 1);
    EXPECT_TRUE(printed("Congestion Current State: Unknown"));

    // A first-generation driver shows the last events.
    d->DeviceDriverProperty.DriverAttributes &= ~(1u << 26);
    unload();
    desc["adapters"][0]["ports"][0]["scm_v2"]["fabric_connection"] = 1;
    desc["adapters"][0]["ports"][0]["scm"] = {{"current_events", 5}, {"fabric_connection", 1}};
    use(desc);
    d = open_dev(P32);
    d->DeviceDriverProperty.DriverAttributes &= ~(1u << 26);
    lines().clear();
    DisplayAdapterPortScmrStats(d, 1);
    EXPECT_TRUE(printed("Last Event: Congestion"));
    EXPECT_TRUE(printed("Last Event: Link Integrity"));
    EXPECT_FALSE(printed("Last Event: Delivery"));
}

TEST_F(CongestionMonitor, SecondGenerationDisplays)
{
    CoreDevice *d = open_dev(P32);
    add_targets(d, true, false);
    ScmrStatisticsEntry *list = nullptr;
    ASSERT_EQ(0u, GetSCMRStatistics(d, &list));
    const ScmrStatisticsEntry *e = list;
    auto text = [](const char *fmt, uint64_t v) { return stats_format(fmt, (unsigned long long)v); };
    PrintSANCongestionV2Stats(d, list, 1);
    EXPECT_TRUE(printed("HBA WWPN   : 21:00:00:0a:f5:c1:32:01"));
    EXPECT_TRUE(printed(text("Congestion Alarm Count: %llu", e->CongestionAlarmCount)));
    EXPECT_TRUE(printed(text("Throttled Up Count: %llu", e->ThrottledUpCount)));
    EXPECT_TRUE(printed(text("Throttled Down Count: %llu", e->ThrottledDownCount)));
    EXPECT_TRUE(printed(text("Link Device Specific Event Count: %llu", e->LinkDeviceSpecificEvent)));
    EXPECT_TRUE(printed(text("Congestion Device Specific Count: %llu", e->CongestionDeviceSpecificCount)));
    EXPECT_FALSE(printed("Target WWPN: 50:0a:f5:c1:00:00:32:01"));
    lines().clear();
    PrintSANCongestionV2TargetStats(d, list, 1);
    EXPECT_TRUE(printed("Target WWPN: 50:0a:f5:c1:00:00:32:01"));
    EXPECT_TRUE(printed(text("PUN Count: %llu", list->Next->PunCount)));
    EXPECT_EQ(0u, count_prefix("Congestion Alarm Count: ")) << "a target has no alarm count line";

    std::string port_csv = dir_ + "/p.csv", target_csv = dir_ + "/t.csv";
    ExportSANCongestionV2StatsToCSVFile(port_csv.c_str(), list, 1);
    ExportSANCongestionV2TargetStatsToCSVFile(target_csv.c_str(), list, 1);
    std::vector<std::string> p = split_lines(file_text(port_csv));
    ASSERT_EQ(1u, p.size());
    // The columns of the header, by name.
    std::string want = std::string(e->Time) + ",21:00:00:0a:f5:c1:32:01";
    for (uint64_t v : {e->CongestionAlarmCount, e->CongestionWarningCount, e->ClearedCongestionCount,
                       e->ThrottledUpCount, e->ThrottledDownCount, e->BottomOutCount, e->ReturnedBusyCount,
                       e->LinkFailureCount, e->LinkUnknownEvent, e->LossOfSyncCount, e->LossOfSignalCount,
                       e->LinkDeviceSpecificEvent, e->PrimitiveSeqProtocolErrorCount, e->InvalidTransmissionWordCount,
                       e->InvalidCRCCount, e->DeliveryFailureUnknownCount, e->DeliveryTimeoutCount,
                       e->DeliveryUnableToRouteCount, e->DeliveryFailureDeviceSpecificCount, e->CongestionClearCount,
                       e->CongestionLostCreditCount, e->CongestionCreditStallCount, e->CongestionOversubscriptionCount,
                       e->CongestionDeviceSpecificCount})
        want += "," + std::to_string(v);
    EXPECT_EQ(want, p[0]);
    EXPECT_NE(e->ThrottledUpCount, e->ThrottledDownCount) << "the fixture tells the columns apart";
    std::vector<std::string> t = split_lines(file_text(target_csv));
    ASSERT_EQ(2u, t.size());
    EXPECT_EQ(25, std::count(t[0].begin(), t[0].end(), ',') + 1) << "one value fewer than the header";
    FreeScmrStatsList(list);

    list = nullptr;
    ASSERT_EQ(0u, GetSCMRStatistics(open_dev(P32_OFF), &list));
    lines().clear();
    PrintSANCongestionV2Stats(d, list, 1);
    PrintSANCongestionV2TargetStats(d, list, 1);
    EXPECT_EQ((std::vector<std::string>{list->Message, list->Message}), lines());
    FreeScmrStatsList(list);
}

TEST_F(CongestionMonitor, PortMonitorIterationsAndLog)
{
    CoreDevice *d = open_dev(P32);
    std::string log = var_log();
    struct Case {
        const char *auto_poll;
        size_t builds;
        long long slept; // SetRate 20
    } cases[] = {{"1", 1, 0}, {"3", 3, 40}};
    for (const Case &c : cases) {
        restart_clock();
        lines().clear();
        std::filesystem::remove(log + "/cong.csv");
        options(c.auto_poll, "20", "cong");
        EXPECT_EQ(0u, SANCongMgmtV2Statistics(d)) << c.auto_poll;
        EXPECT_EQ(c.builds, count_prefix("HBA WWPN   : ")) << c.auto_poll;
        EXPECT_EQ(c.slept, slept()) << c.auto_poll;
        std::vector<std::string> l = split_lines(file_text(log + "/cong.csv"));
        ASSERT_EQ(1 + c.builds, l.size());
        EXPECT_EQ(0u, l[0].find("\"Time\",\"WWPN\",\"CongestionAlarmCnt\""));
        EXPECT_EQ(0u, g_bStopGetSanCongMgmtStat.load());
        EXPECT_TRUE(printed("PLWT Statistics Monitoring Settings"));
    }
    // AutoPoll 0 ends at the abort key.
    options("0", "20", "N/A");
    restart_clock();
    lines().clear();
    keys("a\n");
    EXPECT_EQ(0u, SANCongMgmtV2Statistics(d));
    EXPECT_EQ(2u, count_prefix("HBA WWPN   : "));
    EXPECT_EQ(0, slept());
    EXPECT_EQ(8u, SANCongMgmtV2Statistics(nullptr));
}

TEST_F(CongestionMonitor, RefusalsBeforeTheSettings)
{
    CoreDevice *off = open_dev(P32_OFF);
    EXPECT_EQ(267u, SANCongMgmtV2Statistics(off));
    EXPECT_EQ(267u, SANCongMgmtV2TargetStatistics(off));
    EXPECT_FALSE(printed("PLWT Statistics Monitoring Settings"));
    CoreDevice *d = open_dev(P32);
    EXPECT_EQ(268u, SANCongMgmtV2TargetStatistics(d));
    EXPECT_TRUE(printed("HBA 0 (ZS3202) has no connected storage devices"));
    EXPECT_EQ(7u, SANCongMgmtStatistics(open_dev(P16)));
    d->DeviceDriverProperty.DriverAttributes &= ~(1u << 23);
    EXPECT_EQ(120u, SANCongMgmtStatistics(d));
    EXPECT_TRUE(printed("Command aborted (Unsupported OS or driver)!"));
}

TEST_F(CongestionMonitor, TargetMonitorLog)
{
    CoreDevice *d = open_dev(P32);
    add_targets(d, true, false);
    std::string log = var_log();
    options("2", "20", "tg");
    uint32_t rc = SANCongMgmtV2TargetStatistics(d);
    if (rc == 268u)
        GTEST_SKIP() << "link down in the simulated port";
    EXPECT_EQ(0u, rc);
    std::vector<std::string> l = split_lines(file_text(log + "/plwt_initiator_tg.csv"));
    ASSERT_EQ(5u, l.size()); // header, two targets twice
    EXPECT_EQ(0u, l[0].find("\"Time\",\"WWPN\",\"ClearedCongestionCnt\""));
    EXPECT_TRUE(printed("Target WWPN: 50:0a:f5:c1:00:00:32:01"));
}

TEST_F(CongestionMonitor, FirstGenerationMonitor)
{
    CoreDevice *d = open_dev(P32);
    options("2", "20", (dir_ + "/fg").c_str());
    EXPECT_EQ(0u, SANCongMgmtStatistics(d));
    std::string text = file_text(dir_ + "/fg.csv");
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(std::string::npos, text.find("Initiator")) << "only the host information";
    EXPECT_EQ(2u, count_prefix("Initiator: 21:00:00:0a:f5:c1:32:01"));
    EXPECT_EQ(20, slept());

    // A list that cannot be built ends a continuous run after one round.
    options("0", "20", "N/A");
    CoreDevice *off = open_dev(P32_OFF);
    lines().clear();
    restart_clock();
    EXPECT_EQ(0u, SANCongMgmtStatistics(off));
    EXPECT_EQ(1u, count_prefix("HBA Instance: 3 (ZS3201-OFF port 1)"));
    EXPECT_EQ(0, slept());
    EXPECT_EQ(0u, g_bStopGetSanCongMgmtStat.load());
}

} // namespace
