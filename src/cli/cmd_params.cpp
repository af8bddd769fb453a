// The adapter parameter, NVRAM and driver-setting commands of the second
// pass: "-n", "-r", "-gnvl", "-pn", "-fs", "-fg" and "-pc".
#include <string>

#include "../config/nvram_text.h"
#include "../inventory/inventory.h"
#include "cmd_common.h"

namespace cli_cmd {

namespace {

constexpr const char *kProgramNvramPref = "node.hba.nvram.program.enable";

bool is_enable_bios(const char *name) { return either(name, "EB", "EnableBIOS"); }

// The name and value pairs of "-n" from A2 on; the first refused pair ends them.
uint32_t hba_param_pairs(void)
{
    for (uint32_t i = 2; i + 1 < N(); i += 2) {
        std::string value(A(i + 1));
        if (ParseNVRAMParameter(A(i), &value[0]) == CLI_FAIL)
            return CLI_FAIL;
        int32_t v = (int32_t)CheckNumber(value.c_str());
        // The adapter reads this one as "BIOS disabled".
        if (is_enable_bios(A(i)))
            v = v == 0 ? 1 : 0;
        AddUserNVRAMConfig(A(i), v);
    }
    return 0;
}

} // namespace

uint32_t cmd_set_hba_params(void)
{
    uint32_t st;
    if (!opening({&bUpdateHBAParam, 3, CLI_ST_MISSING_INPUT, Sel::None, OnFail::Report, false, false}, &st))
        return st;
    InitializeParamTable();
    if (N() == 3) {
        static const char *const kTemplates[] = {"default", "EMC", "HP", "IBM", "TSSR", "SUN", "HPQ"};
        bool known = false;
        for (const char *t : kTemplates)
            known = known || word(A(2), t);
        if (!known)
            return missing_operand();
        uint32_t rc = hba_id_or_required(A(1));
        bUpdateHBAParam = 0;
        if (word(A(2), "default")) {
            if (rc == 0)
                bLoadHBAParamDefault = 1;
        } else {
            if (rc == 0)
                g_OEMType = FindOEMType(A(2));
            bLoadNVRAMTemplate = 1;
        }
        return rc;
    }
    if (N() % 2 != 0)
        return missing_operand();
    uint32_t rc = hba_id_or_fail(A(1), CLI_ST_TOO_MANY);
    if (rc != 0)
        return rc;
    return hba_param_pairs();
}

uint32_t cmd_raw_nvram(void)
{
    bool save = word(A(2), "save");
    uint32_t st;
    if (!opening({&bUpdateRawNVRAM, 3, CLI_ST_MISSING_INPUT, save ? Sel::Strict : Sel::HbaId, OnFail::Report, false,
                  false},
                 &st))
        return st;
    if (N() == 3) {
        set_file_name(A(2));
        if (g_ForceUpdate != 0 && WEXOPreferenceGetKeyValue(kProgramNvramPref, 0) != 0) {
            bUpdateRawNVRAM = 0;
            bLoadHBANVRAMForce = 1;
        }
        return 0;
    }
    if (N() == 4) {
        if (!save)
            return unsupported_operand(A(2), CLI_ST_UNSUPPORTED);
        bSaveNVRAMToFile = 1;
        bUpdateRawNVRAM = 0;
        set_dat_file_name(A(3));
        return 0;
    }
    return unsupported(CLI_ST_TOO_MANY);
}

uint32_t cmd_global_nvram(void)
{
    uint32_t st;
    if (!opening({&bUpdateGlobalNVRAM, 3, CLI_ST_MISSING_INPUT, Sel::None, OnFail::Report, false, false}, &st))
        return st;
    if (N() > 3)
        return unsupported(CLI_ST_TOO_MANY);
    uint32_t rc = hba_id_or_required(A(1));
    if (rc != 0)
        return rc;
    set_file_name(A(2));
    return 0;
}

uint32_t cmd_program_nvram(void)
{
    int32_t enabled = WEXOPreferenceGetKeyValue(kProgramNvramPref, 0);
    WEXOLogMessage(CLI_LOG, "Enable Program NVRAM=%d", enabled);
    if (enabled == 0) {
        cli_fail("%s", CLI_TXT_UNSUPPORTED);
        WEXOLogMessage(CLI_LOG, "End parsing.!");
        return 0;
    }
    set_flag(bProgramNVRAM);
    if (bHelp != 0)
        return 0;
    if (N() <= 2 || N() % 2 != 0)
        return missing_operand();
    uint32_t status = strict_adapter(A(1));
    WEXOLogMessage(CLI_LOG, "Initializing NVRAM table...");
    if (bParseErr == 0) {
        InitializeParamTable();
        for (uint32_t i = 2; i + 1 < N(); i += 2) {
            WEXOLogMessage(CLI_LOG, "Param Name=%s Value=%s", A(i), A(i + 1));
            if (parseNOVRAMProgramOption(A(i), A(i + 1)) != 0) {
                status = missing_operand();
                break;
            }
        }
    }
    WEXOLogMessage(CLI_LOG, "End parsing.!");
    return status;
}

uint32_t cmd_set_driver_settings(void)
{
    bOptionEnable = 1;
    set_flag(bSetFeatures);
    if (bHelp != 0)
        return 0;
    InitializeFeatureTable();
    if (N() == 1 || N() == 3)
        return missing_operand();
    uint32_t rc = strict_adapter(A(1));
    if (rc != 0 || bParseErr != 0)
        return rc;
    for (uint32_t i = 2; i + 1 < N(); i += 2) {
        std::string value(A(i + 1));
        if (ParseFeatureParameter(A(i), &value[0]) == CLI_FAIL) {
            cli_fail("%s", "Invalid driver parameter settings!");
            break;
        }
        AddUserFeatureConfig(A(i), CheckNumber(value.c_str()));
        if (either(A(i), "NewOnly", "NO"))
            SetDriverSettingState(1);
    }
    uint32_t status = CheckUserFeatureConfigData();
    if (status == 100)
        cli_fail("%s", "Invalid driver parameter settings!");
    return status;
}

uint32_t cmd_get_driver_settings(void)
{
    uint32_t st;
    if (!opening({&bGetFeatures, 3, CLI_ST_UNSUPPORTED, Sel::Strict, OnFail::Report, false, false}, &st))
        return st;
    if (!either(A(2), "info", "view"))
        return unsupported_operand(A(2), CLI_ST_UNSUPPORTED);
    return 0;
}

uint32_t cmd_personality(void)
{
    uint32_t st;
    if (!opening({&bPersonalityChange, 3, CLI_ST_MISSING_INPUT, Sel::HbaId, OnFail::Report, false, false}, &st))
        return st;
    if (dashed(A(2), "info")) {
        if (N() != 3)
            return unsupported_operand(A(2), CLI_ST_TOO_MANY);
        g_CmdOperation = 33;
        return 0;
    }
    if (dashed(A(2), "type")) {
        if (N() == 4 && (word(A(3), "fc") || word(A(3), "fco") || word(A(3), "0")))
            g_CmdOperation = 34;
        else if (N() == 4 && (word(A(3), "cna") || word(A(3), "1")))
            g_CmdOperation = 35;
        else
            return unsupported_operand(A(2), CLI_ST_TOO_MANY);
        return 0;
    }
    return unsupported_operand(A(2), CLI_ST_TOO_MANY);
}

} // namespace cli_cmd
