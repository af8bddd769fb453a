// Core settings and the lifecycle from pre-initialize to uninitialize.
#include "test_util.h"

TEST(Settings, DefaultsWithoutPropertiesFile)
{
    capture([] {
        EXPECT_EQ(0u, CorePreInitialize());
        EXPECT_EQ(0u, CoreInitialize());
    });
    // The bare name until the OS layer starts, its configuration path after.
    EXPECT_EQ(std::string(OSSGetConfigPath()) + "agent.properties", CoreGetConfigFileName());
    EXPECT_EQ(30, CoreGetPollingInterval());
    EXPECT_EQ(0u, CoreGetFabricScanning());
    EXPECT_EQ(0u, CoreGetQuietMode());
    EXPECT_EQ(0u, g_SecuredFlashUpdateEnable);
    EXPECT_STREQ("", CoreGetEDiffConfigPath());
    EXPECT_EQ(0xFFFFFFFFu, CoreLoadPollingInterval());
    EXPECT_EQ(0xFFFFFFFFu, CoreLoadFabricScanning());
    EXPECT_EQ(0xFFFFFFFFu, CoreLoadQuietMode());
    EXPECT_EQ(0xFFFFFFFFu, CoreGetFlashUpdateConfig());
    EXPECT_EQ(0xFFFFFFFFu, CoreFindEDiffConfigPath());
    EXPECT_EQ(0xFFFFFFFFu, CoreSetPollingInterval(10));
    EXPECT_EQ(30, CoreGetPollingInterval()); // a failed write changes nothing
    uint32_t state = 7;
    EXPECT_EQ(0xFFFFFFFFu, CoreGetTargetBeaconState("k", &state));
    EXPECT_EQ(7u, state);
    EXPECT_EQ(0u, CoreSetTargetBeaconState("k", 1));
    EXPECT_EQ(0xFFFFFFFFu, CoreGetiiDMAValue("k", &state));
    EXPECT_EQ(0u, CoreSetiiDMAValue("k", 1));
    EXPECT_EQ(0xFFFFFFFFu, CoreUpdateConfigurationPassword("secret"));
    EXPECT_EQ(0xFFFFFFFFu, CoreValidateConfigurationPassword("secret"));
}

TEST(Settings, ConfigFileNameFollowsTheOsLayer)
{
    char tool[] = "tool", z[] = "-z";
    char *argv[] = {tool, z};
    capture([&] { OSSInitialize(2, argv); });
    EXPECT_STREQ("/etc/agent.properties", CoreGetConfigFileName());
    OSSDeleteCriticalSection();
}

TEST(Settings, Keys)
{
    const uint8_t p[8] = {0x10, 0, 0, 0, 0, 0, 0, 0xAB};
    const uint8_t t[8] = {0x20, 0x01, 0, 0, 0, 0, 0, 0x0F};
    char key[256];
    EXPECT_EQ(0u, CoreBuildTargetBeaconKey(key, 3, t));
    EXPECT_STREQ("node.agent.target.beacon.3.200100000000000f", key);
    EXPECT_EQ(0u, CoreBuildiiDMAKey(key, p, t));
    EXPECT_STREQ("node.agent.iidma.10000000000000ab.200100000000000f", key);
}

TEST(Settings, ToolIdentityAndDiscoveryOption)
{
    CoreSetToolId(0x1FF);
    EXPECT_EQ(0xFF, CoreGetToolId());
    CoreSetToolVersion(2, 0, 10, 0);
    EXPECT_STREQ("02:00:10:00", CoreGetToolVersion());
    CoreSetToolVersion(300, 1, 2, 3);
    EXPECT_STREQ("44:01:02:03", CoreGetToolVersion());

    EXPECT_EQ(1, CoreGetTargestLUNDiscoveryOption());
    CoreSetTargestLUNDiscoveryOption(0);
    EXPECT_EQ(0, CoreGetTargestLUNDiscoveryOption());
    CoreSetTargestLUNDiscoveryOption(2);
    EXPECT_EQ(0, CoreGetTargestLUNDiscoveryOption());
    CoreSetTargestLUNDiscoveryOption(1);
    CoreSetTargestLUNDiscoveryOption(258);
    EXPECT_EQ(1, CoreGetTargestLUNDiscoveryOption());
    CoreSetTargestLUNDiscoveryOption(256);
    EXPECT_EQ(0, CoreGetTargestLUNDiscoveryOption());

    EXPECT_EQ(5u, CoreSetQuietMode(5));
    EXPECT_EQ(5u, CoreGetQuietMode());
    CoreSetQuietMode(0);
}

TEST(Settings, EdifPath)
{
    EXPECT_EQ(0xFFFFFFFFu, CoreSetEDiffConfigPath(nullptr));
    EXPECT_EQ(0u, CoreSetEDiffConfigPath("/opt/edif"));
    EXPECT_STREQ("/opt/edif", CoreGetEDiffConfigPath());
    std::string too_long(260, 'd');
    EXPECT_EQ(0xFFFFFFFFu, CoreSetEDiffConfigPath(too_long.c_str()));
    EXPECT_STREQ("/opt/edif", CoreGetEDiffConfigPath());
    std::string fits(259, 'd');
    EXPECT_EQ(0u, CoreSetEDiffConfigPath(fits.c_str()));
    EXPECT_EQ(fits, CoreGetEDiffConfigPath());
}

