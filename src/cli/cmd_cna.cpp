// The converged adapter and FCoE engine commands of the second pass:
// "-cna" for the adapter's own configuration and "-fcoe" for its engine.
#include <string.h>

#include "../cna/cna.h"
#include "cmd_common.h"
#include "cna_params.h"

namespace cli_cmd {

namespace {

// What a "-cna" keyword reads after it.
enum class CnaKind { None, UpdateFile, SaveFile };

struct CnaKeyword {
    const char *word;
    int32_t op;
    CnaKind kind;
};

constexpr CnaKeyword kCnaFiles[] = {
    {"--geninfo", 18, CnaKind::None},
    {"--updatecfg", 19, CnaKind::UpdateFile},
    {"--savecfg", 20, CnaKind::SaveFile},
    {"--updatebrdcfg", 27, CnaKind::UpdateFile},
    {"--savebrdcfg", 28, CnaKind::SaveFile},
    {"--updateiscsipara", 29, CnaKind::UpdateFile},
    {"--verifyiscsipara", 30, CnaKind::SaveFile},
    {"--updateiscsifd", 31, CnaKind::UpdateFile},
    {"--verifyiscsifd", 32, CnaKind::SaveFile},
};

uint32_t invalid_pair(uint32_t i)
{
    cli_fail("Invalid FCoE parameter setting (%s=%s)!", A(i), A(i + 1));
    return CLI_FAIL;
}

uint32_t cna_file(const CnaKeyword &k)
{
    g_CmdOperation = k.op;
    if (k.kind == CnaKind::None)
        return N() < 5 ? 0 : unsupported(CLI_ST_UNSUPPORTED);
    if (N() > 4)
        return unsupported(CLI_ST_UNSUPPORTED);
    if (k.kind == CnaKind::UpdateFile) {
        uint32_t rc = image_file_measured(A(3));
        if (rc != 0)
            return rc;
    } else if (cli_empty(A(3))) {
        return missing_operand();
    }
    set_file_name(A(3));
    return 0;
}

// "--dcb" and "--fcf": a view, or name and value pairs to set.
struct PairGroup {
    int32_t info_op, set_op;
    uint32_t (*parse)(const char *, const char *);
    bool name_refused_pair; // a refused pair is named in the text
    void (*on_info)(void);
};

constexpr PairGroup kDcb = {21, 22, ParseNicMpiParameterInputs, true,
                            [] { AddUserNicMpiParamConfig("PN", g_CorvoPortNo); }};
constexpr PairGroup kFcf = {116, 117, ParseFCFVLANParameterInputs, false, nullptr};

uint32_t cna_pairs(const PairGroup &g)
{
    if (N() < 4)
        return unsupported(CLI_ST_UNSUPPORTED);
    if (word(A(3), "--info")) {
        if (N() != 4)
            return unsupported(CLI_ST_UNSUPPORTED);
        g_CmdOperation = g.info_op;
        if (g.on_info != nullptr)
            g.on_info();
        return 0;
    }
    if (!word(A(3), "--set"))
        return unsupported(CLI_ST_UNSUPPORTED);
    g_CmdOperation = g.set_op;
    if (N() % 2 != 0)
        return missing_operand();
    for (uint32_t i = 4; i + 1 < N(); i += 2)
        if (g.parse(A(i), A(i + 1)) == CLI_FAIL)
            return g.name_refused_pair ? invalid_pair(i) : CLI_FAIL;
    return 0;
}

uint32_t cna_monitor(void)
{
    if (N() < 4 || !word(A(3), "--dce"))
        return unsupported(CLI_ST_UNSUPPORTED);
    g_CmdOperation = 23;
    if (N() < 5)
        return 0;
    if (N() % 2 != 0)
        return missing_operand();
    for (uint32_t i = 4; i + 1 < N(); i += 2) {
        if (ParseCNAStatisticsParameters(A(i), A(i + 1), g_ParseErrMsg) == 0)
            AddUserDataForCNAStatistics(A(i), A(i + 1));
        else
            bParseErr = 1;
    }
    return 0;
}

uint32_t cna_tlv(void)
{
    if (N() < 4)
        return unsupported(CLI_ST_UNSUPPORTED);
    if (word(A(3), "--detail"))
        g_CmdOperation = 24;
    else if (word(A(3), "--raw"))
        g_CmdOperation = 25;
    else
        return unsupported_operand(A(3), CLI_ST_UNSUPPORTED);
    return 0;
}

// The engine port or logical interface a "-fcoe" command names.
enum class Selection { None, Port, Lif };

// "--portN" and "--lifN" anywhere among the operands; false for an asked
// port or interface that is not 0 or 1.
bool engine_selection(Selection *sel)
{
    bool port_asked = false, lif_asked = false;
    for (uint32_t i = 0; i < N(); i++) {
        const char *a = A(i);
        if (either(a, "--port0", "--port1")) {
            g_CorvoPortNo = a[6] - '0';
            port_asked = true;
            break;
        }
        if (either(a, "--lif0", "--lif1")) {
            g_CorvoLIFNo = a[5] - '0';
            lif_asked = true;
            break;
        }
        port_asked = port_asked || strstr(a, "--port") != nullptr;
        lif_asked = lif_asked || strstr(a, "--lif") != nullptr;
    }
    WEXOLogMessage(CLI_LOG, "Corvo Access Port=%d", g_CorvoPortNo);
    bool port_ok = g_CorvoPortNo == 0 || g_CorvoPortNo == 1;
    bool lif_ok = g_CorvoLIFNo == 0 || g_CorvoLIFNo == 1;
    if ((port_asked && !port_ok) || (lif_asked && !lif_ok))
        return false;
    *sel = port_asked ? Selection::Port : lif_asked ? Selection::Lif : Selection::None;
    return true;
}

uint32_t fcoe_log(void)
{
    if (word(A(3), "--list") || word(A(3), "--panic")) {
        if (N() > 4)
            return unsupported(CLI_ST_UNSUPPORTED);
        g_CorvoOperation = word(A(3), "--list") ? 19 : 24;
        return 0;
    }
    if (!word(A(3), "--id"))
        return missing_operand();
    if (N() != 5)
        return unsupported(CLI_ST_UNSUPPORTED);
    g_CorvoOperation = 20;
    g_CorvoLogID = (int32_t)CheckNumber(A(4));
    if (g_CorvoLogID < 0) {
        cli_fail("Invalid log id (%s)!", A(4));
        return CLI_ST_UNSUPPORTED;
    }
    return 0;
}

uint32_t fcoe_monitor(Selection sel)
{
    g_CorvoOperation = 18;
    if (N() < 4)
        return unsupported(CLI_ST_UNSUPPORTED);
    if (word(A(3), "--asic") || word(A(3), "--cpu")) {
        if (N() != 4)
            return unsupported(CLI_ST_UNSUPPORTED);
        g_CorvoOperation = word(A(3), "--asic") ? 6 : 7;
        return 0;
    }
    // Port 0, port 1, interface 0 and interface 1 of each view.
    static const struct {
        const char *word;
        int32_t first;
    } kViews[] = {{"--eth", 8}, {"--fc", 12}, {"--nsl", 16}};
    for (const auto &v : kViews) {
        if (!word(A(3), v.word))
            continue;
        if (N() != 5)
            return unsupported(CLI_ST_UNSUPPORTED);
        if (sel == Selection::None)
            return 0;
        bool nsl = v.first == 16;
        if (nsl && sel == Selection::Lif)
            return unsupported_operand(A(4), CLI_ST_TOO_MANY);
        g_CorvoOperation = sel == Selection::Port ? v.first + g_CorvoPortNo : v.first + 2 + g_CorvoLIFNo;
        return 0;
    }
    return unsupported(CLI_ST_UNSUPPORTED);
}

uint32_t fcoe_diag(void)
{
    if (word(A(3), "--read"))
        g_CorvoOperation = 21;
    else if (word(A(3), "--write"))
        g_CorvoOperation = 22;
    else if (word(A(3), "--modwrite"))
        g_CorvoOperation = 23;
    else
        return missing_operand();
    if (N() < 5)
        return 0;
    if (N() % 2 != 0)
        return missing_operand();
    for (uint32_t i = 4; i + 1 < N(); i += 2) {
        // A value its check refuses is refused here too, not stored.
        if (ParseCorvoDiagnosticsUserInputs(A(i), A(i + 1)) != 0) {
            cli_fail("Invalid/unsupported diagnostics inputs (%s = %s)!", A(i), A(i + 1));
            return 1126;
        }
        uint32_t v = TrimHexString(A(i + 1));
        WEXOLogMessage(CLI_LOG, "*** uValue=%x", v);
        WEXOLogMessage(CLI_LOG, "Adding %s value=%x", A(i), v);
        AddUserConfig(A(i), v);
    }
    return 0;
}

} // namespace

uint32_t cmd_cna(void)
{
    set_flag(bWandrelCmdOp);
    WEXOLogMessage(CLI_LOG, "Number of argument = %d index=%d \n", (int32_t)N(), 0);
    if (bHelp != 0)
        return 0;
    uint32_t status = N() < 3 ? missing_operand() : 0;
    g_CorvoPortNo = 0;
    static const char *const kPorts[] = {"--port0", "--port1", "--port2", "--port3"};
    bool found = false;
    for (uint32_t i = 0; i < N() && !found; i++)
        for (int32_t p = 0; p < 4 && !found; p++)
            if (word(A(i), kPorts[p])) {
                g_CorvoPortNo = p;
                found = true;
            }
    if (bParseErr != 0)
        return status;
    ParseHBAId(A(1));
    if (bParseErr != 0)
        return status;
    for (const CnaKeyword &k : kCnaFiles)
        if (word(A(2), k.word))
            return cna_file(k);
    if (word(A(2), "--dcb"))
        return cna_pairs(kDcb);
    if (word(A(2), "--mon"))
        return cna_monitor();
    if (either(A(2), "--tlv", "/tlv"))
        return cna_tlv();
    if (word(A(2), "--fcf"))
        return cna_pairs(kFcf);
    return unsupported_operand(A(2), CLI_ST_UNSUPPORTED);
}

uint32_t cmd_fcoe(void)
{
    set_flag(bCorvoDevice);
    WEXOLogMessage(CLI_LOG, "Number of argument = %d index=%d \n", (int32_t)N(), 0);
    if (bHelp != 0)
        return 0;
    uint32_t status = N() < 3 ? missing_operand() : 0;
    Selection sel = Selection::None;
    if (!engine_selection(&sel)) {
        cli_fail("%s", "Specified FCoE engine port is invalid!");
        status = CLI_ST_MISSING_INPUT;
    }
    if (bParseErr != 0)
        return status;
    if (!wwpn_or_number(A(1)))
        return adapter_required();
    if (bParseErr != 0)
        return status;
    if (word(A(2), "--info")) {
        g_CorvoOperation = 0;
        return N() < 4 ? 0 : unsupported(CLI_ST_UNSUPPORTED);
    }
    if (word(A(2), "--reset")) {
        g_CorvoOperation = 3;
        return N() < 4 ? 0 : unsupported_operand(A(2), CLI_ST_UNSUPPORTED);
    }
    if (word(A(2), "--loadfw")) {
        g_CorvoOperation = 4;
        if (N() > 4)
            return unsupported(CLI_ST_UNSUPPORTED);
        uint32_t rc = image_file_measured(A(3));
        if (rc == 0)
            set_file_name(A(3));
        return rc;
    }
    if (word(A(2), "--getparam")) {
        g_CorvoOperation = 1;
        return N() == 4 ? 0 : unsupported(CLI_ST_UNSUPPORTED);
    }
    if (word(A(2), "--setparam")) {
        g_CorvoOperation = 2;
        if (N() % 2 != 0)
            return missing_operand();
        for (uint32_t i = 4; i + 1 < N(); i += 2)
            if (ParseCorvoParameterInputs(A(i), A(i + 1)) == CLI_FAIL)
                return invalid_pair(i);
        return 0;
    }
    if (word(A(2), "--log"))
        return fcoe_log();
    if (word(A(2), "--mon"))
        return fcoe_monitor(sel);
    if (word(A(2), "--diag"))
        return fcoe_diag();
    return status;
}

} // namespace cli_cmd
