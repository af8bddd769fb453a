// Congestion statistics list of a port and its targets, its failures, the
// feature switched off, the monitors' stop flag and the reset.
#include "portstats_fixture.h"

namespace {

class Congestion : public PortStatsTest {
protected:
    static std::vector<ScmrStatisticsEntry *> entries(ScmrStatisticsEntry *list)
    {
        std::vector<ScmrStatisticsEntry *> v;
        for (; list != nullptr; list = list->Next)
            v.push_back(list);
        return v;
    }

    static const uint64_t *counters(const ScmrStatisticsEntry *e) { return &e->CongestionAlarmCount; }
};

TEST_F(Congestion, PortWithAPresentAndAnAbsentTarget)
{
    CoreDevice *d = open_dev(P32);
    add_targets(d, true, false);
    SDScmStatistics port_rec = {}, target_rec = {};
    ASSERT_EQ(0u, SDGetSCMStatistics(d->DeviceHandle, 0, &port_rec));
    SDScmAddress addr = {SD_SCM_ADDRESS_WWPN, {}, 0};
    memcpy(addr.WWPN, d->TargetHead->DiscTargetProperty.WWPN, 8);
    ASSERT_EQ(0u, SDGetPortSCMStatisticsFC(d->DeviceHandle, 0, &addr, &target_rec));
    clear_trace();

    ScmrStatisticsEntry *list = nullptr;
    ASSERT_EQ(0u, GetSCMRStatistics(d, &list));
    auto v = entries(list);
    ASSERT_EQ(3u, v.size());

    const ScmrStatisticsEntry *p = v[0];
    EXPECT_EQ(128u, p->EntryId);
    EXPECT_STREQ("Port", p->Type);
    EXPECT_EQ(0u, p->Status);
    EXPECT_EQ(0, memcmp(p->WWPN, d->DevicePortProperty.WWPN, 8));
    EXPECT_EQ(0, memcmp(p->WWNN, d->DeviceNodeProperty.WWNN, 8));
    EXPECT_EQ(0, memcmp(p->PortId, d->DevicePortProperty.PortId, 3));
    EXPECT_STREQ("11/14/2023 22:13:20", p->Time);
    const uint64_t *want = &port_rec.CongestionAlarmCount;
    // The 24 counters before the PUN pair by position, the pair by name.
    for (int i = 0; i < 24; i++)
        EXPECT_EQ(want[i], counters(p)[i]) << "port counter " << i + 1;
    EXPECT_EQ(port_rec.PUNCount, p->PunCount);
    EXPECT_EQ(port_rec.PUNClearCount, p->PunClearCount);
    EXPECT_NE(0u, p->CongestionAlarmCount);

    const ScmrStatisticsEntry *t = v[1];
    EXPECT_EQ(4u, t->EntryId);
    EXPECT_STREQ("FCP Disk", t->Type);
    EXPECT_EQ(0u, t->Status);
    EXPECT_STREQ("Failed", t->Message);
    EXPECT_EQ(0u, t->CongestionAlarmCount);
    EXPECT_EQ(0u, t->CongestionWarningCount);
    want = &target_rec.CongestionAlarmCount;
    for (int i = 2; i < 24; i++)
        EXPECT_EQ(want[i], counters(t)[i]) << "target counter " << i + 1;
    EXPECT_EQ(target_rec.PUNCount, t->PunCount);
    EXPECT_EQ(target_rec.PUNClearCount, t->PunClearCount);
    EXPECT_NE(t->PunCount, t->PunClearCount);
    EXPECT_NE(0u, t->CongestionClearCount);

    const ScmrStatisticsEntry *a = v[2];
    EXPECT_EQ(5u, a->EntryId);
    EXPECT_STREQ("Device", a->Type);
    EXPECT_EQ(116u, a->Status);
    EXPECT_STREQ("Target (50:0a:f5:c1:00:00:33:01) not present. Skipping...", a->Message);
    // One target read: the absent target is not asked.
    EXPECT_EQ(1u, calls_of(XOV_CB_TARGET_SCM_V2));
    FreeScmrStatsList(list);
}

TEST_F(Congestion, PortWithoutTargetsAndAnExistingHead)
{
    CoreDevice *d = open_dev(P32_2);
    ScmrStatisticsEntry *list = nullptr;
    ASSERT_EQ(0u, GetSCMRStatistics(d, &list));
    ASSERT_EQ(1u, entries(list).size());
    EXPECT_EQ(128u, list->EntryId);
    // A second round goes to the end of the same list.
    ASSERT_EQ(0u, GetSCMRStatistics(d, &list));
    EXPECT_EQ(2u, entries(list).size());
    FreeScmrStatsList(list);
    FreeScmrStatsList(nullptr);
}

TEST_F(Congestion, ReadFailuresPerEntry)
{
    struct Case {
        const char *what;
        int id, status, count; // count 0: every call
        uint32_t port_status, first_status;
        const char *port_message, *first_message;
    } cases[] = {
        {"port read fails", XOV_CB_PORT_SCM_V2, 5, 0, 262, 0, "Unable to retrieve SCMR statistics for initiator!",
         "Failed"},
        {"first target mailbox fails", XOV_CB_TARGET_SCM_V2, 11, 1, 0, 262, "", "FW mailbox failed"},
        {"first target link fails", XOV_CB_TARGET_SCM_V2, 5, 1, 0, 262, "", "Link Failure"},
    };
    for (const Case &c : cases) {
        use(fault(base(), c.id, P32, c.status, c.count));
        CoreDevice *d = open_dev(P32);
        add_targets(d, true, true);
        ScmrStatisticsEntry *list = nullptr;
        EXPECT_EQ(0u, GetSCMRStatistics(d, &list)) << c.what;
        auto v = entries(list);
        ASSERT_EQ(3u, v.size()) << c.what;
        EXPECT_EQ(c.port_status, v[0]->Status) << c.what;
        if (c.port_status != 0) {
            EXPECT_STREQ(c.port_message, v[0]->Message) << c.what;
        }
        EXPECT_EQ(c.first_status, v[1]->Status) << c.what;
        EXPECT_STREQ(c.first_message, v[1]->Message) << c.what;
        EXPECT_EQ(0u, v[2]->Status) << c.what; // the walk goes on
        FreeScmrStatsList(list);
        unload();
    }
}

TEST_F(Congestion, FeatureOffThenANormalListAgain)
{
    CoreDevice *off = open_dev(P32_OFF);
    ScmrStatisticsEntry *list = nullptr;
    ASSERT_EQ(0u, GetSCMRStatistics(off, &list));
    auto v = entries(list);
    ASSERT_EQ(1u, v.size());
    EXPECT_EQ(267u, v[0]->Status);
    EXPECT_STREQ("PLWT feature is currently disabled with HBA 3 (ZS3201-OFF)!", v[0]->Message);
    EXPECT_EQ(0u, v[0]->EntryId);
    for (int i = 0; i < SCMR_COUNTERS; i++)
        EXPECT_EQ(0u, counters(v[0])[i]);
    FreeScmrStatsList(list);

    // No failure leaves the process unable to list.
    list = nullptr;
    EXPECT_EQ(7u, GetSCMRStatistics(nullptr, &list));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0u, g_bStopGetSanCongMgmtStat.load());
    CoreDevice *d = open_dev(P32);
    add_targets(d, true, false);
    ASSERT_EQ(0u, GetSCMRStatistics(d, &list));
    EXPECT_EQ(3u, entries(list).size());
    FreeScmrStatsList(list);
}

