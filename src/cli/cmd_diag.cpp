// The diagnostics, statistics and beacon commands of the second pass:
// tests, pings, statistics, link status, temperature, beacons and RDP.
#include <string>

#include "../diag/diag.h"
#include "../stats/port_stats.h"
#include "cmd_common.h"

namespace cli_cmd {

namespace {

constexpr uint32_t kDiagStatus = 48;
constexpr const char *kPingPref = "node.hba.diagnostics.fcping.enable";

// The test count must stay above the test increment.
bool test_count_fails(void)
{
    int32_t r = CompareUserDiagParamValue("tc", "ti");
    if (r != 1 && r != 2)
        return false;
    cli_fail("Diagnostics Test Increment value (%d) must be less than Test Count value (%d)!",
             (int32_t)GetUserDiagParamValue("ti"), (int32_t)GetUserDiagParamValue("tc"));
    return true;
}

// The pairs of a monitor command from `first`: each checked and, when
// accepted, stored; a refused pair does not stop the others.
template <typename Check, typename Store>
void monitor_pairs(uint32_t first, Check check, Store store)
{
    for (uint32_t i = first; i + 1 < N(); i += 2) {
        if (check(A(i), A(i + 1), g_ParseErrMsg) == 0)
            store(A(i), A(i + 1));
        else
            bParseErr = 1;
    }
}

// The ping, trace-route and read/write buffer tests share their rules.
uint32_t buffer_or_ping(uint32_t &flag, bool strict, bool gated)
{
    if (gated && gate(kPingPref) == 0)
        return CLI_ST_NOT_ALLOWED;
    set_flag(flag);
    if (bHelp != 0)
        return 0;
    CoreSetTargestLUNDiscoveryOption(1);
    InitializeUserDiagnosticsTable(1);
    if (N() == 1 || N() == 3)
        return missing_operand();
    uint32_t status;
    if (!select_adapter(strict ? Sel::Strict : Sel::HbaId, OnFail::Report, &status))
        return status;
    uint32_t excluded = 0;
    for (uint32_t i = 2; i + 1 < N(); i += 2) {
        uint32_t rc = ParseDiagnosticsParameters(A(i), A(i + 1), g_ParseErrMsg);
        if (rc == 0) {
            AddUserDiagnosticsData(A(i), A(i + 1));
        } else if (rc == 1) {
            status = AddDeviceToDisableList(targetWWPortName, excluded++);
        } else if (rc == 2) {
            // The test's target: the check has kept it in the selectors.
            continue;
        } else {
            bParseErr = 1;
            return rc;
        }
    }
    if (bParseErr == 0)
        test_count_fails();
    return status;
}

// The statistics and link status commands: reset, or a view with options.
uint32_t statistics_rules(uint32_t &flag, uint32_t &reset, uint32_t &view,
                          void (*store)(const char *, const char *))
{
    set_flag(flag);
    if (bHelp != 0)
        return 0;
    if (N() < 2)
        return unsupported(CLI_ST_UNSUPPORTED);
    if (N() == 3) {
        if (!dashed(A(2), "reset"))
            return unsupported(CLI_ST_UNSUPPORTED);
        reset = 1;
        ParseHBAId(A(1));
        return 0;
    }
    view = 1;
    ParseHBAId(A(1));
    if (bParseErr != 0)
        return 0;
    monitor_pairs(2, ParseHBAStatisticsParameters, store);
    return 0;
}

bool beacon_state(const char *s) { return word(s, "on") || word(s, "0") || word(s, "preset") || word(s, "1"); }

} // namespace

uint32_t cmd_loopback(void)
{
    set_flag(bLoopBackTest);
    if (bHelp != 0)
        return 0;
    InitializeUserDiagnosticsTable(2);
    if (N() == 1)
        return missing_operand();
    uint32_t status = 0;
    ParseHBAId(A(1));
    if (bParseErr == 0) {
        for (uint32_t i = 2; i + 1 < N(); i += 2) {
            if (ParseDiagnosticsParameters(A(i), A(i + 1), g_ParseErrMsg) != 0) {
                bParseErr = 1;
                status = kDiagStatus;
                break;
            }
            AddUserDiagnosticsData(A(i), A(i + 1));
        }
    }
    if (test_count_fails())
        status = kDiagStatus;
    return status;
}

uint32_t cmd_rw_buffer(void) { return buffer_or_ping(bReadWriteBufferTest, false, false); }
uint32_t cmd_fc_ping(void) { return buffer_or_ping(bFCPingTest, true, true); }
uint32_t cmd_ct_ping(void) { return buffer_or_ping(bCTPingTest, true, true); }
uint32_t cmd_trace_route(void) { return buffer_or_ping(bCTFTRTest, true, true); }

uint32_t cmd_echo_ping(void)
{
    if (gate(kPingPref) == 0)
        return CLI_ST_NOT_ALLOWED;
    set_flag(bEchoPingTest);
    if (bHelp != 0)
        return 0;
    CoreSetTargestLUNDiscoveryOption(1);
    InitializeUserDiagnosticsTable(6);
    if (N() == 1 || N() == 3)
        return missing_operand();
    uint32_t status;
    if (!select_adapter(Sel::Strict, OnFail::Report, &status))
        return status;
    for (uint32_t i = 2; i + 1 < N(); i += 2) {
        uint32_t rc = ParseDiagnosticsElsEchoPingParameters(A(i), A(i + 1), g_ParseErrMsg);
        if (rc == 0)
            AddUserDiagnosticsElsEchoPingData(A(i), A(i + 1));
        else if (rc != 2)
            status = unsupported(CLI_ST_UNSUPPORTED);
    }
    if (bParseErr != 0)
        return status;
    return AddDiagnosticsElsEchoPingDestList(targetWWPortName, targetPortID,
                                             GetUserDiagnosticsElsEchoParamValue("-i") & 0xFF,
                                             GetUserDiagnosticsElsEchoParamValue("-l"),
                                             GetUserDiagnosticsElsEchoParamValue("-c"));
}

uint32_t cmd_statistics(void)
{
    return statistics_rules(bHBAStatistics, bResetHBAStatistics, bViewHBAStatistics,
                            [](const char *n, const char *v) { AddUserDataForHBAStatistics(n, v, 3); });
}

uint32_t cmd_link_status(void)
{
    CoreSetTargestLUNDiscoveryOption(1);
    return statistics_rules(bLinkStatus, bResetLinkStatus, bViewLinkStatus, AddUserDataForLinkStatus);
}

uint32_t cmd_temperature_monitor(void)
{
    bAsicTempareature = 0;
    if (gate("node.host.monitor.temperature.enable") == 0) {
        if (bHelp != 0)
            return 0;
        cli_fail("%s", "Option is currently disabled!");
        return 0;
    }
    set_flag(bAsicTempareature);
    if (bHelp != 0)
        return 0;
    ParseHBAId(A(1));
    if (bParseErr != 0)
        return unsupported(CLI_ST_UNSUPPORTED);
    if (N() % 2 != 0)
        return missing_operand();
    g_CmdOperation = 160;
    monitor_pairs(2, ParseHBAGetBoardTempParameters,
                  [](const char *n, const char *v) { AddUserDataForHBAStatistics(n, v, 5); });
    return 0;
}

uint32_t cmd_temperature(void)
{
    uint32_t st;
    if (!opening({&bAsicTempareature, 3, CLI_ST_MISSING_INPUT, Sel::HbaId, OnFail::Report, false, false}, &st))
        return st;
    if (!dashed(A(2), "info") || N() != 3)
        return unsupported_operand(A(2), CLI_ST_TOO_MANY);
    g_CmdOperation = 114;
    bOptionEnable = 1;
    return 0;
}

uint32_t cmd_adapter_beacon(void)
{
    uint32_t st;
    if (!opening({&bAdapterLED, 2, CLI_ST_TOO_MANY, Sel::Strict, OnFail::Report, false, false}, &st))
        return st;
    if (N() == 2) {
        bSetAdapterLEDState = 1;
    } else if (N() == 3) {
        if (!either(A(2), "info", "view"))
            return unsupported_operand(A(2), CLI_ST_TOO_MANY);
        bGetAdapterLEDState = 1;
    } else {
        return unsupported(CLI_ST_TOO_MANY);
    }
    return 0;
}

uint32_t cmd_target_beacon(void)
{
    set_flag(bTargetBeacon);
    if (bHelp != 0)
        return 0;
    CoreSetTargestLUNDiscoveryOption(1);
    if (N() < 3)
        return unsupported(CLI_ST_UNSUPPORTED);
    if (!wwpn_or_number(A(1)))
        return adapter_required();
    if (bParseErr != 0)
        return 0;
    if (N() > 3) {
        ParseTargetId(A(2));
        if (bParseErr != 0)
            return 0;
    }
    const char *state = A(N() - 1);
    if (!beacon_state(state))
        return unsupported(CLI_ST_TOO_MANY);
    // The operands between the adapter and the state are the targets.
    for (uint32_t i = 0; i + 3 < N(); i++) {
        uint32_t rc = ParseTargetBeaconParameters(A(2 + i), state, N() - 2, i, g_ParseErrMsg, CLI_PARSE_MSG_SIZE);
        if (rc != 0)
            return rc;
    }
    return 0;
}

uint32_t cmd_link_cable_beacon(void)
{
    if (gate("node.hba.diagnostics.lcb.enable") != 0)
        set_flag(bLCB);
    if (bHelp != 0)
        return 0;
    if (N() < 2 || N() % 2 != 0)
        return missing_operand();
    uint32_t status = strict_adapter(A(1));
    if (status != 0 || bParseErr != 0)
        return N() < 3 ? missing_operand() : status;
    for (uint32_t i = 2; i + 1 < N(); i += 2) {
        if (ParseSwPortBeaconParameters(A(i), A(i + 1), g_ParseErrMsg) != 0) {
            bParseErr = 1;
            status = CLI_ST_UNSUPPORTED;
            continue;
        }
        const char *v = A(i + 1);
        AddUserSwPortBeaconParam(A(i), word(v, "on") ? "1" : word(v, "off") ? "2" : v);
    }
    if (N() < 3)
        return missing_operand();
    return status;
}

uint32_t cmd_rdp(void)
{
    set_flag(bRDP);
    if (bHelp != 0)
        return 0;
    if (N() < 3)
        return missing_operand();
    if (!wwpn_or_number(A(1)) || bParseErr != 0)
        return unsupported_operand(A(2), CLI_ST_TOO_MANY);
    if (N() != 3)
        return unsupported(CLI_ST_TOO_MANY);
    if (!dashed(A(2), "info"))
        return unsupported_operand(A(2), CLI_ST_TOO_MANY);
    g_CmdOperation = 150;
    return 0;
}

} // namespace cli_cmd
