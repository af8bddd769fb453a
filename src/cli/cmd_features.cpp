// The port feature and congestion management commands of the second pass:
// "-fec", "-bbcr", "-ss", "-dport" and "-scm" (also "-plwt").
#include "../stats/monitors.h"
#include "../stats/port_stats.h"
#include "cmd_common.h"

namespace cli_cmd {

namespace {

constexpr Keyword kFec[] = {{"info", 124}, {"enable", 125}, {"disable", 126}, {"stats", 143}, {"clear", 148}};
constexpr Keyword kSmartSan[] = {{"info", 131}, {"enable", 132}, {"disable", 133}};
constexpr Keyword kDport[] = {{"info", 139}, {"show", 142}, {"enable", 140}, {"disable", 141}};
// "-scm" alone with its adapter; the statistics views also take pairs.
constexpr Keyword kScmSingle[] = {{"hba", 169}, {"chk", 163},   {"config", 164}, {"enable", 165},
                                  {"disable", 166}, {"clear", 170}};
constexpr Keyword kScmStats[] = {{"stats", 167}, {"tgtstats", 168}};

// The statistics pairs from A3, stored over the first `rows` settings; a
// refused pair does not stop the others.
void statistics_pairs(int32_t rows)
{
    for (uint32_t i = 3; i + 1 < N(); i += 2) {
        if (ParseHBAStatisticsParameters(A(i), A(i + 1), g_ParseErrMsg) == 0)
            AddUserDataForHBAStatistics(A(i), A(i + 1), rows);
        else
            bParseErr = 1;
    }
}

// Pairs from A3 checked and stored by a setting group; every pair is read.
uint32_t setting_pairs(uint32_t (*check)(const char *, const char *, char *),
                       uint32_t (*store)(const char *, const char *), bool replace_text)
{
    uint32_t status = 0;
    for (uint32_t i = 3; i + 1 < N(); i += 2) {
        uint32_t rc = check(A(i), A(i + 1), g_ParseErrMsg);
        if (rc == 0)
            rc = store(A(i), A(i + 1));
        else if (replace_text)
            cli_set_error("%s", CLI_TXT_UNSUPPORTED);
        if (rc != 0) {
            bParseErr = 1;
            status = CLI_ST_UNSUPPORTED;
        }
    }
    return status;
}

} // namespace

uint32_t cmd_fec(void)
{
    uint32_t st;
    if (!opening({&bCfgHostFEC, 0, 0, Sel::None, OnFail::Report, false, false}, &st))
        return st;
    if (N() < 3 || (N() - 3) % 3 != 0)
        return missing_operand();
    if (!select_adapter(Sel::HbaId, OnFail::Report, &st))
        return st;
    int32_t op = lookup(kFec, A(2));
    if (op < 0)
        return unsupported(CLI_ST_UNSUPPORTED);
    g_CmdOperation = op;
    return 0;
}

uint32_t cmd_bbcr(void)
{
    uint32_t st;
    if (!opening({&bBBCR, 3, CLI_ST_MISSING_INPUT, Sel::HbaId, OnFail::Report, false, false}, &st))
        return st;
    if (dashed(A(2), "info") && N() == 3) {
        g_CmdOperation = 127;
        return 0;
    }
    if (dashed(A(2), "stats")) {
        g_CmdOperation = 130;
        statistics_pairs(3);
        return 0;
    }
    if ((dashed(A(2), "enable") || dashed(A(2), "disable")) && N() == 4) {
        g_CmdOperation = dashed(A(2), "enable") ? 128 : 129;
        uint32_t rc = (uint32_t)CheckBBCRCmdInputs(A(2), A(3));
        // The check writes no text of its own: a refused value is named.
        return rc != 0 ? unsupported_operand(A(3), rc) : 0;
    }
    return unsupported(CLI_ST_UNSUPPORTED);
}

uint32_t cmd_smart_san(void)
{
    uint32_t st;
    if (!opening({&bSmartSAN, 3, CLI_ST_MISSING_INPUT, Sel::HbaId, OnFail::Report, false, false}, &st))
        return st;
    int32_t op = lookup(kSmartSan, A(2));
    if (op < 0 || N() != 3)
        return unsupported(CLI_ST_UNSUPPORTED);
    g_CmdOperation = op;
    return 0;
}

uint32_t cmd_dport(void)
{
    uint32_t st;
    if (!opening({&bDPort, 3, CLI_ST_MISSING_INPUT, Sel::Strict, OnFail::Report, false, false}, &st))
        return st;
    int32_t op = lookup(kDport, A(2));
    if (op < 0)
        return unsupported(CLI_ST_UNSUPPORTED);
    g_CmdOperation = op;
    return 0;
}

uint32_t cmd_congestion(void)
{
    uint32_t st;
    if (!opening({&bSCM, 2, CLI_ST_UNSUPPORTED, Sel::None, OnFail::Report, true, false}, &st))
        return st;
    // A selector failure is reported with the rest of the command.
    ParseHBAId(A(1));
    int32_t stats = lookup(kScmStats, A(2));
    if (N() == 3) {
        int32_t op = lookup(kScmSingle, A(2));
        if (op >= 0) {
            g_CmdOperation = op;
            return 0;
        }
        if (stats < 0)
            return unsupported(CLI_ST_UNSUPPORTED);
        g_CmdOperation = stats;
        AddUserDataForHBAStatistics("ap", "1", 2);
        return 0;
    }
    if (stats >= 0) {
        g_CmdOperation = stats;
        statistics_pairs(2);
        return 0;
    }
    if (dashed(A(2), "mon")) {
        g_CmdOperation = 183;
        InitializeUserMonitoringParams();
        return setting_pairs(ParseUserMonitoringParams, AddUserMonitoringParamValue, false);
    }
    if (dashed(A(2), "profile")) {
        g_CmdOperation = 171;
        InitializeScmrProfile();
        return setting_pairs(ParseScmrProfileParams, AddScmrProfileParamValue, true);
    }
    return unsupported(CLI_ST_UNSUPPORTED);
}

} // namespace cli_cmd