TEST_F(Congestion, MonitorStopFlagAddsNothing)
{
    CoreDevice *d = open_dev(P32);
    add_targets(d, true, false);
    g_bStopGetSanCongMgmtStat = 1;
    ScmrStatisticsEntry *list = nullptr;
    EXPECT_EQ(268u, GetSCMRStatistics(d, &list));
    EXPECT_EQ(nullptr, list);
    g_bStopGetSanCongMgmtStat = 0;
}

TEST_F(Congestion, ProcessWideListOfTheMonitors)
{
    EXPECT_EQ(CORE_FAIL, AddEntryToScmrStatisticsList(nullptr));
    auto *a = static_cast<ScmrStatisticsEntry *>(CoreZMalloc(sizeof(ScmrStatisticsEntry)));
    auto *b = static_cast<ScmrStatisticsEntry *>(CoreZMalloc(sizeof(ScmrStatisticsEntry)));
    a->Next = b; // a stale link is cleared
    EXPECT_EQ(0u, AddEntryToScmrStatisticsList(a));
    EXPECT_EQ(nullptr, a->Next);
    EXPECT_EQ(0u, AddEntryToScmrStatisticsList(b));
    EXPECT_EQ(2u, entries(g_pSanCongMgmtV2).size());
    FreeScmrStatsList(g_pSanCongMgmtV2);
    g_pSanCongMgmtV2 = nullptr;
}

