// The inert entry points, memory release, configuration-change polling
// and the alarm callback table.
#include <utility>

#include "zelta_test_util.h"

namespace {

TEST(InertEntryPoints, AnswerNotSupported)
{
    int dummy = 0;
    ZeltaStatus (*const inert[])(...) = {
        ZELTA_UpdateiSCSIFW,         ZELTA_GetHbaDevicePortalPropertyiSCSI, ZELTA_SDGetCoreDump,
        ZELTA_iSCSIGetVpd,           ZELTA_GetiSCSIHBAParams,               ZELTA_SetiSCSIHBAParams,
        ZELTA_GetiSCSIBiosBootParams, ZELTA_SetiSCSIBiosBootParams,         ZELTA_GetiSCSIBootcodeDataFlags,
        ZELTA_GetiSCSITCPOptions,    ZELTA_IsBootCodeSupported,             ZELTA_GetiSCSIHBAVersionCheckBootcodeDhcp,
        ZELTA_GetiSCSIPortConfig,    ZELTA_SetiSCSIPortConfig,              ZELTA_SetBeaconing,
        ZELTA_PerformLoopBackTest,   ZELTA_SDGetiDCBXData,                  ZELTA_SDGetiDCBXConfig,
        ZELTA_SDSetiDCBXConfig,      ZELTA_SDIGetMiniDumpConfig,            ZELTA_SDISetMiniDumpConfig,
        ZELTA_ConvertIPAddressToString, ZELTA_GetiSCSIStatistics,           ZELTA_SDDiagPing,
    };
    for (auto f : inert) {
        EXPECT_EQ(38u, f());
        EXPECT_EQ(38u, f(&dummy, 5, nullptr));
    }
    gFlashUpdateInProgress = 1;
    EXPECT_EQ(38u, ZELTA_UpdateiSCSIFW(nullptr));
    EXPECT_EQ(0u, gFlashUpdateInProgress);
    EXPECT_EQ(0u, DummyUtilFunction());
    EXPECT_EQ(0u, TAVP_GetEnterKeystroke());
    EXPECT_EQ(0u, ProcessArg(1, nullptr));
    EXPECT_EQ(0u, ProcessHelpArg());
}

TEST(InertEntryPoints, WriteTheirProfilerLines)
{
    ScratchRoot root;
    zelta_ApplyTraceLevel(1);
    ZELTA_SDDiagPing();
    std::vector<std::string> got = lines_of(read_file(root.file("/var/tmp/zelta.log")));
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ("Profile: PROFILER ENTER FUNCTION ZELTA_SDDiagPing", got[0]);
    EXPECT_EQ(0u, got[1].find("Profile: PROFILER EXIT FUNCTION ZELTA_SDDiagPing "));
}

TEST(FreeMem, ReleasesAndIgnoresNull)
{
    ZELTA_FreeMem(nullptr);
    ZELTA_FreeMem(malloc(32)); // the leak checker sees it released
}

TEST(ConfigChange, PollingAndReset)
{
    guConfigChanged = 1;
    guInRefreshData = 1;
    EXPECT_EQ(0u, ZELTA_DidConfigChange());
    guInRefreshData = 0;
    gFlashUpdateInProgress = 1;
    EXPECT_EQ(0u, ZELTA_DidConfigChange());
    gFlashUpdateInProgress = 0;
    EXPECT_EQ(1u, ZELTA_DidConfigChange()); // a poll keeps what an earlier one found
    EXPECT_EQ(0u, ZELTA_ResetConfigChange());
    EXPECT_EQ(0u, ZELTA_DidConfigChange());
}

std::vector<std::vector<uintptr_t>> g_calls;
void cb_a(uint32_t i, uint32_t w, uint32_t s, void *p) { g_calls.push_back({1, i, w, s, (uintptr_t)p}); }
void cb_b(uint32_t i, uint32_t w, uint32_t s, void *p) { g_calls.push_back({2, i, w, s, (uintptr_t)p}); }

TEST(Alarms, RegisterUnregisterAndFanOut)
{
    EXPECT_EQ(0u, FC_GenerateHostNotificationAlarm(1, 0, 5, nullptr));
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(2u, ZELTA_RegisterAlarmNotificationCallback(nullptr));
    EXPECT_EQ(2u, ZELTA_UnRegisterAlarmNotificationCallback(cb_a));
    EXPECT_EQ(0u, ZELTA_RegisterAlarmNotificationCallback(cb_a));
    EXPECT_EQ(0u, ZELTA_RegisterAlarmNotificationCallback(cb_a));
    EXPECT_EQ(0u, ZELTA_RegisterAlarmNotificationCallback(cb_b));
    EXPECT_EQ(0u, FC_GenerateHostNotificationAlarm(3, 0, 7, nullptr));
    EXPECT_EQ((std::vector<std::vector<uintptr_t>>{{1, 3, 0, 7, 0}, {2, 3, 0, 7, 0}}), g_calls);
    EXPECT_EQ(0u, ZELTA_UnRegisterAlarmNotificationCallback(cb_a));
    EXPECT_EQ(2u, ZELTA_UnRegisterAlarmNotificationCallback(cb_a));
    g_calls.clear();
    FC_GenerateHostNotificationAlarm(4, 0, 1, nullptr);
    EXPECT_EQ((std::vector<std::vector<uintptr_t>>{{2, 4, 0, 1, 0}}), g_calls);
    ZELTA_UnRegisterAlarmNotificationCallback(cb_b); // the slots are process-wide
}

template <int N>
void numbered(uint32_t, uint32_t, uint32_t, void *)
{
}

template <int... N>
std::vector<ZeltaAlarmCallback> numbered_set(std::integer_sequence<int, N...>)
{
    return {numbered<N>...};
}

TEST(Alarms, ThirtyTwoSlots)
{
    std::vector<ZeltaAlarmCallback> cbs = numbered_set(std::make_integer_sequence<int, 33>());
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(0u, FC_RegisterAlarmNotificationCallback(cbs[i])) << i;
    EXPECT_EQ(0xFFFFFFFFu, FC_RegisterAlarmNotificationCallback(cbs[32]));
    EXPECT_EQ(0u, FC_RegisterAlarmNotificationCallback(cbs[5])); // already there
    EXPECT_EQ(0u, FC_UnRegisterAlarmNotificationCallback(cbs[0]));
    EXPECT_EQ(0u, FC_RegisterAlarmNotificationCallback(cbs[32]));
    for (ZeltaAlarmCallback cb : cbs)
        FC_UnRegisterAlarmNotificationCallback(cb);
}

} // namespace
