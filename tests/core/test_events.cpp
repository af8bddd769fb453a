// Event and port-state handling against the simulated driver: events
// injected through the sim's state file and port states changed between
// loads of the description (tests/fixtures/core-discovery-unsupported.json
// without its fault: two ports, hosts 1 and 2, no targets).
#include "discovery_fixture.h"

// Declared by hand, with C linkage. The linker does not compare parameter lists, so these two
// lines must be kept in step with the library's own definition.
extern "C" uint32_t FC_RegisterAlarmNotificationCallback(void (*cb)(uint32_t, uint32_t, uint32_t, void *));
extern "C" uint32_t FC_UnRegisterAlarmNotificationCallback(void (*cb)(uint32_t, uint32_t, uint32_t, void *));

namespace {

// The first three callback arguments, stored at the moment of the call. The value can differ from
// the device's state word read afterwards, as the link-up test shows with 0x800C against 0xC.
struct Alarm {
    uint32_t device;
    uint32_t event;
    uint32_t value;
};
// Global because the callback is a plain function registered without a context pointer, so it has
// no way to reach a fixture member.
std::vector<Alarm> g_alarms;

void on_alarm(uint32_t device, uint32_t event, uint32_t value, void *) { g_alarms.push_back({device, event, value}); }

class EventTest : public DiscoveryTest {
  protected:
    json desc_;

    void SetUp() override
    {
        DiscoveryTest::SetUp();
        desc_ = fixture("core-discovery-unsupported.json");
        desc_.erase("faults");
        use(desc_);
        g_alarms.clear();
        // Registered before the first initialize, and the list is not cleared after it. A test
        // that expects exactly one alarm therefore also shows that discovery raised none.
        FC_RegisterAlarmNotificationCallback(on_alarm);
        capture([] { CoreInitializeDevices(); });
        ASSERT_EQ(2u, devices().size());
    }

    // Single-user mode, the skip switch and g_configChange belong to the process, not to the
    // fixture, so they are reset after every test, including those that never touched them.
    void TearDown() override
    {
        FC_UnRegisterAlarmNotificationCallback(on_alarm);
        CoreEndSingleUserMode();
        CoreSetSkipAen(0);
        g_configChange = 0;
        DiscoveryTest::TearDown();
    }

    // Rewrites the first port's keys and rebuilds, so the next load reads them.
    void first_port(const json &keys)
    {
        // Keys stay in desc_ until they are overwritten. A second call in the same test must name
        // each key it wants back to normal, as the offline test does with port_state.
        for (auto &[k, v] : keys.items())
            desc_["adapters"][0]["ports"][0][k] = v;
        use(desc_);
        capture([] { CoreReinitializeDevices(1); });
        // A fatal check leaves only this helper, not the calling test. It also needs a function
        // that returns void, which is why the helper reports nothing back.
        ASSERT_EQ(2u, devices().size());
        g_alarms.clear();
    }

    // Handles events until a pass saw some (up to 5 seconds).
    uint32_t handle_events()
    {
        for (int i = 0; i < 500; i++) {
            uint32_t rc = 0;
            Captured got = capture([&] { rc = CoreHandleAEN(); });
            // The log text marks a pass that found events. The return code cannot, since 0 is also
            // a proper answer of a pass that did.
            if (has(got.out, "has ("))
                return rc;
            usleep(10000);
        }
        ADD_FAILURE() << "no events";
        return 0;
    }
};

} // namespace

TEST_F(EventTest, LinkDownEventSetsTheWordAndAsksForARebuild)
{
    CoreDevice *d = GetDeviceList()->DeviceHead;
    inject(1, {"0x8012"});
    EXPECT_EQ(CORE_NEED_REBUILD, handle_events());
    EXPECT_EQ(0x1001u, d->DeviceState);
    ASSERT_EQ(1u, g_alarms.size());
    EXPECT_EQ(0u, g_alarms[0].device);
    EXPECT_EQ(0u, g_alarms[0].event);
    EXPECT_EQ(0x1001u, g_alarms[0].value);
    // The event was injected for host 1, the first device, and must not reach its neighbour.
    EXPECT_EQ(0u, d->Next->DeviceState);
}

TEST_F(EventTest, LinkDownThenUpLeavesLinkUpSeen)
{
    CoreDevice *d = GetDeviceList()->DeviceHead;
    inject(1, {"0x8012", "0x8011", "0x8010"});
    EXPECT_EQ(CORE_NEED_REBUILD, handle_events());
    // The notification carries the change-pending bit, the word loses it after.
    EXPECT_EQ(0xCu, d->DeviceState);
    // Three events, one notification: it is sent for the pass, with the bits as they stand after
    // the last event.
    ASSERT_EQ(1u, g_alarms.size());
    EXPECT_EQ(0x800Cu, g_alarms[0].value);
}