TEST_F(Congestion, ResetOptionByDriverSupport)
{
    struct Case {
        uint32_t attributes; // of the device record
        uint32_t result;
        uint32_t sent;       // scm_reset bits the sim recorded
    } cases[] = {
        {(1u << 23) | (1u << 26), 0, 3},
        {1u << 26, 0, 2},
        {1u << 23, 0, 1},
        {0, 120, 0},
    };
    for (const Case &c : cases) {
        CoreDevice *d = open_dev(P32);
        d->DeviceDriverProperty.DriverAttributes = c.attributes;
        lines().clear();
        EXPECT_EQ(c.result, SANCongMgmtResetStatistics(d)) << std::hex << c.attributes;
        json reset = state()["ports"]["0"]["scm_reset"];
        EXPECT_EQ(c.sent, reset.is_null() ? 0u : reset.get<uint32_t>()) << std::hex << c.attributes;
        const char *message = c.result == 0     ? "PLWT Statistics of HBA 0 (ZS3202) have been reset."
                              : c.result == 120 ? "Command aborted (Unsupported OS or driver)!"
                                                : "Unable to reset statistics of HBA 0 (ZS3202)!";
        EXPECT_TRUE(printed(message)) << message;
        edit_state([](json &s) {
            if (s["ports"]["0"].is_object())
                s["ports"]["0"].erase("scm_reset");
        });
        unload();
    }
}

// The list, the reset and the fabric test read the port's property afresh
// into their own copies: the port entry shows the driver's answer, and the
// device record keeps what its last refresh read (other threads list it
// meanwhile).
TEST_F(Congestion, FreshPortPropertyStaysOutOfTheRecord)
{
    CoreDevice *d = open_dev(P32);
    const DevicePortProperty driver = d->DevicePortProperty;
    ASSERT_NE(0u, driver.ScmFabricConnection);
    DevicePortProperty &record = d->DevicePortProperty;
    const uint8_t old_id[3] = {0x0e, 0x0e, 0x0e};
    memcpy(record.PortId, old_id, 3);
    record.ScmFabricConnection = 0;
    const DevicePortProperty before = record;
    auto unchanged = [&](const char *what) {
        EXPECT_EQ(0, memcmp(&before, &d->DevicePortProperty, sizeof(before))) << what;
    };

    ScmrStatisticsEntry *list = nullptr;
    ASSERT_EQ(0u, GetSCMRStatistics(d, &list));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(0, memcmp(list->PortId, driver.PortId, 3));
    EXPECT_EQ(0, memcmp(list->WWPN, driver.WWPN, 8));
    FreeScmrStatsList(list);
    unchanged("statistics list");

    EXPECT_EQ(0u, SANCongMgmtResetStatistics(d));
    unchanged("reset");
    EXPECT_EQ(driver.ScmFabricConnection, CoreGetSanCongMgmtFabricConnectionMode(d));
    unchanged("fabric connection mode");
}

TEST_F(Congestion, ResetRefusals)
{
    EXPECT_EQ(263u, SANCongMgmtResetStatistics(nullptr));
    EXPECT_EQ(7u, SANCongMgmtResetStatistics(open_dev(P16)));
    EXPECT_TRUE(printed("Operation not supported or disabled with current HBA 4 (ZS1601)!"));
    EXPECT_EQ(267u, SANCongMgmtResetStatistics(open_dev(P32_OFF)));
    EXPECT_TRUE(printed("PLWT feature is currently disabled with HBA 3 (ZS3201-OFF)!"));
    unload();
    use(fault(base(), XOV_CB_SCM_MGMT, P32, 5));
    EXPECT_EQ(263u, SANCongMgmtResetStatistics(open_dev(P32)));
}

} // namespace