TEST(Settings, RefreshFlagsAndSingleUserMode)
{
    ASSERT_EQ(0u, OSSInitCriticalSection());
    EXPECT_EQ(0u, CoreForceSingleRefresh());
    EXPECT_EQ(0xFFFFFFFFu, CoreForceSingleRefresh());
    EXPECT_EQ(1u, CoreDoSingleRefresh());
    EXPECT_EQ(0u, CoreClearSingleRefresh());
    EXPECT_EQ(0u, CoreDoSingleRefresh());

    Captured got = capture([] { EXPECT_EQ(1u, CoreRequiresSingleRefresh()); });
    EXPECT_EQ("Debug: No Fibre Channel Adapters found need refresh.\n", got.out);
    EXPECT_EQ(1u, CoreDoSingleRefresh());
    CoreClearSingleRefresh();
    CoreDevice *d = make_device(1);
    AddDeviceToDeviceList(d);
    EXPECT_EQ(0u, CoreRequiresSingleRefresh());

    // A change seen in single-user mode becomes one refresh at its end.
    CoreBeginSingleUserMode();
    EXPECT_EQ(1u, CoreInSingleUserMode());
    g_configChange = 1;
    got = capture([] { CoreEndSingleUserMode(); });
    EXPECT_EQ("Debug: CoreEndSingleUserMode: Out of single user mode mode - Notifying clients of change\n", got.out);
    EXPECT_EQ(0u, CoreInSingleUserMode());
    EXPECT_EQ(0u, g_configChange);
    EXPECT_EQ(1u, CoreDoSingleRefresh());
    CoreClearSingleRefresh();
    got = capture([] { CoreEndSingleUserMode(); });
    EXPECT_EQ("", got.out);
    EXPECT_EQ(0u, CoreDoSingleRefresh());

    CoreSetSkipAen(1);
    EXPECT_EQ(1u, CoreGetSkipAen());
    capture([] { CoreUninitialize(); });
    EXPECT_EQ(0u, OSSDeleteCriticalSection());
}

TEST(Settings, SmallFunctions)
{
    const uint8_t a[8] = {0x20, 0, 0, 0, 0, 0, 0, 1};
    const uint8_t b[8] = {0x20, 0, 0, 0, 0, 0, 0, 2};
    EXPECT_LT(CoreCompareIEPortName(a, b), 0);
    EXPECT_GT(CoreCompareIEPortName(b, a), 0);
    EXPECT_EQ(0, CoreCompareIEPortName(a, a));
    EXPECT_EQ(0, CoreCompareIEPortName(a, nullptr));
    int x;
    EXPECT_EQ(&x, CoreNeutralize(&x));
    const char *tmp = "/tmp";
    EXPECT_EQ(tmp, CoreGetFullPathName(tmp));
    EXPECT_EQ(nullptr, CoreGetFullPathName("/no/such/path/here"));
    EXPECT_EQ(nullptr, CoreGetFullPathName(nullptr));
}

TEST(Lifecycle, FromPreInitializeToUninitializeLeavesNothing)
{
    // The leak checker runs at exit: every record and the mutex must be
    // gone by then.
    capture([] {
        ASSERT_EQ(0u, OSSInitialize(0, nullptr));
        ASSERT_EQ(0u, OSSInitCriticalSection()); // the library start runs it again
        CoreUninitialize();
        CorePreInitialize();
        CoreInitialize();
    });
    for (uint8_t i = 1; i <= 3; i++) {
        CoreDevice *d = make_device(i);
        CoreTarget *t = CreateNewTarget();
        AddTargetToTargetList(d, t);
        CoreLun *l = CreateNewLun();
        AddLunToLunList(t, l);
        ASSERT_EQ(0u, AddDeviceToDeviceList(d));
    }
    CoreDevice *clone = CloneCopyNLXDeviceList(GetDeviceList());
    CloneFreeNLXDeviceList(clone);
    uint8_t *info = static_cast<uint8_t *>(CreateNewHostInformation());
    capture([&] { GetHostInformation(info); });
    uint32_t cap;
    memcpy(&cap, info + 324, 4);
    EXPECT_EQ(0x30000002u, cap); // no failover
    DeleteHostInformation(info);
    Captured got = capture([] {
        EXPECT_EQ(0u, CoreUninitialize());
        EXPECT_EQ(0u, OSSDeleteCriticalSection());
        EXPECT_EQ(0u, OSSUninitialize());
    });
    EXPECT_NE(std::string::npos, got.out.find("Debug: Deallocating Core resources...\n"));
    EXPECT_EQ(0u, GetDeviceList()->DeviceCount);
    EXPECT_EQ(nullptr, GetDeviceList()->DeviceHead);
}

TEST(Lifecycle, PollingHooks)
{
    // With no adapter the polling start ends the run with SIGTERM to the
    // process recorded at start; here the signal is caught.
    static volatile sig_atomic_t got_term = 0;
    struct sigaction sa = {};
    sa.sa_handler = [](int) { got_term = 1; };
    sigaction(SIGTERM, &sa, nullptr);
    capture([] { OSSInitialize(0, nullptr); });
    OSSStopCorePollingLoop();
    Captured got = capture([] { EXPECT_EQ(0u, OSSPreCorePollingLoop()); });
    EXPECT_EQ(1u, OSSContinueCorePollingLoop());
    EXPECT_EQ("Error: **NO** compatible HBAs found during scan - Terminating...\n", got.err);
    EXPECT_NE(std::string::npos, got.out.find("Debug: Releasing hold on RPC thread...\n"));
    EXPECT_EQ(1, got_term);
    EXPECT_EQ(0u, OSSUpdateCoreDevices());
    OSSDeleteCriticalSection();
}