TEST_F(EventTest, EventCodesOfSdGetAen)
{
    CoreDevice *d = GetDeviceList()->DeviceHead;
    // 0x8080 (code 8, D-Port), 0x8060 (code 7, no effect), LIP reset (4).
    inject(1, {"0x8080", "0x8060", "0x8013"});
    uint32_t rc = 0;
    Captured got;
    // Polls by itself instead of calling handle_events, because the log lines of the pass are
    // needed below and that helper returns just the code.
    for (int i = 0; i < 500 && !has(got.out, "has ("); i++) {
        usleep(10000);
        got = capture([&] { rc = CoreHandleAEN(); });
    }
    EXPECT_EQ(0u, rc);
    // The D-Port event alone leaves a bit. Neither the unknown code nor the LIP reset adds one,
    // and none of the three asks for a rebuild.
    EXPECT_EQ(0x200u, d->DeviceState);
    EXPECT_TRUE(has(got.out, "Info: CoreHandleAEN: Device[0].Event[0]: (Dport Diagnosis)"));
    EXPECT_TRUE(has(got.out, "Info: CoreHandleAEN: Device[0].Event[1]: (**Unknown**)"));
    EXPECT_TRUE(has(got.out, "Info: CoreHandleAEN: Device[0].Event[2]: (Lip Reset Occurred)"));
    EXPECT_STREQ("FEC Active", CoreAenLookup(9).name);
    EXPECT_EQ(0x10000u, CoreAenLookup(9).set);
    EXPECT_STREQ("**Unknown**", CoreAenLookup(7).name);
}

TEST_F(EventTest, SingleUserModeRecordsTheChange)
{
    CoreBeginSingleUserMode();
    inject(1, {"0x8015"});
    // In this mode the pass answers 0 and leaves the change in g_configChange, while the state
    // word is still updated.
    EXPECT_EQ(0u, handle_events());
    EXPECT_EQ(1u, g_configChange);
    EXPECT_EQ(0x10u, GetDeviceList()->DeviceHead->DeviceState);
}

TEST_F(EventTest, DeviceWithoutEventsIsSkipped)
{
    CoreDevice *d = GetDeviceList()->DeviceHead;
    d->DeviceCoreFlags &= ~CORE_DEVFLAG_AEN_ENABLED;
    Captured got = capture([] { EXPECT_EQ(0u, CoreHandleAEN()); });
    EXPECT_TRUE(has(got.out, "Debug: CoreHandleAEN: Skipping Device [0] (AEN Unsupported)"));
    d->DeviceCoreFlags |= CORE_DEVFLAG_AEN_ENABLED;
}

TEST_F(EventTest, PortGoingOfflineAndComingBack)
{
    // Driver port state 1 is offline to the access library (PortState 2).
    first_port({{"port_state", 1}, {"link_state2", 4}, {"link_state1", 2}});
    CoreDevice *d = GetDeviceList()->DeviceHead;
    // Discovery does not turn the offline port into state bits; that is left to
    // CoreHandlePortStateChange below.
    EXPECT_EQ(0u, d->DeviceState);
    Captured got = capture([] { EXPECT_EQ(CORE_NEED_REBUILD, CoreHandlePortStateChange()); });
    EXPECT_TRUE(has(got.out, "Info: CoreHandlePortStateChange: Rebuilding CoreDB..."));
    EXPECT_EQ(0x1001u | 0x40u | 0x200u, d->DeviceState);
    EXPECT_EQ(2u, d->DevicePortProperty.PortState);
    ASSERT_EQ(1u, g_alarms.size());
    EXPECT_EQ(0x1241u, g_alarms[0].value);
    // Still offline: another notification, no second rebuild.
    capture([] { EXPECT_EQ(0u, CoreHandlePortStateChange()); });
    EXPECT_EQ(2u, g_alarms.size());

    // The rebuild keeps bits 0 and 12; the port is back online.
    first_port({{"port_state", 0}, {"link_state2", 0}, {"link_state1", 3}, {"link_state3", 0x8000}});
    // The rebuild inside first_port may have replaced the device objects, so the earlier pointer
    // must not be used any more.
    d = GetDeviceList()->DeviceHead;
    EXPECT_EQ(0x1001u, d->DeviceState);
    capture([] { EXPECT_EQ(CORE_NEED_REBUILD, CoreHandlePortStateChange()); });
    EXPECT_EQ(0x10000u, d->DeviceState); // FEC active
    // The return of the link and the FEC change are reported one after the other, each with the
    // word as it stood then: first 0, then 0x10000.
    ASSERT_EQ(2u, g_alarms.size());
    EXPECT_EQ(0u, g_alarms[0].value);       // link back
    EXPECT_EQ(0x10000u, g_alarms[1].value); // FEC bit changed
    capture([] { EXPECT_EQ(0u, CoreHandlePortStateChange()); });
    EXPECT_EQ(2u, g_alarms.size());
}

TEST_F(EventTest, SkipAenRequestsNoRebuild)
{
    first_port({{"port_state", 2}}); // link down (PortState 3)
    CoreSetSkipAen(1);
    Captured got = capture([] { EXPECT_EQ(0u, CoreHandlePortStateChange()); });
    EXPECT_TRUE(has(got.out, "Debug: CoreHandlePortStateChange: Skipping Rebuild due to disabled AEN"));
    // Skipping holds back just the rebuild; the link-down bits are recorded all the same.
    EXPECT_EQ(0x1001u, GetDeviceList()->DeviceHead->DeviceState);
}

TEST_F(EventTest, FailoverStatisticsNeedAFailoverDevice)
{
    Captured got = capture([] { EXPECT_EQ(CORE_FAIL, CoreFOStopStatistics()); });
    // Without a failover device the call fails before it queries the driver. Once the flag is set
    // below, the query is made and its failure is logged.
    EXPECT_FALSE(has(got.out, "ISDFoGetSysParams"));
    GetDeviceList()->DeviceHead->DeviceCoreFlags |= CORE_DEVFLAG_LUN_FO;
    got = capture([] { EXPECT_EQ(CORE_FAIL, CoreFOStartStatistics()); });
    EXPECT_TRUE(has(got.out, "Info: ISDFoGetSysParams: Unable to query system paramters (0x20000066) (Command not supported)"));
    EXPECT_EQ(0u, CoreHandleLunPathChange());
}
